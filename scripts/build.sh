#!/usr/bin/env bash
# Builds the programs and the tests into build/ (64-bit Windows, mingw-w64),
# then the shipped programs alone for Windows 95 into build/win95/bin (32-bit,
# win32-thread compilers) and checks that they import only what Windows 95
# has (scripts/check-imports.sh). With target names as arguments, only those
# (and what they need) in the 64-bit build, and nothing for Windows 95.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
build=${QV_BUILD_DIR:-$top/build}
# Paths below the checkout count as relative, so that clones share the cache.
export CCACHE_BASEDIR=$top
cmake -S "$top" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
      -DCMAKE_BUILD_TYPE=Release >/dev/null
if [ $# -gt 0 ]; then
  targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build "$build" -j "$(nproc)" "${targets[@]}"
  exit 0
fi
cmake --build "$build" -j "$(nproc)"
cmake -S "$top" -B "$build/win95" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-i686.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build/win95" -j "$(nproc)" --target programs
"$top/scripts/check-imports.sh" "$build/win95/bin"
