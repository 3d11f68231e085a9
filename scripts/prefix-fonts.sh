#!/usr/bin/env bash
# Puts Wine's own MS Sans Serif (bitmap, 96 dpi) and Marlett (the caption
# buttons' glyphs) from fonts-wine into a prefix's Fonts folder, so that dialogs
# get Windows 95's base units of 6 x 13 instead of a stand-in's 7 x 13. Wine
# reads that folder when its server starts: call it with no server running in
# the prefix.
# Usage: prefix-fonts.sh PREFIX
set -euo pipefail
prefix=$1
src=${QV_WINE_FONTS:-/usr/share/wine/fonts}
fonts=$prefix/drive_c/windows/Fonts
mkdir -p "$fonts"
for f in sserife.fon marlett.ttf; do
  [ -f "$src/$f" ] || { echo "prefix-fonts: $src/$f is missing (package fonts-wine)" >&2; exit 1; }
  cmp -s "$src/$f" "$fonts/$f" || cp "$src/$f" "$fonts/$f"
done
