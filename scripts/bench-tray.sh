#!/usr/bin/env bash
# Tray agent start-up beside an empty Win32 window program, as ratios: until
# the tray icon shows for a listed user among 1,000 users, and until the notice
# shows for an unlisted one.
#   bench-tray.sh [users] [rounds]
set -euo pipefail
source "$(dirname "$0")/bench-common.sh"
unset QV_DESKTOP
# The logon name the agent sees (Wine's GetUserName reads $USER). No virtual
# desktop: the icon then sits in a tray window of its own, which is watched.
export USER=Quinn
"$top/scripts/wine-emu.sh" "$build/tests/qvtraybench.exe" "${1:-1000}" "${2:-5}"
