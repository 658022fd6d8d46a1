#!/usr/bin/env bash
# The real program in a 1024 x 768 window under Xvfb: time until its window shows, peak memory, memory
# over 100 scene switches (main menu <-> level map, by mouse), and CPU used in the background.
# Usage: bench/window_bench.sh [BUILD_FOLDER]   (default: build). Prints figures; asserts nothing.
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'kill $game $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display SDL_AUDIODRIVER=dummy HOME=$work XDG_DATA_HOME=$work/data
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done

now() { date +%s.%N; }
rss() { awk '/^VmRSS/ {print $2}' "/proc/$game/status"; }
cpu() { awk '{print $14 + $15}' "/proc/$game/stat"; }  # user + system, in clock ticks
# A click at a design point (1024 x 768, origin bottom left) of the window.
click() { xdotool mousemove --window "$window" "$1" $((768 - $2)) click 1; }

start=$(now)
"$BUILD/quenderfall" 2>"$work/log" &
game=$!
window=""
while [[ -z $window ]]; do window=$(xdotool search --onlyvisible --name Quenderfall 2>/dev/null | head -1 || true); done
# The window is shown once the host has made its renderer and the game its first scene; the first frame
# is drawn at the next tick.
echo "window shown after: $(echo "$(now) - $start" | bc) s"
sleep 2
echo "memory at the main menu: $(($(rss) / 1024)) MiB"

samples=()
for i in $(seq 50); do
  click 680 135  # play: to the level map
  sleep 0.25
  click 70 384   # back: to the main menu
  sleep 0.25
  if ((i % 10 == 0)); then samples+=("$(($(rss) / 1024))"); fi
done
echo "memory after each 20 scene switches (MiB): ${samples[*]}"
echo "peak memory: $(($(awk '/^VmHWM/ {print $2}' "/proc/$game/status") / 1024)) MiB"

ticks=$(getconf CLK_TCK)
c0=$(cpu)
sleep 5
c1=$(cpu)
echo "CPU at the main menu, in the foreground: $(echo "scale=1; 100 * ($c1 - $c0) / $ticks / 5" | bc) %"
# Without a window manager nothing minimizes: the window is unmapped, as a minimized one is.
xdotool windowunmap --sync "$window"
sleep 1
c0=$(cpu)
sleep 5
c1=$(cpu)
echo "CPU in the background: $(echo "scale=1; 100 * ($c1 - $c0) / $ticks / 5" | bc) %"
