#!/usr/bin/env bash
# The CPU that the editor uses while it waits for a key in a window, measured
# on its own Xvfb server: the character table (nothing blinks) and a closing
# question (the cursor blinks, so the window is drawn again every 229 ms).
# For each, the editor's user and system time over SECONDS (default 10) from
# /proc, as a share of one core, and how often its threads woke.
#
#   bench/idle_window_cpu.sh [SECONDS]
#
# Needs build/tulka, Xvfb and xdotool. Exits 1 when a share reaches 1%.
# IDLE_SHOT=PREFIX also saves a screenshot of each case (ImageMagick's import).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
tulka=$PWD/build/tulka
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "idle_window_cpu: $tool is not installed" >&2; exit 2; }
done
[[ -x $tulka ]] || { echo "idle_window_cpu: build the editor first ($tulka)" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid=""
tulka_pid=""
cleanup() {
  [[ -n $tulka_pid ]] && kill "$tulka_pid" 2>/dev/null && wait "$tulka_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A display number nobody uses.
display=99
while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.1; done
export DISPLAY=:$display

# Nanoseconds on a CPU, all threads (schedstat is finer than the clock ticks of stat).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{n += $1} END {printf "%.0f", n}'; }
wakeups() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^(non)?voluntary_ctxt_switches/ {n += $2} END {print n}'; }

# measure NAME KEYS...: starts the editor on a new font, types the keys, lets
# it settle (the bell's audio device closes after 3 s of silence), measures.
measure() {
  local name=$1
  shift
  rm -f "$work/IDLE.FNT"
  (cd "$work" && exec env TULKA_DISPLAY=window TULKA_STATE_DIR="$work/state" "$tulka" IDLE.FNT >/dev/null 2>&1) &
  tulka_pid=$!
  local window
  window=$(xdotool search --sync --name '^tulka' | head -1)
  xdotool windowfocus "$window"
  for key in "$@"; do
    xdotool key "$key"
    sleep 0.3
  done
  sleep 4
  [[ -n ${IDLE_SHOT:-} ]] && import -window root "$IDLE_SHOT-${name%%,*}.png"
  local cpu0 wake0 cpu1 wake1
  cpu0=$(cpu_ns "$tulka_pid")
  wake0=$(wakeups "$tulka_pid")
  sleep "$seconds"
  cpu1=$(cpu_ns "$tulka_pid")
  wake1=$(wakeups "$tulka_pid")
  kill "$tulka_pid"
  wait "$tulka_pid" 2>/dev/null || true
  tulka_pid=""
  awk -v name="$name" -v ns=$((cpu1 - cpu0)) -v s="$seconds" -v w=$((wake1 - wake0)) 'BEGIN {
    ms = ns / 1e6
    printf "%-34s %7.1f ms CPU in %d s = %5.2f%% of a core, %6.1f wakeups/s\n", name, ms, s, ms / (s * 10), w / s
    exit (ms / (s * 10) >= 1) }'
}

status=0
measure "character table, nothing blinks" || status=1
measure "closing question, cursor blinks" Escape Return || status=1
exit $status
