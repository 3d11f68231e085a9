#!/usr/bin/env bash
# The uninstaller with 1,000 and 10,000 users, each with settings, a
# profile-list entry and a profile folder: from the click on its button until
# its final notice, and what it left.
#   bench-uninstall.sh [keep] [users...]   (keep: the profile folders kept)
set -euo pipefail
source "$(dirname "$0")/bench-common.sh"
unset QV_DESKTOP
# The logged-on user, whose folder the uninstaller keeps, is none of them.
export USER=Quinn
"$top/scripts/wine-emu.sh" "$build/tests/qvuninstallbench.exe" "$@"
