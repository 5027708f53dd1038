#!/usr/bin/env bash
# build-panels.sh [-DNAME=VALUE...]: builds the program of every panel that an end-to-end test
# names ("# panel: NAME" in tests/e2e/test_*.py), each in $BUILD_DIR/panels/NAME, program target only.
# Arguments go to CMake's configure step (the same host settings as the main build).
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$repo/build}
jobs=${JOBS:-$(nproc)}
default_panel=$(sed -n 's/^TAVRO_PANEL:STRING=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
default_panel=${default_panel:-pixel-atelier}

panels=$(sed -n 's/^# panel:[[:space:]]*\([a-z-]*\).*/\1/p' "$repo"/tests/e2e/test_*.py | sort -u)
for panel in $panels; do
  [ "$panel" = "$default_panel" ] && continue
  start=$(date +%s)
  dir=$build/panels/$panel
  cmake -S "$repo" -B "$dir" -G Ninja -DTAVRO_PANEL="$panel" -DTAVRO_BUILD_TESTS=OFF -DTAVRO_BUILD_BENCH=OFF \
    "$@" >/dev/null
  cmake --build "$dir" --target "tavro-$panel" -j "$jobs"
  echo "build-panels.sh: tavro-$panel built in $(( $(date +%s) - start )) s"
done
