#!/usr/bin/env bash
# build-panels.sh [-DNAME=VALUE...]: builds, in the tree $BUILD_DIR, the program of every panel an
# end-to-end test runs against other than the build's own: each panel a test names ("# panel: NAME"
# in tests/e2e/test_*.py), and pixel-atelier for the tests that name none. Each is the target
# tavro-NAME, placed in $BUILD_DIR/panels/NAME; the panels share every object but their product
# data. Arguments go to CMake's configure step (configured first when given or not yet done).
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$repo/build}
jobs=${JOBS:-$(nproc)}
if [ $# -gt 0 ] || [ ! -f "$build/build.ninja" ]; then
  cmake -S "$repo" -B "$build" -G Ninja "$@" >/dev/null
fi
own=$(sed -n 's/^TAVRO_PANEL:STRING=//p' "$build/CMakeCache.txt")
own=${own:-pixel-atelier}

panels=$(for f in "$repo"/tests/e2e/test_*.py; do
  p=$(sed -n 's/^# panel:[[:space:]]*\([a-z-]*\).*/\1/p' "$f" | head -n 1)
  echo "${p:-pixel-atelier}"
done | sort -u)
targets=()
for panel in $panels; do
  [ "$panel" = "$own" ] || targets+=("tavro-$panel")
done
[ ${#targets[@]} -gt 0 ] || exit 0
start=$(date +%s)
cmake --build "$build" --target "${targets[@]}" -j "$jobs"
echo "build-panels.sh: ${targets[*]} built in $(( $(date +%s) - start )) s"
