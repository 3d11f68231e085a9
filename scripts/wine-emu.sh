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
# Every step before the program says on stderr when it fails, and with which
# code: a case that fails before its program prints anything explains itself.
fail() { echo "wine-emu: $1 failed (exit code $2)" >&2; [ -n "${case_dir:-}" ] && rm -rf "$case_dir"; exit 125; }
here=$(cd "$(dirname "$0")" && pwd)
exe=$(readlink -f "$1") || fail "finding the program $1" $?
shift
bindir=${QV_BIN_DIR:-}
run=${QV_RUN_DIR:-$(dirname "$exe")/wine-run}
mkdir -p "$run" || fail "making the run folder $run" $?
template=$run/template
(
  flock 9 || exit
  [ -d "$template" ] || "$here/make-prefix.sh" "$template" >&2
) 9>"$run/.template.lock" || fail "making the template prefix $template" $?

case_dir=$(mktemp -d "$run/case.XXXXXX") || fail "making a case folder in $run" $?
prefix=$case_dir/prefix
"$here/copy-prefix.sh" "$template" "$prefix" || fail "copying the template prefix $template" $?

mkdir -p "$prefix/drive_c/qv" "$case_dir/home" "$case_dir/xdg" || fail "making C:\\qv and the home folders" $?
IFS=: read -ra bindirs <<< "$bindir"
for d in "${bindirs[@]}"; do
  [ -z "$d" ] || cp -a "$d"/. "$prefix/drive_c/qv/" || fail "copying $d to C:\\qv" $?
done
[ -f "$prefix/drive_c/qv/$(basename "$exe")" ] || cp -a "$exe" "$prefix/drive_c/qv/" ||
  fail "copying $exe to C:\\qv" $?
rm -rf "$prefix/drive_c/qv/wine-run"

if [ -n "${QV_PREFIX_SETUP:-}" ]; then
  "$QV_PREFIX_SETUP" "$prefix" || fail "the prefix set-up $QV_PREFIX_SETUP" $?
fi

export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all} LANG=C.UTF-8 LC_ALL=C.UTF-8
export HOME=$case_dir/home XDG_DATA_HOME=$case_dir/xdg XDG_CONFIG_HOME=$case_dir/home/.config
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export QV_HOST_PREFIX=$prefix
cd "$prefix/drive_c/qv" || fail "changing to C:\\qv" $?
# A server found for a prefix made a moment ago is one of a deleted prefix
# whose device and inode this one has: it is stopped before the program runs.
if wineserver -k 2>/dev/null; then
  echo "wine-emu: a wineserver was already running for the new prefix $prefix (one of a deleted prefix with the same inode); stopped" >&2
  wineserver -w 2>/dev/null
fi
launch=(wine)
[ -n "${QV_DESKTOP:-}" ] && launch=(wine explorer "/desktop=qv$$,$QV_DESKTOP")
# Now and then (about once in a few hundred cases under load) Wine ends with
# exit code 1 within a few hundredths of a second, printing nothing and
# leaving no server: the program never ran. That start, and only that, is
# made once more (at most twice), and said on stderr.
for attempt in 1 2 3; do
  started=$(date +%s.%N)
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1024x768x24" "${launch[@]}" "C:\\qv\\$(basename "$exe")" "$@"
  else
    "${launch[@]}" "C:\\qv\\$(basename "$exe")" "$@"
  fi
  rc=$?
  ended=$(date +%s.%N)
  # The server is still there when the program ended by itself; a program that
  # failed while none is left lost its server under it.
  if wineserver -k 2>/dev/null; then server=stopped; else server="none was running"; fi
  wineserver -w 2>/dev/null
  took=$(awk "BEGIN { printf \"%.2f\", $ended - $started }")
  [ "$rc" = 1 ] && [ "$server" != stopped ] && awk "BEGIN { exit !($took < 0.3) }" && [ "$attempt" -lt 3 ] || break
  echo "wine-emu: Wine ended with exit code 1 after $took s without starting C:\\qv\\$(basename "$exe")" \
       "(the prefix's server file holds \"$(cat "$prefix/wineserver" 2>/dev/null)\"); starting it again" >&2
  # An empty server file gives such a start (measured), so one is removed:
  # it names no server, and Wine makes the file anew.
  if [ -f "$prefix/wineserver" ] && [ ! -s "$prefix/wineserver" ]; then rm -f "$prefix/wineserver"; fi
done
if [ "$rc" != 0 ]; then
  echo "wine-emu: ${launch[*]} C:\\qv\\$(basename "$exe") ended with exit code $rc after" \
       "$took s; its wineserver at the end: $server" >&2
fi
# The case's own server folder (Debian's Wine) goes with the prefix.
serverdir=$(cat "$prefix/wineserver" 2>/dev/null)
cd /
if [ "${QV_KEEP:-0}" = 1 ]; then
  echo "prefix kept: $prefix" >&2
else
  rm -rf "$case_dir"
  case "$serverdir" in
    */*|.*) ;;
    wine-?*) for t in "${TMPDIR:-/tmp}" /tmp; do [ -d "$t/$serverdir" ] && rm -rf "$t/$serverdir"; done ;;
  esac
fi
exit $rc
