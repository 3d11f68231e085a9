#!/usr/bin/env bash
# Copies a template prefix (scripts/make-prefix.sh, or the emulated Wine's of
# scripts/run32-setup.sh) to a new prefix for one run. The read-only bulk of
# the Windows folder (system32, winsxs, resources, globalization: 680 of
# 695 MB) is hard-linked; everything else is a real copy.
# Not copied: the template's "wineserver" file (Debian's Wine names there the
# /tmp folder of the prefix's server). With it, every case of a run would look
# for its server in one folder, under a name made of the prefix folder's device
# and inode; a new prefix that gets the inode of a deleted one would then meet
# a server still running for the deleted one. Without it each case gets a
# folder of its own.
# Usage: copy-prefix.sh TEMPLATE PREFIX     (PREFIX an empty or new folder)
set -uo pipefail
template=$1 prefix=$2
fail() { echo "copy-prefix: $1 failed (exit code $2)" >&2; exit 1; }
mkdir -p "$prefix" || fail "making the prefix $prefix" $?
(cd "$template" && find . -mindepth 1 -maxdepth 1 -not -name drive_c -not -name wineserver \
   -exec cp -a {} "$prefix/" \;) || fail "copying the template's registry and devices" $?
mkdir -p "$prefix/drive_c" || fail "making drive_c" $?
(cd "$template/drive_c" && for f in * .[!.]*; do [ -e "$f" ] || continue
   [ "$f" = windows ] && continue; cp -a "$f" "$prefix/drive_c/" || exit; done) ||
  fail "copying the template's drive_c" $?
mkdir -p "$prefix/drive_c/windows" || fail "making the Windows folder" $?
(cd "$template/drive_c/windows" && for f in *; do
   case "$f" in
     system32|winsxs|resources|globalization) cp -al "$f" "$prefix/drive_c/windows/" || exit ;;
     *) cp -a "$f" "$prefix/drive_c/windows/" || exit ;;
   esac; done) || fail "copying the template's Windows folder" $?
