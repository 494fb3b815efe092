#!/usr/bin/env bash
# Fast speed as editors and tests use it: headless runs of fixed scenarios, reported as virtual seconds
# per wall second (the best of three), for the whole process and past its start-up, which a run of the
# start-up alone measures in the same run. A run that fails its script is reported, not timed.
# usage: bench/fast_speed.sh [ISSUE] [more platform options, e.g. --audio=out.wav]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
issue="$(realpath "${1:-$here/../build/ZEB-29}")"
shift || true
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The virtual length of each scenario: its waits, plus the time its `until`s took, which the WAV of one
# run tells exactly.
best_wall() {  # name, program args...: the best wall time of three runs
  local name=$1
  shift
  local best=999
  for _ in 1 2 3; do
    cp "$issue" "$work/issue"
    local t0 t1
    t0=$(date +%s.%N)
    (cd "$work" && ./issue --video=none --clock=2026-01-01T12:00:00 "--script=$here/scripts/$name.zs" "${extra[@]}" "$@" >/dev/null 2>&1)
    t1=$(date +%s.%N)
    best=$(python3 -c "print(min($best, $t1 - $t0))")
  done
  echo "$best"
}
run() {  # name, program args...
  local name=$1
  shift
  cp "$issue" "$work/issue"
  (cd "$work" && ./issue --video=none --clock=2026-01-01T12:00:00 --audio=length.wav "--script=$here/scripts/$name.zs" "$@" >/dev/null 2>&1) ||
    { echo "$name: the scenario failed"; return; }
  local virtual wall start
  virtual=$(python3 -c "import wave; w = wave.open('$work/length.wav'); print(w.getnframes() / w.getframerate())")
  wall=$(best_wall "$name" "$@")
  start=$(best_wall startup "$@")
  python3 -c "v, w, s = $virtual, $wall, $start; print('%-8s %6.1f virtual s in %6.3f wall s: %5.0f times real time, %5.0f past a start-up of %.3f s' % ('$name', v, w, v / w, v / max(w - s, 1e-6), s))"
}
extra=("$@")
run menu /nointro
run viewer /nointro
run intro
