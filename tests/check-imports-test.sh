#!/usr/bin/env bash
# The import check against the built 32-bit programs: green with the real
# list, and failing, by name, for an import taken out of the list, for a DLL
# imported that may load on a first call only, for a program that is not
# 32-bit, and for a folder without programs.
#   tests/check-imports-test.sh <folder of the 32-bit programs> <folder of the 64-bit ones>
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
check=$top/scripts/check-imports.sh
bin32=$1 bin64=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
expect() { # expect <what> <status wanted> <text wanted in the output or ""> -- command...
  local what=$1 want=$2 text=$3
  shift 4
  local out status
  out=$("$@" 2>&1)
  status=$?
  if [ "$status" -ne "$want" ] || { [ -n "$text" ] && ! grep -qF -- "$text" <<<"$out"; }; then
    echo "FAILED: $what (status $status, wanted $want${text:+, and \"$text\"})"
    echo "$out"
    failures=$((failures + 1))
  fi
}

expect "the real list passes" 0 "all in Windows 95" -- bash "$check" "$bin32"

# Every program's imports are all read: one taken out of the list is named.
for exe in "$bin32"/*.exe; do
  name=$(basename "$exe")
  one=$(i686-w64-mingw32-objdump -p "$exe" | awk '/DLL Name: KERNEL32/ {k = 1; next} /DLL Name:/ {k = 0}
          k && /^\t[0-9a-f]+\t +[0-9]+ / {print $3; exit}')
  [ -n "$one" ] || { echo "FAILED: $name: no KERNEL32 import found"; failures=$((failures + 1)); continue; }
  grep -v "^KERNEL32.DLL!$one\$" "$top/scripts/win95-functions.txt" >"$scratch/list.txt"
  expect "$name: KERNEL32.DLL!$one named once out of the list" 1 "$name: imports KERNEL32.DLL!$one," -- \
    env QV_WIN95_FUNCTIONS="$scratch/list.txt" bash "$check" "$bin32"
done

expect "a DLL that loads on a first call only is named" 1 "Quorv.exe: imports USER32.DLL, which loads on a first call only" -- \
  env QV_DEFERRED_DLLS="MPR.DLL USER32.DLL" bash "$check" "$bin32"

mkdir "$scratch/x64" "$scratch/none"
cp "$bin64/QVTray.exe" "$scratch/x64/"
expect "a 64-bit program is refused" 1 "QVTray.exe: not a 32-bit x86 program" -- bash "$check" "$scratch/x64"
expect "a folder without programs is refused" 1 "no programs" -- bash "$check" "$scratch/none"
exit $((failures > 0))
