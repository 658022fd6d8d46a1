#!/usr/bin/env bash
# The real program in a 1024 x 768 window under Xvfb: the time until its first frame is presented, peak
# memory, memory over 100 scene switches (main menu <-> level map, by mouse), the frame rate at the main
# menu and in Level 1, and CPU used in the foreground and the background.
# Usage: bench/window_bench.sh [BUILD_FOLDER]   (default: build). Prints figures; asserts nothing.
# Frames are timed by bench/preload/present_log.cpp, preloaded into the program (build target present_log).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/into_level_1.sh"
BUILD=$(cd "${1:-build}" && pwd)
PRELOAD=$BUILD/bench/libpresent_log.so
[[ -f $PRELOAD ]] || { echo "build the target present_log first"; exit 1; }
work=$(mktemp -d)
game="" xvfb=""
trap 'kill $game $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT

# Never reset: one that resets when its last client goes drops a client that connected meanwhile.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
while [[ ! -s $work/display ]]; do sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")" SDL_AUDIODRIVER=dummy HOME=$work XDG_DATA_HOME=$work/data
export QF_PRESENT_LOG=$work/presents

now() { date +%s.%N; }
rss() { awk '/^VmRSS/ {print $2}' "/proc/$game/status"; }
cpu() { awk '{print $14 + $15}' "/proc/$game/stat"; }  # user + system, in clock ticks
presents() { wc -l <"$QF_PRESENT_LOG"; }
# A click at a design point (1024 x 768, origin bottom left) of the window.
click() {
  xdotool mousemove --window "$window" "$1" $((768 - $2)) mousedown 1
  sleep 0.1
  xdotool mouseup 1
}
# Frames presented over $1 seconds: the rate, and the longest gap between two frames.
frame_rate() {
  local from to
  from=$(presents)
  sleep "$1"
  to=$(presents)
  sed -n "$((from + 1)),${to}p" "$QF_PRESENT_LOG" | awk -v s="$1" '
    NR > 1 { gap = $1 - last; if (gap > worst) worst = gap }
    { last = $1 }
    END { printf "%.1f frames a second, longest gap %.1f ms\n", NR / s, 1000 * worst }'
}
cpu_over() {
  local c0 c1 ticks
  ticks=$(getconf CLK_TCK)
  c0=$(cpu)
  sleep "$1"
  c1=$(cpu)
  echo "scale=1; 100 * ($c1 - $c0) / $ticks / $1" | bc
}

start=$(now)
LD_PRELOAD=$PRELOAD "$BUILD/quenderfall" 2>"$work/log" &
game=$!
while [[ ! -s $QF_PRESENT_LOG ]]; do sleep 0.005; done
echo "first frame presented after: $(echo "$(head -n1 "$QF_PRESENT_LOG") - $start" | bc) s"
window=""
while [[ -z $window ]]; do window=$(xdotool search --onlyvisible --name '^Quenderfall$' 2>/dev/null | head -1 || true); done
sleep 2
echo "memory at the main menu: $(($(rss) / 1024)) MiB"
echo "main menu: $(frame_rate 3)"

samples=()
for i in $(seq 50); do
  click 680 135  # play: to the level map
  sleep 0.25
  click 70 384   # back: to the main menu
  sleep 0.25
  if ((i % 10 == 0)); then samples+=("$(($(rss) / 1024))"); fi
done
echo "memory after each 20 scene switches (MiB): ${samples[*]}"
sleep 1
echo "CPU at the main menu, in the foreground: $(cpu_over 5) %"

into_level_1
xdotool mousemove --window "$window" 700 $((768 - 420)) keydown space
echo "Level 1, the saw held: $(frame_rate 10)"
echo "CPU in Level 1: $(cpu_over 5) %"
xdotool keyup space
echo "peak memory: $(($(awk '/^VmHWM/ {print $2}' "/proc/$game/status") / 1024)) MiB"

# Without a window manager nothing minimizes: the window is unmapped, as a minimized one is.
xdotool windowunmap --sync "$window"
sleep 1
echo "CPU in the background: $(cpu_over 5) %"
