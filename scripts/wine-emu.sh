#!/usr/bin/env bash
# Runs one Windows program (a test, usually) under Wine in a prefix of its own,
# copied from a template, so that runs never share registry or files and never
# touch the user's own ~/.wine. The program and everything in QV_BIN_DIR are
# copied to C:\qv and started from there.
#   QV_RUN_DIR     scratch folder of this test run (default: <program's folder>/wine-run)
#   QV_BIN_DIR     folders (separated by ':') whose files go next to the program
#   QV_KEEP=1      keep the prefix afterwards (its path goes to stderr)
#   QV_DESKTOP=WxH run inside a Wine virtual desktop of that size (it stands in
#                  for a window manager: title bars, and no slow dialog closing);
#                  the exit code is then the desktop's, not the program's
#   QV_PREFIX_SETUP  a script run on the fresh prefix (its folder as $1) before
#                  the program starts: for fixtures that Wine reads only when its
#                  server starts, such as drive letters, types and labels
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$(readlink -f "$1"); shift
bindir=${QV_BIN_DIR:-}
run=${QV_RUN_DIR:-$(dirname "$exe")/wine-run}
mkdir -p "$run"
template=$run/template
(
  flock 9
  [ -d "$template" ] || "$here/make-prefix.sh" "$template" >&2
) 9>"$run/.template.lock"

case_dir=$(mktemp -d "$run/case.XXXXXX")
prefix=$case_dir/prefix
mkdir -p "$prefix"
# The read-only bulk of the Windows folder (system32, winsxs, resources,
# globalization: 680 of 695 MB) is hard-linked; everything else is a real copy.
(cd "$template" && find . -mindepth 1 -maxdepth 1 -not -name drive_c -exec cp -a {} "$prefix/" \;)
mkdir -p "$prefix/drive_c"
(cd "$template/drive_c" && for f in * .[!.]*; do [ -e "$f" ] || continue
   [ "$f" = windows ] && continue; cp -a "$f" "$prefix/drive_c/"; done)
mkdir -p "$prefix/drive_c/windows"
(cd "$template/drive_c/windows" && for f in *; do
   case "$f" in
     system32|winsxs|resources|globalization) cp -al "$f" "$prefix/drive_c/windows/" ;;
     *) cp -a "$f" "$prefix/drive_c/windows/" ;;
   esac; done)

mkdir -p "$prefix/drive_c/qv" "$case_dir/home" "$case_dir/xdg"
IFS=: read -ra bindirs <<< "$bindir"
for d in "${bindirs[@]}"; do [ -n "$d" ] && cp -a "$d"/. "$prefix/drive_c/qv/"; done
[ -f "$prefix/drive_c/qv/$(basename "$exe")" ] || cp -a "$exe" "$prefix/drive_c/qv/"
rm -rf "$prefix/drive_c/qv/wine-run"

if [ -n "${QV_PREFIX_SETUP:-}" ]; then
  "$QV_PREFIX_SETUP" "$prefix" || { echo "wine-emu: $QV_PREFIX_SETUP failed" >&2; rm -rf "$case_dir"; exit 1; }
fi

export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all} LANG=C.UTF-8 LC_ALL=C.UTF-8
export HOME=$case_dir/home XDG_DATA_HOME=$case_dir/xdg XDG_CONFIG_HOME=$case_dir/home/.config
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export QV_HOST_PREFIX=$prefix
cd "$prefix/drive_c/qv"
launch=(wine)
[ -n "${QV_DESKTOP:-}" ] && launch=(wine explorer "/desktop=qv$$,$QV_DESKTOP")
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1024x768x24" "${launch[@]}" "C:\\qv\\$(basename "$exe")" "$@"
else
  "${launch[@]}" "C:\\qv\\$(basename "$exe")" "$@"
fi
rc=$?
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
cd /
if [ "${QV_KEEP:-0}" = 1 ]; then echo "prefix kept: $prefix" >&2; else rm -rf "$case_dir"; fi
exit $rc
