#!/usr/bin/env bash
# The test command: installs what is missing, configures, builds (through ccache) and runs the whole
# suite. Exits non-zero on any failure.
#
#   scripts/test.sh              normal build in build/
#   scripts/test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer (with float-to-integer
#                                overflow checks) build in build-asan/
#                                (same as VELTO_SANITIZE=1 scripts/test.sh)
#   extra arguments after -- go to ctest (e.g. scripts/test.sh -- -R TLSF)
#   VELTO_FORCE_EMULATOR=1 runs the programs under qemu-i386 even where the kernel runs them natively
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
sanitize=${VELTO_SANITIZE:-0}
ctest_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize) sanitize=1 ;;
    --) shift; ctest_args=("$@"); break ;;
    *) echo "test.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done

"$root/scripts/install-deps.sh"

# Clones at different paths share one compiler cache.
export CCACHE_BASEDIR="$root"
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
export CCACHE_NOHASHDIR=1

# VELTO_JOBS lets machines shared by several builds take fewer cores.
jobs=${VELTO_JOBS:-$(nproc)}
if [ "$sanitize" = 1 ]; then
  build="$root/build-asan"
  config=(-DVELTO_SANITIZE=ON -DVELTO_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g")
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_stack_use_after_return=0:strict_string_checks=1:detect_odr_violation=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan-suppressions.txt}
else
  build="$root/build"
  config=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
fi

config+=("-DVELTO_FORCE_EMULATOR=$([ "${VELTO_FORCE_EMULATOR:-0}" = 1 ] && echo ON || echo OFF)")
cmake -S "$root" -B "$build" -G Ninja "${config[@]}" >/dev/null
# Includes that reach a library the includer does not link fail before anything is compiled.
python3 "$root/scripts/check-layering.py" "$build"
# LeakSanitizer stops the world through ptrace, which user-mode emulation cannot do: it would hang.
if [ "$sanitize" = 1 ] && grep -q '^VELTO_TARGET_RUNNER:INTERNAL=.' "$build/CMakeCache.txt"; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
fi
cmake --build "$build" -j "$jobs"

# The window tests run against X servers of their own: one 1920 x 1080 screen with GLX (software GL), and
# one with two screens for the display tests. SDL reads displays per X screen through RandR, so the two
# screens stay apart (joined by Xinerama they are one RandR screen and SDL sees one display). Each takes the first free display number; both are
# stopped by the pids started here.
xvfb_pids=()
stop_xvfb() { for pid in "${xvfb_pids[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap stop_xvfb EXIT
start_xvfb() { # variable, Xvfb arguments...
  local variable=$1 n
  shift
  command -v Xvfb >/dev/null 2>&1 || return 0
  for n in $(seq 90 160); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -nolisten tcp "$@" >/dev/null 2>&1 &
    local pid=$!
    for _ in $(seq 100); do
      [ -S "/tmp/.X11-unix/X$n" ] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if [ -S "/tmp/.X11-unix/X$n" ] && kill -0 "$pid" 2>/dev/null; then
      xvfb_pids+=("$pid")
      export "$variable=:$n"
      return 0
    fi
    kill "$pid" 2>/dev/null || true
  done
  echo "test.sh: could not start Xvfb for $variable; the window tests skip" >&2
}
start_xvfb VELTO_TEST_DISPLAY -screen 0 1920x1080x24 +extension GLX
start_xvfb VELTO_TEST_TWO_SCREEN_DISPLAY -screen 0 1920x1080x24 -screen 1 1280x1024x24

cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 300 "${ctest_args[@]}"
