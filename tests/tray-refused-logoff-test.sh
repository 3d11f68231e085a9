#!/usr/bin/env bash
# An unlisted user logs on while a program of the session answers no to the
# end of the session: the tray agent must still see the session end. A forced
# end takes every program of the prefix with it, the test's own as well, so
# this script watches from outside: TrayHelper (see there) starts the refusing
# program and the agent and notes what it sees in a folder of the host.
#   tray-refused-logoff-test.sh WINE_EMU TRAYHELPER_EXE
set -uo pipefail
emu=$1
helper=$2
out=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-out.XXXXXX")
trap 'rm -rf "$out"' EXIT
export QV_OUT_DIR=$out QV_PREFIX_SETUP=$(cd "$(dirname "$0")" && pwd)/out-drive-fixture.sh
export USER=Quinn # not listed
"$emu" "$helper" refused 'O:\session.txt'
rc=$?
echo "TrayHelper ended with exit code $rc; what it noted:"
cat "$out/session.txt" 2>/dev/null
failed=0
check() { # what, pattern, wanted (1 present, 0 absent)
  if grep -q "$2" "$out/session.txt" 2>/dev/null; then has=1; else has=0; fi
  [ "$has" = "$3" ] || { echo "FAILED: $1"; failed=1; }
}
check "the refusing program was started" '^READY' 1
check "the agent was started" '^AGENT STARTED' 1
check "the refusing program was asked to end and said no" '^QUERYENDSESSION' 1
check "the agent ended while the refusing program ran on: the session went on" '^SESSION GOES ON' 0
check "the agent ran on for two minutes" '^AGENT STILL RUNNING' 0
[ "$rc" = 0 ] || { echo "FAILED: TrayHelper ended by itself (code $rc), not with the session"; failed=1; }
exit $failed
