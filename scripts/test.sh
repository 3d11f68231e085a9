#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test under Wine: each test
# case in a throw-away prefix of its own, all on one Xvfb display made here.
# Then the 32-bit stage: the suites of QV_SUITES_32 (tests/CMakeLists.txt),
# built 32-bit into build/win32-tests, run with the shipped 32-bit programs of
# build/win95/bin under the emulated 32-bit Wine (scripts/run32-setup.sh, made
# on the first run while the 64-bit suite runs). Arguments go to both ctest
# runs. Where the 32-bit stage cannot run it is said, and under CI=true the
# command fails naming the step; QV_RUN32=0 leaves it out (not under CI).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh"
build=${QV_BUILD_DIR:-$top/build}
build32=$build/win32-tests
say() { echo "test: $*"; }
ci=0
[ "${CI:-}" = true ] && ci=1

export CCACHE_BASEDIR=$top
cmake -S "$top" -B "$build32" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-i686-tests.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DQV_PROGRAMS_DIR="$build/win95/bin" >/dev/null
cmake --build "$build32" -j "$(nproc)" --target tests32

run=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-test.XXXXXX")
# shellcheck source=scripts/run32-use.sh
. "$top/scripts/run32-use.sh"
trap 'run32_release; rm -rf "$run"' EXIT
export QV_RUN_DIR=$run RUN32_DIR=$run32

# The emulated Wine is set up (or found ready) beside the 64-bit suite.
stage32=run run32_why="" setup_pid=""
if [ "${QV_RUN32:-}" = 0 ]; then
  stage32=skip run32_why="QV_RUN32=0"
elif ! run32_hold; then
  stage32=skip
else
  say "32-bit stage: setting up the emulated 32-bit Wine in $run32 beside the 64-bit suite (output: $run/run32-setup.out)"
  run32_unlocked run32_setup >"$run/run32-setup.out" 2>&1 &
  setup_pid=$!
fi

# The template prefix is made once, before the cases copy it.
"$top/scripts/make-prefix.sh" "$run/template"
rc64=0
(cd "$build" && run32_unlocked xvfb-run -a -s "-screen 0 1024x768x24" \
   ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@") || rc64=$?

rc32=0
if [ -n "$setup_pid" ]; then
  setup_rc=0
  wait "$setup_pid" || setup_rc=$?
  cat "$run/run32-setup.out"
  if [ "$setup_rc" != 0 ]; then
    step=$(grep '^run32-setup: ' "$run/run32-setup.out" | tail -n 1 | sed 's/^run32-setup: //')
    stage32=skip run32_why="the set-up of the emulated 32-bit Wine failed: ${step:-exit code $setup_rc} (scripts/run32-setup.sh, its log $run32/setup.log)"
  fi
fi
if [ "$stage32" = run ]; then
  t0=$(date +%s)
  # Listing them finds each program's cases (once per build of it), which
  # runs each program once: a program that cannot list its cases fails here.
  list_rc=0
  (cd "$build32" && run32_unlocked ctest -N "$@") >"$run/list32.out" 2>&1 || list_rc=$?
  n32=$(awk '/^Total Tests:/ { print $3 }' "$run/list32.out")
  if [ "$list_rc" != 0 ] || grep -q 'CMake Error\|Error running test executable' "$run/list32.out"; then
    cat "$run/list32.out"
    say "32-bit stage: listing the 32-bit programs' cases failed (see above)"
    stage32=failed rc32=1
  elif [ "${n32:-0}" = 0 ] && [ $# = 0 ]; then
    say "32-bit stage: the 32-bit build has no cases (QV_SUITES_32 in tests/CMakeLists.txt)"
    stage32=failed rc32=1
  elif [ "${n32:-0}" = 0 ]; then
    stage32=none
  fi
fi
if [ "$stage32" = run ]; then
  say "32-bit stage: $n32 cases named 32-bit.*, under the emulated 32-bit Wine"
  # Each case makes an Xvfb display of its own (scripts/wine32-emu.sh).
  (cd "$build32" && run32_unlocked ctest --output-on-failure -j "$(nproc)" --timeout 1800 "$@") || rc32=$?
  say "32-bit stage: took $(( $(date +%s) - t0 )) s"
fi
run32_release

[ "$rc64" = 0 ] && say "64-bit suite: passed" || say "64-bit suite: FAILED (exit code $rc64)"
if [ "$stage32" = skip ]; then
  if [ "$ci" = 1 ]; then
    say "32-bit stage: FAILED, it could not run: $run32_why"
    exit 1
  fi
  say "32-bit stage: SKIPPED, not run: $run32_why"
elif [ "$stage32" = none ]; then
  say "32-bit stage: no 32-bit case matches the arguments; none was run"
elif [ "$rc32" = 0 ]; then
  say "32-bit stage: passed ($n32 cases)"
else
  say "32-bit stage: FAILED (exit code $rc32)"
fi
[ "$rc64" = 0 ] && [ "$rc32" = 0 ]
