#!/usr/bin/env bash
# The real program on virtual screens whose pixels SDL cannot give the game's own drawing. On a 30-bit (deep
# colour) screen the game draws with OpenGL instead, says so in its line of how it draws, and shows its main
# menu in the one window it first showed. On an 8-bit screen, where OpenGL cannot draw either, it ends at
# once with a non-zero status and says why, rather than keeping a black window open. Exit 77 (skipped) when
# Xvfb or xdotool is missing, or when Xvfb makes neither kind of screen.
#
# Usage: screen_depths_test.sh PATH/TO/quenderfall PATH/TO/quenderfall_player
set -uo pipefail

GAME=${1:?the game program}
PLAYER=${2:?the program that looks for the player}

source "$(dirname "${BASH_SOURCE[0]}")/real_program/common.sh"
require_x_tools

work=$(mktemp -d "${TMPDIR:-/tmp}/quenderfall-depths-XXXXXX")
xvfb_pid=""
stop() {
    signal_game TERM
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    xvfb_pid=""
}
trap 'stop; rm -rf "$work"' EXIT

failures=0
failed() {
    echo "FAILED at $depth bits: $*"
    echo "--- the game's output ---"
    cat "$work/game.log"
    failures=$((failures + 1))
}


# A virtual screen of $1 bits a pixel; false when Xvfb makes none.
screen() {
    if ! start_display "$1"; then
        echo "SKIPPED at $1 bits: Xvfb makes no such screen: $(tail -n 3 "$work/xvfb.log")"
        stop
        return 1
    fi
}
start_game() {
    start_game_process env XDG_DATA_HOME="$work/data-$depth" SDL_AUDIODRIVER=dummy "$GAME" >"$work/game.log" 2>&1 ||
        failed "the game did not start"
}
tried=0

depth=30
if screen $depth; then
    tried=$((tried + 1))
    start_game
    window=""
    if ! wait_for 20 find_window; then
        failed "the game's window did not appear"
    else
        echo "window $window, display $DISPLAY"
        said() { line=$(grep -m1 '^Drawing' "$work/game.log") && [[ -n $line ]]; }
        wait_for 10 said
        echo "the game says: $line"
        [[ $line == "Drawing with OpenGL: the window's pixels cannot be had ("*")"* ]] ||
            failed "the line of how the game draws does not say that it draws with OpenGL for want of the window's pixels"
        # The main menu's Play button (design point 680 135) in sight.
        play_shows() {
            "$PLAYER" look "$window" | awk '$1 == "button" && ($2 - 680) ^ 2 + ($3 - 135) ^ 2 < 900 { f = 1 } END { exit !f }'
        }
        wait_for 60 play_shows || failed "the main menu's Play button did not show"
        windows=$(xdotool search --name '^Quenderfall$' 2>/dev/null | tr '\n' ' ')
        [[ $windows == "$window " ]] || failed "the window first shown is not the game's only window: $windows"
    fi
    game_running || failed "the game stopped"
    stop
fi

depth=8
if screen $depth; then
    tried=$((tried + 1))
    start_game
    # Ended soon, not a black window left open for good.
    if ! wait_for 20 game_ended; then
        failed "the game still runs after 20 s, where nothing can draw in its window"
    else
        echo "the game ended with status $game_status: $(cat "$work/game.log")"
        ((game_status != 0)) || failed "the game ended with status 0"
        grep -q '^quenderfall: nothing can draw in this window: ' "$work/game.log" ||
            failed "the game did not say that nothing can draw in its window"
    fi
    stop
fi

((tried > 0)) || { echo "SKIPPED: Xvfb makes neither a 30-bit nor an 8-bit screen"; exit 77; }
((failures == 0)) || exit 1
echo "PASSED"
