#!/usr/bin/env bash
# The 32-bit counterpart of wine-emu.sh: runs one 32-bit Windows program (a
# test, usually) under the emulated 32-bit Wine of scripts/run32-setup.sh (an
# i386 Debian root whose programs the kernel hands to qemu-i386 through
# binfmt_misc), in a throw-away prefix copied from the root's template, on an
# Xvfb display of its own. The program and everything in QV_BIN_DIR are
# copied to C:\qv and started from there.
#   RUN32_DIR      where the root lies (default /var/tmp/quorvane-run32)
#   QV_BIN_DIR, QV_KEEP, QV_DESKTOP, QV_PREFIX_SETUP  as for wine-emu.sh
#   QV_DISPLAY=host  on $DISPLAY instead of an Xvfb of the run's own
#   QV_SESSION_START  the program that starts the session's desktop first
#                  (default: SessionStart.exe beside the program, if there)
# Every other QV_* and GTEST_* variable reaches the program. Needs root (chroot,
# mounts); the mounts live in a mount namespace of each run's own.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "wine32-emu: $1 failed (exit code $2)" >&2; [ -n "${case_dir:-}" ] && rm -rf "$case_dir"; exit 125; }
exe=$(readlink -f "$1") || fail "finding the program $1" $?
shift
run32=${RUN32_DIR:-/var/tmp/quorvane-run32}
root=$run32/root
template=$root/var/lib/run32/template
[ "$(id -u)" -eq 0 ] || fail "running as root (chroot)" 1
[ -f "$root/var/lib/run32/template.done" ] || fail "finding the emulated Wine's template prefix (run scripts/run32-setup.sh)" 1
[ -e /proc/sys/fs/binfmt_misc/qemu-i386 ] || fail "finding the binfmt_misc entry qemu-i386 (run scripts/run32-setup.sh)" 1

mkdir -p "$root/run32/cases" || fail "making the case folder in $root/run32" $?
case_dir=$(mktemp -d "$root/run32/cases/case.XXXXXX") || fail "making a case folder in $root/run32/cases" $?
# The same paths inside the root.
in_case=${case_dir#"$root"}
prefix=$case_dir/prefix
"$here/copy-prefix.sh" "$template" "$prefix" || fail "copying the template prefix $template" $?

mkdir -p "$prefix/drive_c/qv" "$case_dir/home" "$case_dir/xdg" || fail "making C:\\qv and the home folders" $?
IFS=: read -ra bindirs <<< "${QV_BIN_DIR:-}"
for d in "${bindirs[@]}"; do
  [ -z "$d" ] || cp -a "$d"/. "$prefix/drive_c/qv/" || fail "copying $d to C:\\qv" $?
done
[ -f "$prefix/drive_c/qv/$(basename "$exe")" ] || cp -a "$exe" "$prefix/drive_c/qv/" ||
  fail "copying $exe to C:\\qv" $?
rm -rf "$prefix/drive_c/qv/wine-run"
# The session's desktop process, started and waited for before the program
# (tests/SessionStart.cpp says why): QV_SESSION_START, else SessionStart.exe
# beside the program.
session=""
ss=${QV_SESSION_START:-$(dirname "$exe")/SessionStart.exe}
if [ -f "$ss" ]; then
  mkdir -p "$prefix/drive_c/qv-session" && cp "$ss" "$prefix/drive_c/qv-session/" ||
    fail "copying $ss to C:\\qv-session" $?
  session="C:\\qv-session\\$(basename "$ss")"
fi
if [ -n "${QV_PREFIX_SETUP:-}" ]; then
  "$QV_PREFIX_SETUP" "$prefix" || fail "the prefix set-up $QV_PREFIX_SETUP" $?
fi

# The display: an Xvfb of the case's own (its pointer and focus are no other
# case's, so the cases that move the pointer need not wait for each other),
# or the host's $DISPLAY with QV_DISPLAY=host; its socket folder is bound in.
xpid=""
stop_x() {
  [ -n "$xpid" ] || return 0
  kill "$xpid" 2>/dev/null
  for _ in $(seq 100); do kill -0 "$xpid" 2>/dev/null || break; sleep 0.05; done
  kill -9 "$xpid" 2>/dev/null
  xpid=""
}
# A run ended from outside (ctest's time-out) ends the case's Wine session too
# and leaves no case folder behind.
ended=0
cleanup() {
  if [ "$ended" = 0 ] && [ "${QV_KEEP:-0}" != 1 ] && [ -d "$case_dir" ]; then
    inroot /bin/sh -c 'wineserver -k; wineserver -w' >/dev/null 2>&1
    rm -rf "$case_dir"
  fi
  stop_x
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
xauth=""
if [ "${QV_DISPLAY:-}" = host ]; then
  [ -n "${DISPLAY:-}" ] || fail "finding an X display (DISPLAY is empty)" 1
  if [ -n "${XAUTHORITY:-}" ] && [ -f "$XAUTHORITY" ]; then
    cp "$XAUTHORITY" "$case_dir/Xauthority" || fail "copying $XAUTHORITY" $?
    xauth=$in_case/Xauthority
  fi
else
  # Xvfb takes the first free display itself and names it on -displayfd.
  Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$case_dir/display" >/dev/null 2>&1 </dev/null &
  xpid=$!
  for _ in $(seq 600); do [ -s "$case_dir/display" ] && break; kill -0 "$xpid" 2>/dev/null || break; sleep 0.05; done
  n=$(head -n 1 "$case_dir/display" 2>/dev/null)
  [ -n "$n" ] || fail "starting an Xvfb for the case" 1
  DISPLAY=:$n
fi
dnum=${DISPLAY#*:}; dnum=${dnum%%.*}
[ -S "/tmp/.X11-unix/X$dnum" ] || fail "finding the X server of $DISPLAY (/tmp/.X11-unix/X$dnum)" 1
pass=()
while IFS= read -r v; do
  case "$v" in QV_BIN_DIR|QV_RUN_DIR|QV_PREFIX_SETUP|QV_KEEP) ;; *) pass+=("$v=${!v}") ;; esac
done < <(compgen -e | grep -E '^(QV|GTEST)_')

# One command inside the root, in a mount namespace of its own: proc, dev,
# sys read-only and the host's X sockets, gone with it.
inroot() {
  unshare --mount --propagation private -- /bin/sh -c '
    r=$1; shift
    mount -t proc proc "$r/proc" && mount --rbind /dev "$r/dev" && mount -t sysfs -o ro sysfs "$r/sys" &&
      mkdir -p "$r/tmp/.X11-unix" && mount --bind /tmp/.X11-unix "$r/tmp/.X11-unix" || exit 125
    exec chroot "$r" "$@"' inroot "$root" /usr/bin/env -i \
      PATH=/usr/bin:/bin HOME="$in_case/home" XDG_DATA_HOME="$in_case/xdg" XDG_CONFIG_HOME="$in_case/home/.config" \
      USER="${USER:-root}" LOGNAME="${USER:-root}" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
      DISPLAY="$DISPLAY" XAUTHORITY="$xauth" WINEPREFIX="$in_case/prefix" WINEDEBUG="${WINEDEBUG:--all}" \
      WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" QV_HOST_PREFIX="$in_case/prefix" \
      QV_RESULT_FILE='C:\qv-result.txt' \
      "${pass[@]}" "$@"
}
launch=(wine)
[ -n "${QV_DESKTOP:-}" ] && launch=(wine explorer "/desktop=qv$$,$QV_DESKTOP")
# One start inside the root: a server left over for the prefix's inode is
# stopped first (as in wine-emu.sh), and the program's server at the end; the
# file "server" of the case says whether it was still running then.
# shellcheck disable=SC2016
start='cd "$1" || exit 125; status=$2; session=$3; shift 3
  if wineserver -k 2>/dev/null; then
    echo "wine32-emu: a wineserver was already running for the new prefix (one of a deleted prefix with the same inode); stopped" >&2
    wineserver -w 2>/dev/null
  fi
  if [ -n "$session" ]; then
    wine "$session" || echo "wine32-emu: the session start ($session) failed; the program runs without it" >&2
  fi
  "$@"; rc=$?
  if wineserver -k 2>/dev/null; then echo stopped >"$status"; else echo "none was running" >"$status"; fi
  wineserver -w 2>/dev/null
  exit $rc'
# A start that ends with exit code 1 at once, printing nothing and leaving no
# server (as wine-emu.sh meets now and then), is made once more, at most twice.
for attempt in 1 2 3; do
  rm -f "$case_dir/server" "$prefix/drive_c/qv-result.txt"
  started=$(date +%s.%N)
  inroot /bin/sh -c "$start" start "$in_case/prefix/drive_c/qv" "$in_case/server" "$session" "${launch[@]}" \
    "C:\\qv\\$(basename "$exe")" "$@"
  rc=$?
  ended=$(date +%s.%N)
  server=$(cat "$case_dir/server" 2>/dev/null)
  # Wine's server ends a terminating process with SIGKILL when it has not
  # gone a moment after its exit code was set, which under the emulator and
  # load happens: the code a test program wrote at its end is its result then.
  result=$(cat "$prefix/drive_c/qv-result.txt" 2>/dev/null)
  if [ "$rc" = 137 ] && [[ $result =~ ^[0-9]+$ ]]; then
    echo "wine32-emu: Wine's server killed C:\\qv\\$(basename "$exe") (SIGKILL) after it had ended with exit code $result; that is its result" >&2
    rc=$result
  fi
  took=$(awk "BEGIN { printf \"%.2f\", $ended - $started }")
  [ "$rc" = 1 ] && [ "$server" != stopped ] && awk "BEGIN { exit !($took < 3) }" && [ "$attempt" -lt 3 ] || break
  echo "wine32-emu: Wine ended with exit code 1 after $took s without starting C:\\qv\\$(basename "$exe"); starting it again" >&2
  if [ -f "$prefix/wineserver" ] && [ ! -s "$prefix/wineserver" ]; then rm -f "$prefix/wineserver"; fi
done
if [ "$rc" != 0 ]; then
  echo "wine32-emu: ${launch[*]} C:\\qv\\$(basename "$exe") ended with exit code $rc after" \
       "$took s; its wineserver at the end: ${server:-unknown}" >&2
fi
ended=1
serverdir=$(cat "$prefix/wineserver" 2>/dev/null)
if [ "${QV_KEEP:-0}" = 1 ]; then
  echo "prefix kept: $prefix" >&2
else
  rm -rf "$case_dir"
  case "$serverdir" in
    */*|.*) ;;
    wine-?*) rm -rf "${root:?}/tmp/$serverdir" ;;
  esac
fi
exit $rc
