#!/usr/bin/env bash
# Holds the 32-bit programs to what Windows 95 has: each must be a PE32 i386
# program for Windows 4.0, and every function it imports must be in
# scripts/win95-functions.txt. Names each program and function that is not.
#   scripts/check-imports.sh [folder of the programs]   (default: build/win95/bin)
# QV_WIN95_FUNCTIONS names another list (the check's own test uses that).
# Nor may a program import the DLLs that load on a first call only
# (base/DeferredCalls.h; QV_DEFERRED_DLLS names others): the compiler links
# shell32 by default, so a direct call would load it at start again.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-${QV_BUILD_DIR:-$top/build}/win95/bin}
list=${QV_WIN95_FUNCTIONS:-$top/scripts/win95-functions.txt}
deferred=${QV_DEFERRED_DLLS:-SHELL32.DLL OLE32.DLL COMDLG32.DLL MPR.DLL}
objdump=i686-w64-mingw32-objdump
shopt -s nullglob
programs=("$bin"/*.exe)
if [ ${#programs[@]} -eq 0 ]; then
  echo "check-imports: no programs in $bin" >&2
  exit 1
fi
known=$(mktemp)
trap 'rm -f "$known"' EXIT
# DLL names compare without regard to case, function names exactly.
grep -v '^[[:space:]]*\(#\|$\)' "$list" | awk -F'!' '{print toupper($1) "!" $2}' | sort -u >"$known"
failed=0
for exe in "${programs[@]}"; do
  name=$(basename "$exe")
  fail() { echo "check-imports: $name: $*" >&2; failed=1; }
  if ! dump=$($objdump -p "$exe" 2>/dev/null) || ! grep -q 'file format pei-i386' <<<"$dump"; then
    fail "not a 32-bit x86 program"
    continue
  fi
  for field in MajorOSystemVersion MajorSubsystemVersion; do
    [ "$(awk -v f=$field '$1 == f {print $2}' <<<"$dump")" = 4 ] || fail "$field is not 4"
  done
  for field in MinorOSystemVersion MinorSubsystemVersion; do
    [ "$(awk -v f=$field '$1 == f {print $2}' <<<"$dump")" = 0 ] || fail "$field is not 0"
  done
  # Delay-loaded imports lie outside the table read below.
  if awk '/Delay Import Directory/ && $3 != "00000000" {found = 1} END {exit !found}' <<<"$dump"; then
    fail "has delay-loaded imports, which this check cannot read"
  fi
  imports=$(awk '/DLL Name:/ {dll = toupper($3)}
                 /^\t[0-9a-f]+\t +[0-9]+ / {print dll "!" $3}
                 /^\t[0-9a-f]+\t +[0-9]+$/ {print dll "!#" $2}' <<<"$dump" | sort -u)
  [ -n "$imports" ] || fail "no imports found (objdump's output changed?)"
  for dll in $(awk '/DLL Name:/ {print toupper($3)}' <<<"$dump"); do
    case " $deferred " in
      *" $dll "*) fail "imports $dll, which loads on a first call only (call it through base/DeferredCalls.h)" ;;
    esac
  done
  while read -r f; do
    [ -n "$f" ] && fail "imports $f, which Windows 95 does not provide (load it with LaterCall, see base/LaterCalls.h)"
  done < <(comm -23 <(printf '%s\n' "$imports") "$known")
  if [ $failed -eq 0 ]; then
    echo "check-imports: $name: $(wc -l <<<"$imports") imports, all in Windows 95"
  fi
done
exit $failed
