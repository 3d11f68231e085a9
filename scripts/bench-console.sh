#!/usr/bin/env bash
# Console start-up with 1,000 users beside an empty Win32 window program, as a ratio.
#   bench-console.sh [users] [rounds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh" >/dev/null
build=${QV_BUILD_DIR:-$top/build}
export QV_RUN_DIR=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-bench.XXXXXX")
trap 'rm -rf "$QV_RUN_DIR"' EXIT
export QV_BIN_DIR="$build/bin:$build/tests/bench"
mkdir -p "$build/tests/bench"
cp "$build/tests/EmptyWindow.exe" "$build/tests/bench/"
unset DISPLAY
# A virtual desktop: without a window manager Wine takes about 2 s to close a dialog.
export QV_DESKTOP=1024x768
"$top/scripts/wine-emu.sh" "$build/tests/qvbench.exe" "${1:-1000}" "${2:-5}"
