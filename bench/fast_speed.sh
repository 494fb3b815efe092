#!/usr/bin/env bash
# Fast speed as editors and tests use it: headless runs of fixed scenarios of several virtual minutes,
# reported as virtual seconds per second of the process's own CPU time (user and system), which other
# work on the machine disturbs far less than wall time. Each scenario and the start-up alone run RUNS
# times (7 unless told); the best run is reported, and the median beside it, for the whole process and
# past its start-up. With INSTRUCTIONS=1 each scenario also runs once under valgrind, which counts the
# instructions a virtual second costs past start-up: exact from run to run, however busy the machine.
# With CAPTURE=1 each scenario also runs with its sound captured to a WAV file, and the report gives how
# many times the silent run's CPU time that takes, and its wall time against the silent run's (the sound
# may be made on other threads). A run that fails its script is reported, not timed.
# usage: bench/fast_speed.sh [ISSUE] [more platform options, e.g. --audio=out.wav]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
issue="$(realpath "${1:-$here/../build/ZEB-29}")"
shift || true
exec python3 "$here/fast_speed.py" "$issue" "$here/scripts" "${RUNS:-7}" "${INSTRUCTIONS:-0}" "$@"
