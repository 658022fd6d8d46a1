#!/usr/bin/env bash
# CPU in play, side by side with a peer: the real program in Level 1 (the saw held, zombies walking in) and
# Debian's starfighter in its first mission (fire held), each in a window of the same size on a virtual X
# server of its own, both measured over the same seconds. Each process's user + system time over that span
# is printed as a share of one core (100 = one core busy). Asserts nothing.
# Usage: bench/play_cpu.sh [BUILD_FOLDER] [SECONDS] [WIDTHxHEIGHT] [SHOTS_FOLDER]
#   BUILD_FOLDER  holds quenderfall and its assets (default: build)
#   SECONDS       how long both are measured (default: 25, within the time both stay in play)
#   WIDTHxHEIGHT  both windows' size (default: 1024x768, the game's own; the peer opens at 800x600 and is
#                 resized to it, and scales its picture to fit)
#   SHOTS_FOLDER  where a screenshot of each display is left at the end, to see both were in play
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/into_level_1.sh"
BUILD=$(cd "${1:-build}" && pwd)
SECONDS_MEASURED=${2:-25}
SIZE=${3:-1024x768}
SHOTS=${4:-}
WIN_W=${SIZE%x*} WIN_H=${SIZE#*x}
PEER=${PEER:-/usr/games/starfighter}
for tool in Xvfb xdotool bc "$PEER"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool"; exit 1; }
done
work=$(mktemp -d)
pids=()
# The programs first (their ids are in $work/*.pid from their start on), then the X servers. The peer may
# take no notice of SIGTERM, nor of its X server going away, and would go on using a core: it is killed.
cleanup() {
  local p
  for p in $(cat "$work"/*.pid 2>/dev/null); do kill -KILL "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A virtual X server of its own, which picks a free display; its name goes to the variable named $1.
xserver() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/$1" 2>/dev/null &
  pids+=($!)
  while [[ ! -s $work/$1 ]]; do sleep 0.05; done
  printf -v "$1" ':%s' "$(head -n1 "$work/$1")"
}
# Waits for a window whose name matches $2 on display $1 and prints its id.
window_of() {
  local id=""
  for _ in $(seq 200); do
    id=$(DISPLAY=$1 xdotool search --onlyvisible --name "$2" 2>/dev/null | head -1 || true)
    [[ -n $id ]] && break
    sleep 0.1
  done
  [[ -n $id ]] || { echo "no window '$2' on $1" >&2; exit 1; }
  echo "$id"
}
# Key presses held long enough for a program that polls its keyboard each frame.
press() {
  DISPLAY=$1 xdotool keydown "$2"
  sleep 0.2
  DISPLAY=$1 xdotool keyup "$2"
}
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }  # user + system of all threads, in clock ticks

xserver game_display
xserver peer_display
export SDL_AUDIODRIVER=dummy

# The game, into Level 1 as a player goes; then the saw held. The hero lasts about 30 s there before the
# horde wins.
drive_game() {
  HOME=$work XDG_DATA_HOME=$work/data DISPLAY=$game_display "$BUILD/quenderfall" 2>"$work/game.log" &
  echo $! >"$work/game.pid"
  game_window=$(window_of "$game_display" '^Quenderfall$')
  DISPLAY=$game_display xdotool windowsize "$game_window" "$WIN_W" "$WIN_H"
  sleep 2
  into_level_1
  DISPLAY=$game_display xdotool keydown space
}
# A design point (1024 x 768, origin bottom left) in the window, which keeps the picture's shape.
click() {
  local scale x y
  scale=$(echo "s = $WIN_W / 1024; t = $WIN_H / 768; if (t < s) s = t; s" | bc -l)
  x=$(echo "($WIN_W - 1024 * $scale) / 2 + $1 * $scale" | bc -l)
  y=$(echo "($WIN_H - 768 * $scale) / 2 + (768 - $2) * $scale" | bc -l)
  DISPLAY=$game_display xdotool mousemove --window "$game_window" "${x%.*}" "${y%.*}" mousedown 1
  sleep 0.1
  DISPLAY=$game_display xdotool mouseup 1
}

# The peer, into its first mission: past the intro, a new game, started, its briefing skipped; fire held.
# That mission lasts about 30 s.
drive_peer() {
  mkdir -p "$work/peer"
  HOME=$work/peer DISPLAY=$peer_display "$PEER" >"$work/peer.log" 2>&1 &
  echo $! >"$work/peer.pid"
  local window
  window=$(window_of "$peer_display" .)
  DISPLAY=$peer_display xdotool windowsize "$window" "$WIN_W" "$WIN_H"
  eval "$(DISPLAY=$peer_display xdotool getwindowgeometry --shell "$window")"
  DISPLAY=$peer_display xdotool mousemove $((X + 10)) $((Y + 10))  # keys go to the window under the pointer
  sleep 4
  press "$peer_display" Return
  sleep 2
  press "$peer_display" Control_L
  sleep 2
  press "$peer_display" Control_L
  sleep 4
  press "$peer_display" Escape
  sleep 4
  press "$peer_display" Control_L
  sleep 1
  DISPLAY=$peer_display xdotool keydown Control_L
}

# Both reach play at about the same time, some 18 s after the peer starts.
drive_peer &
driving=$!
sleep 8
drive_game
wait "$driving"
game=$(cat "$work/game.pid") peer=$(cat "$work/peer.pid")
sleep 1
ticks=$(getconf CLK_TCK)
# Clock ticks per thread name, Mesa's software rasteriser threads (llvmpipe-0, -1, ...) taken together.
threads() {
  local task
  for task in /proc/"$1"/task/*; do
    echo "$(sed 's/-[0-9]*$/-*/' "$task/comm" | tr ' ' _) $(awk '{print $14 + $15}' "$task/stat")"
  done | awk '{sum[$1] += $2} END {for (name in sum) print name, sum[name]}' | sort
}
threads "$game" >"$work/game.0"
threads "$peer" >"$work/peer.0"
g0=$(cpu "$game") p0=$(cpu "$peer")
sleep "$SECONDS_MEASURED"
g1=$(cpu "$game") p1=$(cpu "$peer")
threads "$game" >"$work/game.1"
threads "$peer" >"$work/peer.1"
share() { echo "scale=1; 100 * ($2 - $1) / $ticks / $SECONDS_MEASURED" | bc; }
# The threads that used at least 1 % of a core, busiest first.
split() {
  join "$work/$1.0" "$work/$1.1" | awk -v t="$ticks" -v s="$SECONDS_MEASURED" '
    { c = 100 * ($3 - $2) / t / s; if (c >= 1) printf "%s %.1f\n", $1, c }' | sort -k2 -rn | tr '\n' ' '
}
echo "window ${WIN_W} x ${WIN_H}, ${SECONDS_MEASURED} s side by side"
echo "quenderfall, Level 1: $(share "$g0" "$g1") % of a core (threads: $(split game))"
echo "starfighter, first mission: $(share "$p0" "$p1") % of a core (threads: $(split peer))"
if [[ -n $SHOTS ]] && command -v import >/dev/null; then
  mkdir -p "$SHOTS"
  import -window root -display "$game_display" "$SHOTS/game.png"
  import -window root -display "$peer_display" "$SHOTS/peer.png"
fi
DISPLAY=$game_display xdotool keyup space
DISPLAY=$peer_display xdotool keyup Control_L
