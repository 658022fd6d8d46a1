#!/usr/bin/env bash
# The real program where OpenGL is missing or its driver broken. On a virtual X server without OpenGL (as
# many remote desktops are), the game draws into the window's pixels, and its line of how it draws does not
# suggest OpenGL; SDL_RENDER_DRIVER=opengl or =opengles2 there, which cannot draw, gets the game's own
# drawing too, says so, and quits cleanly. With an OpenGL driver whose contexts never come, end the process
# or fail (a stand-in library of the test's own), on a deep-colour screen whose pixels SDL cannot give the
# game: the game ends at once with a non-zero status and says why, never a black window that no Ctrl+C
# ends; and a driver found broken is never loaded into the game, not even where SDL_RENDER_DRIVER asks for
# OpenGL. A driver that starts a helper process, which holds the question's pipe open, is no broken one:
# the game draws with OpenGL there, as soon as the answer has come. Where the window's pixels can be had,
# SDL_RENDER_DRIVER=opengl with a driver whose contexts fail gets the game's own drawing, as soon as SDL's
# OpenGL renderer cannot be made. Given a display that is not there (an X display or a Wayland one), the
# game ends at once with status 1 and names it. Exit 77 (skipped) when Xvfb or xdotool is missing, or Xvfb
# makes no screen of any of the kinds tried.
#
# Usage: opengl_faults_test.sh PATH/TO/quenderfall PATH/TO/quenderfall_player PATH/TO/broken_gl.so
set -uo pipefail

GAME=${1:?the game program}
PLAYER=${2:?the program that looks for the player}
BROKEN_GL=${3:?the stand-in for a broken OpenGL driver}
# How long the game waits for the answer to its question of which OpenGL the display gives, as its lines say.
LIMIT_MS=3000

source "$(dirname "${BASH_SOURCE[0]}")/real_program/common.sh"
require_x_tools

work=$(mktemp -d "${TMPDIR:-/tmp}/quenderfall-opengl-XXXXXX")
xvfb_pid=""
# The stand-in's helper processes, which it lists in $work/helpers: ended with the case that started them.
gone() { [[ $(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) != [^ZX] ]]; }
stop_helpers() {
    [[ -f $work/helpers ]] || return 0
    local pid
    while read -r pid; do kill -KILL "$pid" 2>/dev/null; done <"$work/helpers"
    for pid in $(cat "$work/helpers"); do
        wait_for 5 gone "$pid" || failed "the helper process $pid still runs"
    done
    rm -f "$work/helpers"
}
stop_game() { signal_game KILL && wait_for 10 game_ended; }
stop() {
    stop_game
    stop_helpers
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    xvfb_pid=""
}
trap 'stop; rm -rf "$work"' EXIT

failures=0 case_name=""
failed() {
    echo "FAILED ($case_name): $*"
    echo "--- the game's output ---"
    cat "$work/game.log"
    failures=$((failures + 1))
}

# Starts the game with a fresh save folder and the given environment.
start_game() {
    case_name=${*:-as the game chooses}
    echo "--- $case_name"
    start_game_process env "$@" XDG_DATA_HOME="$work/data-$RANDOM" SDL_AUDIODRIVER=dummy "$GAME" \
        >"$work/game.log" 2>&1 || failed "the game did not start"
}
line_said() { line=$(grep -m1 -E '^Drawing|^quenderfall: ' "$work/game.log") && [[ -n $line ]]; }
play_shows() {
    "$PLAYER" look "$window" | awk '$1 == "button" && ($2 - 680) ^ 2 + ($3 - 135) ^ 2 < 900 { f = 1 } END { exit !f }'
}

# The game draws its main menu and says $1 (a pattern) in its line of how it draws; SIGTERM then ends it
# with status 0. The stand-in driver is not in the game, unless $2 is "loaded": the question finds no harm
# in one whose contexts work or fail, and the game learns that they fail only by trying one.
draws_and_quits() {
    window=""
    window_or_end() { find_window || game_ended; }
    if ! wait_for 20 window_or_end || ! find_window; then
        if game_ended; then
            failed "the game ended with status $game_status before its window was seen"
        else
            failed "the game's window did not appear"
        fi
        return
    fi
    menu_or_end() { play_shows || game_ended; }
    wait_for 60 menu_or_end && play_shows || failed "the main menu's Play button did not show"
    line_said
    echo "the game says: $line"
    [[ $line == $1 ]] || failed "the line of how the game draws is not the one expected ($1)"
    [[ ${2:-} == loaded ]] || ! game_maps_have -F "$BROKEN_GL" ||
        failed "the broken driver is loaded in the game"
    quit_on_sigterm || failed "$quit_failure"
}

# The game ends by itself within $1 seconds, with a non-zero status, saying $2 (a pattern).
ends_saying() {
    local started=$SECONDS
    if ! wait_for "$1" game_ended; then
        failed "the game still runs after $1 s, where it cannot draw"
        signal_game TERM
        wait_for 2 game_ended || failed "the game does not end on SIGTERM either"
        stop_game
        return
    fi
    echo "the game ended with status $game_status after about $((SECONDS - started)) s: $(cat "$work/game.log")"
    ((game_status == 1)) || failed "the game ended with status $game_status, not 1"
    line_said
    [[ $line == "quenderfall: "$2 ]] || failed "the game did not say why it cannot draw ($2)"
}

# A display that is not there: a number that no X server of this machine has, and a Wayland display by a
# name of the test's own.
absent=1999
while [[ -e /tmp/.X11-unix/X$absent || -e /tmp/.X$absent-lock ]]; do absent=$((absent + 1)); done
start_game -u WAYLAND_DISPLAY DISPLAY=:$absent
ends_saying 10 "cannot open the display :$absent"
start_game -u DISPLAY WAYLAND_DISPLAY=quenderfall-absent XDG_RUNTIME_DIR="$work"
ends_saying 10 "cannot open the Wayland display quenderfall-absent"

tried=0
if start_display 24 -extension GLX; then
    tried=$((tried + 1))
    start_game
    draws_and_quits "Drawing into the window's pixels itself: the display gives no OpenGL."
    for driver in opengl opengles2; do
        start_game SDL_RENDER_DRIVER=$driver
        draws_and_quits "Drawing into the window's pixels itself: SDL_RENDER_DRIVER asks for $driver, which cannot draw in this window (*)."
    done
    stop
else
    echo "SKIPPED without OpenGL: Xvfb makes no such screen: $(tail -n 3 "$work/xvfb.log")"
fi

broken() { start_game STAND_IN_GL_CONTEXT=$1 SDL_OPENGL_LIBRARY="$BROKEN_GL" "${@:2}"; }
# When the process $1 started, in ms since the machine did, by the clock ticks of its line in /proc; "self"
# for the process asking, one started just now. False when there is no such process.
ticks=$(getconf CLK_TCK)
started_ms() {
    local stat fields
    read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
    read -ra fields <<<"${stat##*) }"
    echo $((fields[19] * 1000 / ticks))
}

if start_display 30; then
    tried=$((tried + 1))
    pixels="its pixels cannot be had (*)"
    # A driver that hangs costs the question's limit (3 s), then the game ends.
    broken hangs
    ends_saying 20 "nothing can draw in this window: $pixels, and the display's OpenGL gave no answer within 3 s."
    broken exits
    ends_saying 20 "nothing can draw in this window: $pixels, and the display's OpenGL driver ended the process that asked which it is (status 3)."
    # Contexts that fail are tried in the game, which then ends.
    broken fails
    ends_saying 20 "nothing can draw in this window: $pixels, nor can OpenGL draw in it (*)."
    broken hangs SDL_RENDER_DRIVER=opengl
    ends_saying 20 "nothing can draw in this window: $pixels, and the display's OpenGL gave no answer within 3 s."
    # A driver whose first context starts a helper process, which holds the question's pipe open for long
    # after the answer: the answer is whole at its new line, so the game draws with OpenGL, and says so as
    # soon as the answer has come, not at the question's limit. A game that waited for the limit could not
    # say its line sooner than the limit after its own start, however idle the machine; one that answers at
    # once says it after its start-up alone, a few tenths of a second on an idle machine. So the line must
    # come within the limit of the game's start, all of which is left to a busy machine. Both times are
    # those of a process's start, by its clock ticks in /proc: the game's, and that of one started once the
    # line is seen.
    broken helper STAND_IN_GL_HELPERS="$work/helpers"
    if game_started=$(started_ms "$game_pid") && game_running; then
        wait_for 20 line_said
        took=$(($(started_ms self) - game_started))
        echo "the line of how the game draws came $took ms after the game started"
        ((took < LIMIT_MS)) ||
            failed "the line of how the game draws came only $took ms after the game started"
    fi
    [[ -s $work/helpers ]] && ! gone "$(head -n1 "$work/helpers")" ||
        failed "the driver's helper process did not start, or did not outlast the answer"
    draws_and_quits "Drawing with OpenGL: the window's pixels cannot be had (*), and the display's OpenGL is *, which runs on the processor." loaded
    stop
else
    echo "SKIPPED at 30 bits: Xvfb makes no such screen: $(tail -n 3 "$work/xvfb.log")"
fi

# Where the window's pixels can be had, a broken driver that SDL_RENDER_DRIVER asks for gets the game's own
# drawing; so does one whose contexts fail, which the game learns only when SDL's OpenGL renderer cannot be
# made: it draws into the window's pixels at once, rather than end or make another of SDL's renderers.
if start_display 24; then
    tried=$((tried + 1))
    broken hangs SDL_RENDER_DRIVER=opengl
    draws_and_quits "Drawing into the window's pixels itself: SDL_RENDER_DRIVER asks for opengl, but the display's OpenGL gave no answer within 3 s."
    broken fails SDL_RENDER_DRIVER=opengl
    draws_and_quits "Drawing into the window's pixels itself: SDL_RENDER_DRIVER asks for opengl, which cannot draw in this window (*)." loaded
    stop
else
    echo "SKIPPED at 24 bits with OpenGL: Xvfb makes no such screen: $(tail -n 3 "$work/xvfb.log")"
fi

((tried > 0)) || { echo "SKIPPED: Xvfb makes no screen of any kind tried"; exit 77; }
((failures == 0)) || exit 1
echo "PASSED"
