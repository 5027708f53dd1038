#!/usr/bin/env bash
# build.sh [-DNAME=VALUE...]: configures (CMake, Ninja) and builds the shell and its tests in
# $BUILD_DIR (default build/). Arguments go to CMake's configure step.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$repo/build}
jobs=${JOBS:-$(nproc)}
cmake -S "$repo" -B "$build" -G Ninja "$@"
cmake --build "$build" -j "$jobs"
