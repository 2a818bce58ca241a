#!/usr/bin/env bash
# Installs what the build and the test suite need on Debian 12 (bookworm), for the i386 target.
# Idempotent: it does nothing when everything is present. Runs as root, or through sudo when available.
set -euo pipefail

# The one list of packages. Target libraries are the :i386 ones; tools are native.
PACKAGES=(
  gcc-multilib g++-multilib cmake ninja-build ccache pkg-config file
  python3 clang-format  # the layering and format checks
  qemu-user  # runs the i386 tests on hosts whose kernel refuses 32-bit programs
  libgtest-dev:i386 libbenchmark-dev:i386 libmimalloc-dev:i386
  libtbb-dev:i386  # reference for the job system and container benchmarks, never used by the runtime
  libglm-dev  # header-only; reference for the math tests and benchmarks, never used by the runtime
  libsparsehash-dev  # header-only dense hash map of the instance-id map and the class registry
  rapidjson-dev  # header-only JSON documents, parser and printers
  zlib1g-dev:i386  # CRC-32
  libtess2-tulip-5.4:i386  # the tessellator of sprite outline triangulation (shared library only)
  libstb-dev:i386  # stb_image_resize, the filtered image resize (its header is patched in the build folder)
  libegl-dev:i386 libgles-dev:i386  # the surfaceless GL context whose block decoders the image tests compare with
  libsquish-dev:i386  # reference for the block decoding benchmarks, never used by the runtime
  libmeshoptimizer-dev:i386  # reference for the triangle strip benchmark, never used by the runtime
  libxxhash-dev:i386  # XXH32 of the archive backends' path tables, the scripts' method cache and shader data
  libssl-dev:i386  # SHA-1 digests of cache names; reference for the base64 benchmark
  liblz4-dev:i386 liblzma-dev:i386  # the archive block codecs
  lz4 xz-utils lzma-alone  # native tools that regenerate the codec test payloads
  libmonoboehm-2.0-1:i386 libmono-corlib4.5-cil  # the managed runtime the tests load, and its core library
  mono-mcs  # builds the C# of the tests (brings the amd64 runtime that runs it)
  libunwind-dev:i386  # crash back-traces
  strace  # lists the system calls of the uncontended lock check on hosts that run i386 programs natively
  libsdl2-dev:i386  # the window, its OpenGL context, events and game controllers
  xvfb libgl1:i386 libglx-mesa0:i386 libgl1-mesa-dri:i386  # the X server and software GL of the window tests
  libegl1:i386 libegl-mesa0:i386 libgles2:i386  # the OpenGL device tests: EGL on Mesa's surfaceless display, core and ES
  libgl-dev:i386 libgles-dev:i386 libegl-dev:i386  # GL, GLES and EGL headers, read for their enum values
  libtinyxml-dev:i386  # parses the preferences files
  libpng-dev:i386  # reads the PNG goldens of the OpenGL device scene tests
  libxml2-utils  # xmllint, the preferences tests' independent XML check
  libcurl4-openssl-dev:i386  # the bundle download tests' client, never used by the runtime
)

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO=(sudo); else
    echo "install-deps: not root and no sudo; cannot install packages" >&2; exit 1
  fi
fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${SUDO[@]}" dpkg --add-architecture i386
fi

missing=()
for p in "${PACKAGES[@]}"; do
  # An architecture-free tool also counts when its i386 build is what apt chose (pkg-config can flip to
  # i386 once i386 development packages are in).
  names=("$p")
  [[ $p == *:* ]] || names+=("$p:i386")
  status=$(dpkg-query -W -f='${Status}\n' "${names[@]}" 2>/dev/null || true)
  grep -qx "install ok installed" <<<"$status" || missing+=("$p")
done

if [ ${#missing[@]} -ne 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -qq
  "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The runtime's i386 System.Native companion: Debian installs only the amd64 one, so the i386 package
# is downloaded and that one file unpacked into the tree's ignored .deps folder.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
native="$root/.deps/i386/libmono-native.so"
if [ ! -f "$native" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && apt-get download -qq mono-runtime-common:i386 2>/dev/null) || {
    "${SUDO[@]}" apt-get update -qq
    (cd "$work" && apt-get download -qq mono-runtime-common:i386)
  }
  dpkg-deb -x "$work"/mono-runtime-common_*_i386.deb "$work/unpacked"
  mkdir -p "$(dirname "$native")"
  cp "$work/unpacked/usr/lib/libmono-native.so.0.0.0" "$native"
fi
