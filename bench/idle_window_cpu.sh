#!/usr/bin/env bash
# The CPU that the editor uses in a window, measured on its own Xvfb server
# (no GPU: OpenGL there is Mesa's software rasterizer), at a whole-number
# scale of the window (SCALE, default 2: the Xvfb screen is made big enough
# for the window to open at that scale). Four cases:
#   - waiting in the character table: nothing blinks;
#   - editing the sample text: the cursor blinks;
#   - the information box: a line of blinking text;
#   - an arrow key held on the table: 25 presses a second.
# For each, the editor's user and system time over SECONDS (default 10) from
# /proc, as a share of one core, and how often its threads woke.
#
#   bench/idle_window_cpu.sh [SECONDS] [SCALE]
#
# Needs build/tulka, Xvfb and xdotool. Exits 1 when a waiting case reaches
# 0.5% of a core or the held key 3%. IDLE_SHOT=PREFIX also saves a screenshot
# of each case (PREFIX-CASE.xwd, X's own window dump; xwd is in x11-apps).
# SDL_RENDER_DRIVER=opengl measures SDL's renderer instead of the window's
# surface.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
scale=${2:-2}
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

# The window opens at the largest scale that fits 90% of the screen.
width=$(( (736 * scale * 10 + 8) / 9 + 1 ))
height=$(( (416 * scale * 10 + 8) / 9 + 1 ))
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 "${width}x${height}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 10 display <&"$display_fd" || { echo "idle_window_cpu: Xvfb did not start" >&2; exit 2; }
export DISPLAY=:$display

# Nanoseconds on a CPU, all threads (schedstat is finer than the clock ticks of stat).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{n += $1} END {printf "%.0f", n}'; }
wakeups() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^(non)?voluntary_ctxt_switches/ {n += $2} END {print n}'; }

# measure NAME LIMIT HOLD KEYS...: starts the editor on a new font, types the
# keys, lets it settle (the bell's audio device closes after 3 s of
# silence), then measures for SECONDS while holding the key HOLD ("-" for
# none) at 25 presses a second. Fails when the share reaches LIMIT percent.
measure() {
  local name=$1 limit=$2 hold=$3
  shift 3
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
  local size
  size=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}')
  [[ -n ${IDLE_SHOT:-} ]] && xwd -silent -root -out "$IDLE_SHOT-${name%%,*}.xwd"
  local cpu0 wake0 cpu1 wake1
  cpu0=$(cpu_ns "$tulka_pid")
  wake0=$(wakeups "$tulka_pid")
  if [[ $hold == - ]]; then
    sleep "$seconds"
  else
    xdotool key --delay 40 --repeat $((seconds * 25)) "$hold"
  fi
  cpu1=$(cpu_ns "$tulka_pid")
  wake1=$(wakeups "$tulka_pid")
  kill "$tulka_pid"
  wait "$tulka_pid" 2>/dev/null || true
  tulka_pid=""
  awk -v name="$name" -v size="$size" -v ns=$((cpu1 - cpu0)) -v s="$seconds" -v w=$((wake1 - wake0)) -v limit="$limit" 'BEGIN {
    ms = ns / 1e6
    printf "%-32s %9s %7.1f ms CPU in %d s = %5.2f%% of a core, %6.1f wakeups/s\n", name, size, ms, s, ms / (s * 10), w / s
    exit (ms / (s * 10) >= limit) }'
}

status=0
measure "table, nothing blinks" 0.5 - || status=1
measure "sample text, the cursor blinks" 0.5 - Tab || status=1
measure "information box, text blinks" 0.5 - ctrl+BackSpace || status=1
measure "table, an arrow key held" 3 Right || status=1
exit $status
