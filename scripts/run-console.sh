#!/usr/bin/env bash
# Builds the programs and starts the console under Wine in a prefix of its own
# (build/console-prefix, kept between runs; never ~/.wine), with Windows 95's
# dialog font, in an 800 x 600 Wine virtual desktop.
# With no $DISPLAY it walks the console instead, under Xvfb, as a first user
# would (tests/ConsoleWalk.cpp), in build/walk-prefix, and prints where the
# screenshot of each step went.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QV_BUILD_DIR:-$top/build}
"$top/scripts/build.sh" Quorv QVTray QuorvUninstall qvwalk
export WINEDEBUG=-all LANG=C.UTF-8 LC_ALL=C.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# A prefix with the programs in C:\Quorvane.
prepare() {
  export WINEPREFIX=$1
  if [ -d "$WINEPREFIX" ]; then
    # A prefix made before the fonts were part of it gets them now, with its
    # server ended first (Wine reads the Fonts folder when its server starts).
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    "$top/scripts/prefix-fonts.sh" "$WINEPREFIX"
  else
    echo "Making the Wine prefix $WINEPREFIX (Wine sets it up once; about a minute and a half)..."
    "$top/scripts/make-prefix.sh" "$WINEPREFIX"
    echo "The prefix is made."
  fi
  mkdir -p "$WINEPREFIX/drive_c/Quorvane"
  cp -a "$build/bin/." "$WINEPREFIX/drive_c/Quorvane/"
}

if [ -n "${DISPLAY:-}" ]; then
  prepare "${QV_PREFIX:-$build/console-prefix}"
  echo "Policy file: $WINEPREFIX/drive_c/windows/Quorv.pol (C:\\windows\\Quorv.pol)"
  echo "Starting the console in an 800 x 600 Wine desktop. To quit, close the console (Exit on"
  echo "its Quorvane menu, or its close box): the desktop closes with it."
  cd "$WINEPREFIX/drive_c/Quorvane"
  exec wine explorer /desktop=Quorvane,800x600 'C:\Quorvane\Quorv.exe'
fi

prepare "${QV_PREFIX:-$build/walk-prefix}"
cp -a "$build/tests/qvwalk.exe" "$WINEPREFIX/drive_c/Quorvane/"
# Every walk is a first start: no policy file, no screenshots of an earlier one.
rm -f "$WINEPREFIX/drive_c/windows/Quorv.pol"
rm -rf "$WINEPREFIX/drive_c/shots"
shots=$build/console-shots
rm -rf "$shots"
mkdir -p "$shots"
echo "No display: walking the console under Xvfb (it ends by itself within 5 minutes)."
cd "$WINEPREFIX/drive_c/Quorvane"
set +e
xvfb-run -a -s "-screen 0 1024x768x24" \
  timeout 300 wine explorer /desktop=Quorvane,800x600 'C:\Quorvane\qvwalk.exe' 'C:\shots' |
  tr -d '\r' | while IFS= read -r line; do
    case "$line" in
      "shot: "*)
        bmp=$(basename "${line#shot: C:\\shots\\}")
        png=$shots/${bmp%.bmp}.png
        convert "$WINEPREFIX/drive_c/shots/$bmp" "$png" && echo "screenshot: $png" ;;
      *) echo "$line" ;;
    esac
  done
rc=${PIPESTATUS[0]}
set -e
wineserver -k 2>/dev/null || true
echo "No display: the console was walked under Xvfb; its screenshots are in $shots"
echo "Policy file of the walk: $WINEPREFIX/drive_c/windows/Quorv.pol"
exit "$rc"
