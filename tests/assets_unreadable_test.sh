#!/usr/bin/env bash
# The real program beside an assets folder that it cannot read: one that is a link to itself, and one inside
# a folder that the player cannot enter (played as another user than root, whom no mode keeps out). The game
# says which folder and why, and ends at once with status 1, never by a signal. Beside an assets folder where
# only the message box's font cannot be looked at (a link to itself), the game starts as usual, and ends with
# status 0 when it is asked to quit. Each copy of the program runs from a folder of its own, on SDL's dummy
# video and audio drivers.
#
# Usage: assets_unreadable_test.sh PATH/TO/quenderfall PATH/TO/assets
set -uo pipefail

GAME=${1:?the game program}
ASSETS=${2:?the assets folder}

source "$(dirname "${BASH_SOURCE[0]}")/real_program/common.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/quenderfall-assets-XXXXXX")
trap 'signal_game KILL; wait; chmod -R u+rwx "$work"; rm -rf "$work"' EXIT
chmod 755 "$work"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_DATA_HOME="$work/data"

failures=0
failed() {
    echo "FAILED: $what: $*"
    echo "--- the game's output ---"
    cat "$work/game.log"
    failures=$((failures + 1))
}

# A copy of the program, with its library, in a folder of its own: $work/$1/quenderfall.
place() {
    mkdir -p "$work/$1"
    cp "$GAME" "$(dirname "$GAME")/libquenderfall_game.so" "$work/$1/"
    chmod -R a+rX "$work/$1"
}

# Runs the copy in $1 as the user the rest of the arguments give (none: this one), and checks that it ends
# with status 1 and says that the assets folder cannot be read, for the reason $2.
ends_saying() {
    local folder=$1 why=$2
    shift 2
    "$@" "$work/$folder/quenderfall" >"$work/game.log" 2>&1 </dev/null
    local status=$?
    ((status == 1)) || failed "ended with status $status"
    grep -qF "quenderfall: the assets folder $work/$folder/assets cannot be read: $why" "$work/game.log" ||
        failed "did not say that the assets folder cannot be read ($why)"
}

what="the assets folder a link to itself"
place loop
ln -s assets "$work/loop/assets"
ends_saying loop "Too many levels of symbolic links"

what="the assets folder inside a folder that cannot be entered"
place locked
mkdir -p "$work/closed/assets"
ln -s "$work/closed/assets" "$work/locked/assets"
chmod 000 "$work/closed"
if ((EUID == 0)); then
    ends_saying locked "Permission denied" setpriv --reuid=65534 --regid=65534 --clear-groups
else
    ends_saying locked "Permission denied"
fi
chmod 755 "$work/closed"

what="the message box's font a link to itself"
place font
mkdir "$work/font/assets"
ln -s "$ASSETS"/* "$work/font/assets/"
rm "$work/font/assets/LobsterTwo-Bold.otf"
ln -s LobsterTwo-Bold.otf "$work/font/assets/LobsterTwo-Bold.otf"
start_game_process "$work/font/quenderfall" >"$work/game.log" 2>&1 </dev/null
if wait_for 60 grep -q "Creating the game application" "$work/game.log"; then
    quit_on_sigterm || failed "asked to quit: $quit_failure"
else
    signal_game TERM
    wait_for 10 game_ended
    failed "did not start (status ${game_status:-none: it still runs})"
fi

if ((failures)); then
    echo "$failures failed"
    exit 1
fi
echo "3 passed, 0 failed"
