#!/usr/bin/env bash
# Tray agent start-up beside an empty Win32 window program, as ratios: until
# the tray icon shows for a listed user among 1,000 users, and until the notice
# shows for an unlisted one.
#   bench-tray.sh [users] [rounds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh" >/dev/null
build=${QV_BUILD_DIR:-$top/build}
export QV_RUN_DIR=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-bench.XXXXXX")
trap 'rm -rf "$QV_RUN_DIR"' EXIT
export QV_BIN_DIR="$build/bin:$build/tests/bench"
mkdir -p "$build/tests/bench"
cp "$build/tests/EmptyWindow.exe" "$build/tests/bench/"
unset DISPLAY QV_DESKTOP
# The logon name the agent sees (Wine's GetUserName reads $USER). No virtual
# desktop: the icon then sits in a tray window of its own, which is watched.
export USER=Quinn
"$top/scripts/wine-emu.sh" "$build/tests/qvtraybench.exe" "${1:-1000}" "${2:-5}"
