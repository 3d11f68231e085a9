# Sourced by scripts/test.sh and scripts/run32.sh: the use of the emulated
# 32-bit Wine (scripts/run32-setup.sh) by one run, and of the one binfmt_misc
# entry it needs, which is global to the machine. Every run holds a shared
# lock on $RUN32_DIR/.binfmt.lock while it lasts; at its end, a run that gets
# the lock alone without waiting (no other run is using the entry) and finds
# the entry to be this set-up's removes it, and says so. A run that starts
# while it is being removed waits for that and registers it again.
run32=${RUN32_DIR:-/var/tmp/quorvane-run32}
run32_bm=/proc/sys/fs/binfmt_misc/qemu-i386
run32_lock=""

# Takes the shared lock (without it, nothing). false with run32_why set when the
# emulated Wine cannot be used here at all.
run32_hold() {
  if [ "$(id -u)" -ne 0 ]; then
    run32_why="it needs root (a chroot into the i386 root, mounts, binfmt_misc), and this runs as $(id -un)"
    return 1
  fi
  mkdir -p "$run32" || { run32_why="cannot make $run32"; return 1; }
  exec {run32_lock}>>"$run32/.binfmt.lock" || { run32_why="cannot open $run32/.binfmt.lock"; return 1; }
  flock -s "$run32_lock"
}

# Sets up what is missing and registers the entry when it is not there
# (quick when all is there); false with run32_why set when that fails.
run32_setup() {
  "$(dirname "${BASH_SOURCE[0]}")/run32-setup.sh" ||
    { run32_why="scripts/run32-setup.sh failed (its log: $run32/setup.log)"; return 1; }
}

# Runs a command without the lock's descriptor, so that no program it leaves
# running (a Wine server) holds the lock on after the run.
run32_unlocked() {
  if [ -n "$run32_lock" ]; then "$@" {run32_lock}>&-; else "$@"; fi
}

# Ends this run's use; the entry goes when no other run uses it.
run32_release() {
  [ -n "$run32_lock" ] || return 0
  if flock -xn "$run32_lock" && [ -e "$run32_bm" ] &&
     grep -qx "interpreter $run32/qemu-binfmt/i386-binfmt-P" "$run32_bm"; then
    # Nor while a set-up of its own (run by hand) is under way.
    if exec {setup_lock}>>"$run32/.setup.lock" && flock -n "$setup_lock"; then
      echo -1 >"$run32_bm" && echo "run32: removed binfmt_misc entry qemu-i386 (no other run uses it)"
    fi
    [ -z "${setup_lock:-}" ] || exec {setup_lock}>&-
  fi
  exec {run32_lock}>&-
  run32_lock=""
}
