#!/usr/bin/env bash
# Gives a fresh test prefix (its folder as $1) a drive of every type Wine knows:
#   a: floppy   c: fixed "System"   d: CD-ROM without label   f: network "Share"
#   h: fixed "Data Disk"   q: a letter whose folder is missing   r: RAM disk "Scratch"
# Wine reads drive types from HKLM\Software\Wine\Drives and letters from the
# dosdevices links when its server starts, so this runs before the program.
set -euo pipefail
p=$1
d=$p/drives
mkdir -p "$d/floppy" "$d/cd" "$d/net" "$d/data" "$d/ram"
ln -sfn ../drives/floppy "$p/dosdevices/a:"
ln -sfn ../drives/cd "$p/dosdevices/d:"
ln -sfn ../drives/net "$p/dosdevices/f:"
ln -sfn ../drives/data "$p/dosdevices/h:"
ln -sfn ../drives/missing "$p/dosdevices/q:"
ln -sfn ../drives/ram "$p/dosdevices/r:"
printf 'System' >"$p/drive_c/.windows-label"
printf 'Share' >"$d/net/.windows-label"
printf 'Data Disk' >"$d/data/.windows-label"
printf 'Scratch' >"$d/ram/.windows-label"
cat >>"$p/system.reg" <<'REG'

[Software\\Wine\\Drives] 1765880000
"a:"="floppy"
"d:"="cdrom"
"f:"="network"
"r:"="ramdisk"
REG
