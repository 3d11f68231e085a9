#!/usr/bin/env bash
# Builds the programs and the tests into build/ (64-bit Windows, mingw-w64).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
build=${QV_BUILD_DIR:-$top/build}
# Paths below the checkout count as relative, so that clones share the cache.
export CCACHE_BASEDIR=$top
cmake -S "$top" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
      -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)"
