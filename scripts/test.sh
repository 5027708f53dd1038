#!/usr/bin/env bash
# test.sh [-DNAME=VALUE...] [CTEST ARGS...]: installs what is missing, builds, builds in the same
# tree the program of every other panel an end-to-end test runs against, and runs every test with
# CTest. Arguments starting with -D go to CMake; the rest to ctest (e.g. -L e2e, -R url).
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$repo/build}
cmake_args=() ctest_args=()
for a in "$@"; do
  case $a in -D*) cmake_args+=("$a") ;; *) ctest_args+=("$a") ;; esac
done

step() { echo "test.sh: $1 took $(( $(date +%s) - $2 )) s"; }

t=$(date +%s)
bash "$repo/scripts/install-deps.sh"
step "set-up" "$t"

t=$(date +%s)
BUILD_DIR=$build bash "$repo/scripts/build.sh" "${cmake_args[@]}"
step "build" "$t"

t=$(date +%s)
BUILD_DIR=$build bash "$repo/scripts/build-panels.sh"
step "panel builds" "$t"

t=$(date +%s)
status=0
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "${JOBS:-$(nproc)}" --timeout 300 \
  "${ctest_args[@]}" || status=$?
step "tests" "$t"
exit $status
