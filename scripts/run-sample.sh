#!/usr/bin/env bash
# Runs the player on the sample game: builds the player and the sample's data folder in build/ (after
# scripts/test.sh configured it), copies the player as build/sample/Game beside build/sample/Game_Data (a
# copy, not a link: the player looks for its data beside the path it was started from) and starts it
# there in batch mode without graphics, logging to standard output. Further arguments go to the player.
#
#   scripts/run-sample.sh              -> ... "Update 1" ... "Update 5", "OnApplicationQuit", exit status 0
#   VELTO_BUILD_DIR=build-asan scripts/run-sample.sh
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELTO_BUILD_DIR:-$root/build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "run-sample.sh: $build is not configured: run scripts/test.sh first" >&2
  exit 2
fi
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake --build "$build" -j "${VELTO_JOBS:-$(nproc)}" --target velto-player sample-game-data >/dev/null || {
  echo "run-sample.sh: the build failed" >&2
  exit 2
}

sample="$build/sample"
rm -f "$sample/Game"
cp "$build/Runtime/Player/Program/velto-player" "$sample/Game"

# Where the kernel refuses i386 programs, the configure-time emulator runs the player.
runner=$(sed -n 's/^VELTO_TARGET_RUNNER:INTERNAL=//p' "$build/CMakeCache.txt")
runner=${runner//;/ }
if [ -n "$runner" ]; then
  export MONO_DEBUG=${MONO_DEBUG:-explicit-null-checks}
fi

cd "$sample"
# shellcheck disable=SC2086 # the runner is one word or none
$runner ./Game -batchmode -nographics -logfile - "$@"
status=$?
echo "exit status $status"
exit "$status"
