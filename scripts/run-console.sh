#!/usr/bin/env bash
# Installs what is needed, builds, and starts the console under Wine in a
# prefix of its own (build/console-prefix, kept between runs; never ~/.wine).
# With no $DISPLAY it runs under Xvfb, takes a screenshot and ends the console.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh"
build=${QV_BUILD_DIR:-$top/build}
export WINEPREFIX=${QV_PREFIX:-$build/console-prefix}
export WINEDEBUG=-all LANG=C.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if [ -d "$WINEPREFIX" ]; then
  # A prefix made before the fonts were part of it gets them now, with its
  # server ended first (Wine reads the Fonts folder when its server starts).
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  "$top/scripts/prefix-fonts.sh" "$WINEPREFIX"
else
  "$top/scripts/make-prefix.sh" "$WINEPREFIX"
fi
mkdir -p "$WINEPREFIX/drive_c/Quorvane"
cp -a "$build/bin/." "$WINEPREFIX/drive_c/Quorvane/"
cd "$WINEPREFIX/drive_c/Quorvane"
if [ -n "${DISPLAY:-}" ]; then
  exec wine 'C:\Quorvane\Quorv.exe'
fi
shot=$build/console.png
# A Wine virtual desktop stands in for the window manager (title bars).
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  wine explorer /desktop=Quorvane,800x600 "C:\\Quorvane\\Quorv.exe" &
  sleep "${QV_SHOT_DELAY:-8}"
  xwd -root -silent | convert xwd:- "$0"
  wineserver -k' "$shot"
echo "No display: the console ran under Xvfb; its screenshot is $shot"
