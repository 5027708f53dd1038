#!/usr/bin/env bash
# test.sh [-DNAME=VALUE...] [CTEST ARGS...]: installs what is missing, builds, and runs every
# test with CTest. Arguments starting with -D go to CMake; the rest to ctest (e.g. -L e2e, -R url).
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$repo/build}
cmake_args=() ctest_args=()
for a in "$@"; do
  case $a in -D*) cmake_args+=("$a") ;; *) ctest_args+=("$a") ;; esac
done

start=$(date +%s)
bash "$repo/scripts/install-deps.sh"
BUILD_DIR=$build bash "$repo/scripts/build.sh" "${cmake_args[@]}"
built=$(date +%s)
echo "test.sh: set-up and build took $((built - start)) s"

# ctest's own summary stays the last line of the run.
exec ctest --test-dir "$build" --output-on-failure --no-tests=error -j "${JOBS:-$(nproc)}" --timeout 300 \
  "${ctest_args[@]}"
