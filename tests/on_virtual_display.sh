#!/usr/bin/env bash
# Runs a command with a virtual X server of its own, whose display it names in QF_OPENGL_DISPLAY: there the
# desktop renderer's tests compare the game's drawing with SDL's OpenGL renderer (Mesa's, on the
# processor). Exit 77 (skipped) when Xvfb is missing.
# Usage: on_virtual_display.sh COMMAND [ARGUMENTS...]
set -uo pipefail
if ! command -v Xvfb >/dev/null; then
    echo "SKIPPED: Xvfb is not installed"
    exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/quenderfall-display-XXXXXX")
# -noreset: an X server resets itself when its last client goes, and drops a client that connected while
# the last one was going, before its connection was set up; the tests open and close the display one
# after another, so on a busy machine the next test's SDL_Init would now and then find no X server.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 200); do
    [[ -s $work/display ]] && break
    sleep 0.05
done
[[ -s $work/display ]] || { echo "FAILED: the virtual X server did not start"; exit 1; }
QF_OPENGL_DISPLAY=":$(head -n1 "$work/display")" "$@"
