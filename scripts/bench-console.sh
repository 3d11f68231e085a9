#!/usr/bin/env bash
# Console start-up beside an empty Win32 window program, for 10, 1,000 and
# 10,000 users: before the password prompt, the check apart, after the check;
# and the time of one save of the policy file, as the console makes one after
# each change.
#   bench-console.sh [rounds] [users...]
set -euo pipefail
source "$(dirname "$0")/bench-common.sh"
# A virtual desktop: without a window manager Wine takes about 2 s to close a dialog.
export QV_DESKTOP=1024x768
"$top/scripts/wine-emu.sh" "$build/tests/qvbench.exe" "${1:-5}" "${@:2}"
