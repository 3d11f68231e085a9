# Sourced by the benchmark scripts: builds, and prepares a run folder (removed
# at exit) with the built programs and the yardsticks (the empty window
# program, the bare console) beside them.
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh" >/dev/null
build=${QV_BUILD_DIR:-$top/build}
export QV_RUN_DIR=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-bench.XXXXXX")
trap 'rm -rf "$QV_RUN_DIR"' EXIT
export QV_BIN_DIR="$build/bin:$build/tests/bench"
mkdir -p "$build/tests/bench"
cp "$build/tests/EmptyWindow.exe" "$build/tests/BareConsole.exe" "$build/tests/bench/"
unset DISPLAY
