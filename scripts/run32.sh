#!/usr/bin/env bash
# Runs one of the shipped 32-bit programs by hand under the emulated 32-bit
# Wine (set up first when missing, scripts/run32-setup.sh), in an 800 x 600
# Wine virtual desktop on $DISPLAY, in a fresh prefix that is kept afterwards
# (its path goes to stderr). Without a display it runs under an Xvfb of its own.
#   run32.sh [PROGRAM.exe [ARGS...]]   default: build/win95/bin/Quorv.exe
# The program's whole folder goes to C:\qv. Needs root; the binfmt_misc entry
# goes again at the end unless another run still uses it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
prog=${1:-$top/build/win95/bin/Quorv.exe}
[ $# -gt 0 ] && shift
[ -f "$prog" ] || { echo "run32: no $prog (build it with bash scripts/build.sh)" >&2; exit 1; }
# shellcheck source=scripts/run32-use.sh
. "$top/scripts/run32-use.sh"
trap run32_release EXIT
run32_hold || { echo "run32: $run32_why" >&2; exit 1; }
run32_setup || { echo "run32: $run32_why" >&2; exit 1; }
export QV_SESSION_START=${QV_SESSION_START:-$top/build/win32-tests/tests/SessionStart.exe}
export RUN32_DIR=$run32 QV_BIN_DIR QV_KEEP=1 QV_DESKTOP=${QV_DESKTOP:-800x600}
QV_BIN_DIR=$(cd "$(dirname "$prog")" && pwd)
[ -z "${DISPLAY:-}" ] || export QV_DISPLAY=host
run32_unlocked "$top/scripts/wine32-emu.sh" "$prog" "$@"
