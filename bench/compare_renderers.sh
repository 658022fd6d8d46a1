#!/usr/bin/env bash
# What SDL's OpenGL renderer and the game's own drawing (SDL_RENDER_DRIVER=software) draw, screen by
# screen: bench/shots/frame_shots saves every screen with each (the same steps, touches and random draws),
# and each pair is compared with ImageMagick at 1 % fuzz. Prints, per screen, the pixels that differ and the
# box they lie in; leaves both pictures and a picture of the differences in the output folder. Asserts
# nothing.
# Usage: bench/compare_renderers.sh [BUILD_FOLDER] [OUTPUT_FOLDER] [WIDTHxHEIGHT]
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
OUT=${2:-$(mktemp -d)}
SIZE=${3:-1024x768}
SHOTS=$BUILD/bench/frame_shots
[[ -x $SHOTS ]] || { echo "build the target frame_shots first"; exit 1; }
for tool in Xvfb compare convert; do command -v "$tool" >/dev/null || { echo "missing: $tool"; exit 1; }; done
mkdir -p "$OUT/opengl" "$OUT/software" "$OUT/diff"
work=$(mktemp -d)
xvfb=""
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
# Never reset: one that resets when its last client goes drops a client that connected meanwhile.
Xvfb -displayfd 3 -screen 0 2048x2048x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
while [[ ! -s $work/display ]]; do sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")" SDL_AUDIODRIVER=dummy HOME=$work
for driver in opengl software; do
  SDL_RENDER_DRIVER=$driver "$SHOTS" "$OUT/$driver" "$SIZE" 2>"$work/$driver.log" || { cat "$work/$driver.log"; exit 1; }
done
printf '%-28s %9s  %s\n' screen differing "where (box of the differing pixels)"
total=0
for shot in "$OUT"/opengl/*.png; do
  name=$(basename "$shot" .png)
  other=$OUT/software/$name.png
  count=$(compare -metric AE -fuzz 1% "$shot" "$other" "$OUT/diff/$name.png" 2>&1 >/dev/null || true)
  count=${count%% *}
  where=-
  if [[ $count != 0 ]]; then
    # The differing pixels are drawn red on a paler copy; their bounding box.
    where=$(convert "$shot" "$other" -fuzz 1% -compose difference -composite -threshold 0 -format '%@' info: 2>/dev/null || echo ?)
  fi
  printf '%-28s %9s  %s\n' "$name" "$count" "$where"
  total=$((total + ${count%.*}))
done
echo "total differing pixels: $total; pictures in $OUT"
