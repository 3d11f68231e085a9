#!/usr/bin/env bash
# Builds a Wine prefix for test runs: no z: drive (nothing may reach the host's /),
# real Desktop/Documents folders instead of links into $HOME, ".ico" files showing
# their own picture, Wine's menu builder and Mono/Gecko installers off, and
# Windows 95's dialog font (scripts/prefix-fonts.sh).
# Usage: make-prefix.sh DIR     (DIR must not exist yet)
set -euo pipefail
dir=$1
[ ! -e "$dir" ] || { echo "make-prefix: $dir exists" >&2; exit 1; }
scratch=$(dirname "$dir")/.$(basename "$dir").home
mkdir -p "$scratch"
export WINEPREFIX=$dir WINEDEBUG=-all LANG=C.UTF-8 LC_ALL=C.UTF-8
export HOME=$scratch XDG_DATA_HOME=$scratch/xdg XDG_CONFIG_HOME=$scratch/config
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY
wine wineboot -i >/dev/null 2>&1 || true
wineserver -w
"$(dirname "$0")/prefix-fonts.sh" "$dir"
rm -f "$dir/dosdevices/z:"
for u in "$dir"/drive_c/users/*/; do
  for f in Desktop Documents Downloads Music Pictures Videos Templates; do
    if [ -L "$u$f" ]; then rm -f "$u$f"; mkdir -p "$u$f"; fi
  done
done
wine reg add 'HKCR\.ico' /ve /d icofile /f >/dev/null 2>&1
wine reg add 'HKCR\icofile\DefaultIcon' /ve /d '%1' /f >/dev/null 2>&1
wineserver -w
rm -rf "$scratch"
# Debian's Wine names the folder of the prefix's server in a file "wineserver";
# the template's server has ended, so its folder goes, and each copy of the
# template gets a folder of its own.
s=$(cat "$dir/wineserver" 2>/dev/null || true)
case "$s" in
  */*|.*|"") ;;
  wine-?*) for t in "${TMPDIR:-/tmp}" /tmp; do rm -rf "${t:?}/$s"; done ;;
esac
rm -f "$dir/wineserver"
