#!/usr/bin/env bash
# Console start-up with 1,000 users beside an empty Win32 window program, as a ratio.
#   bench-console.sh [users] [rounds]
set -euo pipefail
source "$(dirname "$0")/bench-common.sh"
# A virtual desktop: without a window manager Wine takes about 2 s to close a dialog.
export QV_DESKTOP=1024x768
"$top/scripts/wine-emu.sh" "$build/tests/qvbench.exe" "${1:-1000}" "${2:-5}"
