#!/usr/bin/env bash
# run-shell.sh [-DNAME=VALUE...] [-- PROGRAM ARGS...]: installs what is missing, builds, and runs
# the shell. Without a display it runs under Xvfb in the test harness's isolated set-up (the
# panel host answered by the test server), saves build/screenshot.png after a few seconds and stops.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$repo/build}
cmake_args=() prog_args=()
while [ $# -gt 0 ]; do
  case $1 in
    --) shift; prog_args=("$@"); break ;;
    -D*) cmake_args+=("$1") ;;
    *) prog_args+=("$1") ;;
  esac
  shift
done

bash "$repo/scripts/install-deps.sh"
BUILD_DIR=$build bash "$repo/scripts/build.sh" "${cmake_args[@]}"

panel=$(sed -n 's/^TAVRO_PANEL:[A-Z]*=//p' "$build/CMakeCache.txt")
program=$build/tavro-${panel:-pixel-atelier}
[ -x "$program" ] || { echo "run-shell: $program was not built" >&2; exit 1; }

if [ -n "${DISPLAY:-}" ]; then
  exec "$program" "${prog_args[@]}"
fi

shot=$build/screenshot.png
seconds=${RUN_SECONDS:-8}
echo "run-shell: no DISPLAY; running $program under Xvfb for $seconds s"
TAVRO_REPO=$repo exec "$repo/tests/harness/isolated" --x11 --keyring --server -- \
  bash -c '
    prog=$1 shot=$2 seconds=$3; shift 3
    "$prog" "$@" >"$TAVRO_TEST_DIR/logs/program.out" 2>"$TAVRO_TEST_DIR/logs/program.log" &
    pid=$!
    sleep "$seconds"
    import -window root "$shot" && echo "run-shell: screenshot saved to $shot"
    ok=0
    if kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid"; wait "$pid" 2>/dev/null
    else
      wait "$pid"; code=$?
      echo "run-shell: the shell ended early with exit code $code" >&2; ok=1
    fi
    echo "--- the shell'"'"'s log (last lines) ---"; tail -n 20 "$TAVRO_TEST_DIR/logs/program.log"
    exit $ok
  ' run-shell "$program" "$shot" "$seconds" "${prog_args[@]}"
