#!/usr/bin/env bash
# CPU at the menu and in play, and peak memory, side by side with a peer: the real program as it chooses
# to draw, the real program drawing with OpenGL (SDL_RENDER_DRIVER=opengl) and Debian's starfighter, each
# in a window of the same size on a virtual X server of its own, all measured over the same seconds: first
# at their menus (the game's main menu, the peer's title menu), then in play, the game in Level 1 (the saw
# held, zombies walking in) and the peer in its first mission (fire held). Each process's user + system
# time over a span is printed as a share of one core (100 = one core busy), with the split by thread; peak
# memory is the most resident memory the process had (VmHWM). Frames a second over the same spans are
# counted by bench/preload/present_log.cpp, preloaded into all three (build target present_log). The windows
# stand at the top left of their screens, whole. Asserts nothing.
# Usage: bench/play_cpu.sh [BUILD_FOLDER] [SECONDS] [WIDTHxHEIGHT] [SHOTS_FOLDER] [DEPTH]
#   BUILD_FOLDER  holds quenderfall and its assets (default: build)
#   SECONDS       how long play is measured (default: 25, within the time all stay in play); the menus are
#                 measured for 10 s
#   WIDTHxHEIGHT  both windows' size (default: 1024x768, the game's own; the peer opens at 800x600 and is
#                 resized to it, and scales its picture to fit)
#   SHOTS_FOLDER  where a screenshot of each display is left at the end, to see both were in play ("" for
#                 none)
#   DEPTH         the virtual screens' colour depth in bits: 24 (default) or 16, as remote desktops often
#                 run
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/into_level_1.sh"
BUILD=$(cd "${1:-build}" && pwd)
SECONDS_MEASURED=${2:-25}
SIZE=${3:-1024x768}
SHOTS=${4:-}
DEPTH=${5:-24}
WIN_W=${SIZE%x*} WIN_H=${SIZE#*x}
PEER=${PEER:-/usr/games/starfighter}
for tool in Xvfb xdotool bc "$PEER"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool"; exit 1; }
done
PRELOAD=$BUILD/bench/libpresent_log.so
[[ -f $PRELOAD ]] || { echo "build the target present_log first"; exit 1; }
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

# A virtual X server of its own, large enough for the window, which picks a free display; its name goes to
# the variable named $1.
xserver() {
  local screen_w=$((WIN_W > 1180 ? WIN_W + 100 : 1280)) screen_h=$((WIN_H > 924 ? WIN_H + 100 : 1024))
  # Never reset: one that resets when its last client goes drops a client that connected meanwhile.
  Xvfb -displayfd 3 -screen 0 "${screen_w}x${screen_h}x${DEPTH}" -nolisten tcp -noreset 3>"$work/$1" 2>/dev/null &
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
xserver opengl_display
xserver peer_display
export SDL_AUDIODRIVER=dummy

# A copy of the game on display $2, its process id in $work/$1.pid, its window resized; extra environment
# in the arguments after.
start_game() {
  local name=$1 display=$2 window
  shift 2
  mkdir -p "$work/$name"
  env HOME="$work/$name" XDG_DATA_HOME="$work/$name/data" DISPLAY="$display" LD_PRELOAD="$PRELOAD" \
    QF_PRESENT_LOG="$work/$name.presents" "$@" "$BUILD/quenderfall" 2>"$work/$name.log" &
  echo $! >"$work/$name.pid"
  window=$(window_of "$display" '^Quenderfall$')
  DISPLAY=$display xdotool windowmove "$window" 0 0 windowsize "$window" "$WIN_W" "$WIN_H"
  echo "$window" >"$work/$name.window"
}
# Into Level 1 as a player goes; then the saw held. The hero lasts about 30 s there before the horde wins.
drive_game() {
  local game_display=$2 game_window
  game_window=$(cat "$work/$1.window")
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
  into_level_1
  DISPLAY=$game_display xdotool keydown space
}

# The peer, to its title menu past the intro; then into its first mission: a new game, started, its
# briefing skipped; fire held. That mission lasts about 30 s.
start_peer() {
  mkdir -p "$work/peer"
  HOME=$work/peer DISPLAY=$peer_display LD_PRELOAD=$PRELOAD QF_PRESENT_LOG=$work/peer.presents "$PEER" \
    >"$work/peer.log" 2>&1 &
  echo $! >"$work/peer.pid"
  local window
  window=$(window_of "$peer_display" .)
  DISPLAY=$peer_display xdotool windowmove "$window" 0 0 windowsize "$window" "$WIN_W" "$WIN_H"
  eval "$(DISPLAY=$peer_display xdotool getwindowgeometry --shell "$window")"
  DISPLAY=$peer_display xdotool mousemove $((X + 10)) $((Y + 10))  # keys go to the window under the pointer
  sleep 4
  press "$peer_display" Return
}
drive_peer() {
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

start_peer &
starting=$!
start_game game "$game_display"
start_game opengl "$opengl_display" SDL_RENDER_DRIVER=opengl
wait "$starting"
game=$(cat "$work/game.pid") opengl=$(cat "$work/opengl.pid") peer=$(cat "$work/peer.pid")
ticks=$(getconf CLK_TCK)
# Clock ticks per thread name, Mesa's software rasteriser threads (llvmpipe-0, -1, ...) taken together.
threads() {
  local task
  for task in /proc/"$1"/task/*; do
    echo "$(sed 's/-[0-9]*$/-*/' "$task/comm" | tr ' ' _) $(awk '{print $14 + $15}' "$task/stat")"
  done | awk '{sum[$1] += $2} END {for (name in sum) print name, sum[name]}' | sort
}
presents() { cat "$work/$1.presents" 2>/dev/null | wc -l; }
# Measures all three over $1 seconds; the figures go to $work/<name>.<label>.
measure() {
  local seconds=$1 label=$2 name
  for name in game opengl peer; do
    threads "$(cat "$work/$name.pid")" >"$work/$name.$label.0"
    cpu "$(cat "$work/$name.pid")" >"$work/$name.$label.c0"
    presents "$name" >"$work/$name.$label.f0"
  done
  sleep "$seconds"
  for name in game opengl peer; do
    cpu "$(cat "$work/$name.pid")" >"$work/$name.$label.c1"
    presents "$name" >"$work/$name.$label.f1"
    threads "$(cat "$work/$name.pid")" >"$work/$name.$label.1"
  done
  echo "$seconds" >"$work/$label.seconds"
}
# The share of a core one of them used over a measured span, and its threads that used at least 1 %.
report() {
  local name=$1 label=$2 seconds
  seconds=$(cat "$work/$label.seconds")
  printf '%s %% of a core, %s frames a second (threads: %s)' \
    "$(echo "scale=1; 100 * ($(cat "$work/$name.$label.c1") - $(cat "$work/$name.$label.c0")) / $ticks / $seconds" | bc)" \
    "$(echo "scale=1; ($(cat "$work/$name.$label.f1") - $(cat "$work/$name.$label.f0")) / $seconds" | bc)" \
    "$(join "$work/$name.$label.0" "$work/$name.$label.1" | awk -v t="$ticks" -v s="$seconds" '
        { c = 100 * ($3 - $2) / t / s; if (c >= 1) printf "%s %.1f\n", $1, c }' | sort -k2 -rn | tr '\n' ' ' |
        sed 's/ $//')"
}
peak() { echo "$(($(awk '/^VmHWM/ {print $2}' "/proc/$1/status") / 1024)) MiB"; }
shots() {
  [[ -n $SHOTS ]] && command -v import >/dev/null || return 0
  mkdir -p "$SHOTS"
  import -window root -display "$game_display" "$SHOTS/game-$1.png"
  import -window root -display "$opengl_display" "$SHOTS/opengl-$1.png"
  import -window root -display "$peer_display" "$SHOTS/peer-$1.png"
}

sleep 3
measure 10 menu
shots menu
drive_peer &
driving=($!)
drive_game game "$game_display" &
driving+=($!)
drive_game opengl "$opengl_display" &
driving+=($!)
wait "${driving[@]}"
sleep 1
measure "$SECONDS_MEASURED" play
shots play

echo "window ${WIN_W} x ${WIN_H} on ${DEPTH}-bit screens, side by side, $(cat "$work/menu.seconds") s at the menus and $SECONDS_MEASURED s in play"
echo "quenderfall, main menu: $(report game menu)"
echo "quenderfall on OpenGL, main menu: $(report opengl menu)"
echo "starfighter, title menu: $(report peer menu)"
echo "quenderfall, Level 1: $(report game play)"
echo "quenderfall on OpenGL, Level 1: $(report opengl play)"
echo "starfighter, first mission: $(report peer play)"
echo "peak memory: quenderfall $(peak "$game"), quenderfall on OpenGL $(peak "$opengl"), starfighter $(peak "$peer")"
for display in "$game_display" "$opengl_display"; do DISPLAY=$display xdotool keyup space; done
DISPLAY=$peer_display xdotool keyup Control_L
