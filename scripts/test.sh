#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test under Wine: each test
# case in a throw-away prefix of its own, all on one Xvfb display made here.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh"
build=${QV_BUILD_DIR:-$top/build}
run=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-test.XXXXXX")
trap 'rm -rf "$run"' EXIT
export QV_RUN_DIR=$run
# The template prefix is made once, before the cases copy it.
"$top/scripts/make-prefix.sh" "$run/template"
cd "$build"
xvfb-run -a -s "-screen 0 1024x768x24" \
  ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@"
