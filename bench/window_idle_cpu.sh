#!/usr/bin/env bash
# The window's cost to an idle reader: the issue at real speed in its window, left on the menu and on a
# still viewer page, each for ten seconds of wall time after it settled; reports the process's CPU time
# as a share of one core. Runs under Xvfb when there is one (a display without a graphics card, the
# hardest case: everything drawn by the processor), else on $DISPLAY, with the peak of its memory.
# Without a sound option it measures both: the sound off, and on through SDL's dummy device (its thread
# wakes as a real device's would).
# usage: bench/window_idle_cpu.sh [ISSUE] [--audio=on|--audio=off]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
issue="$(realpath "${1:-$here/../build/ZEB-29}")"
audios=("${2:-}")
[ -n "${2:-}" ] || audios=(--audio=off --audio=on)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
xvfb_pid=""
if command -v Xvfb >/dev/null; then
  display=":$((200 + RANDOM % 500))"
  Xvfb "$display" -screen 0 1920x1080x24 >/dev/null 2>&1 &
  xvfb_pid=$!
  sleep 1
  export DISPLAY="$display"
fi
[ -n "${DISPLAY:-}" ] || { echo "no display and no Xvfb: nothing to measure"; exit 0; }
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
ticks=$(getconf CLK_TCK)
cpu_of() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# SDL's sound thread apart (its name starts with SDLAudio), so the window's and the sound's shares show.
audio_cpu_of() {
  local sum=0 t
  for t in /proc/"$1"/task/*; do
    grep -q '^SDLAudio' "$t/comm" 2>/dev/null && sum=$((sum + $(awk '{print $14 + $15}' "$t/stat")))
  done
  echo "$sum"
}

measure() {  # name, script or "", settle seconds (and $audio)
  cp "$issue" "$work/issue"
  local args=(--video=window --speed=real "$audio" /nointro)
  [ -n "$2" ] && args+=("--script=$here/scripts/$2")
  (cd "$work" && exec ./issue "${args[@]}" >/dev/null 2>&1) &
  local pid=$!
  sleep "$3"
  local a b sa sb
  a=$(cpu_of $pid)
  sa=$(audio_cpu_of $pid)
  sleep 10
  b=$(cpu_of $pid)
  sb=$(audio_cpu_of $pid)
  local peak
  peak=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  awk -v a="$a" -v b="$b" -v sa="$sa" -v sb="$sb" -v t="$ticks" -v n="$1" -v peak="$peak" 'BEGIN {
    printf "%-24s %5.1f%% of one core", n, (b - a) / t / 10 * 100
    if (sb > sa) printf " (SDL sound thread %.1f%%)", (sb - sa) / t / 10 * 100
    printf ", peak memory %.1f MB\n", peak / 1024 }'
}
for audio in "${audios[@]}"; do
  measure "menu ${audio#--}" "" 4
  measure "still_page ${audio#--}" still_page.zs 5
done
[ -n "$xvfb_pid" ] && kill "$xvfb_pid"
