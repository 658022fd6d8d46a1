#!/usr/bin/env bash
# The real program, a mouse button held on a main menu button when a message opens over the menu: the
# desktop build runs under a virtual X server with a fresh save folder and is driven by real mouse and key
# events. The player presses the button and keeps it down; a backup is moved into the save's place, and the
# save tells of it in a message over the menu; the player moves the mouse about, still holding the button,
# and lets it go on the button under the message. The press was taken from the menu when the message came:
# the button must not act, neither then nor once Enter has closed the message. Both buttons that act on
# release are tried: the music button (the music stays on, in the save too) and Play (the main menu stays,
# no level map opens). Once the message is closed, a new click on the music button turns the music off, and
# the save says so. Exit 77 (skipped) when Xvfb or xdotool is missing.
#
# Usage: real_program_press_test.sh PATH/TO/quenderfall PATH/TO/quenderfall_read_save
#        PATH/TO/quenderfall_player PATH/TO/other_program
set -uo pipefail

GAME=${1:?the game program}
READ_SAVE=${2:?the save reader}
PLAYER=${3:?the program that looks for the player}
OTHER_PROGRAM=${4:?the program that makes the backup}
SOUND_KEY=SoundOn

source "$(dirname "${BASH_SOURCE[0]}")/real_program/common.sh"
require_x_tools

work=$(mktemp -d -t quenderfall-press-XXXXXX)
xvfb_pid="" game_pid=""
cleanup() {
    [[ -n $game_pid ]] && kill -KILL "$game_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*"
    if [[ -f $work/Xvfb_screen0 ]]; then
        local shot="${TMPDIR:-/tmp}/quenderfall-press-failure.xwd"
        screenshot "$shot" && echo "the screen at the failure: $shot"
    fi
    echo "--- the game's output ---"
    cat "$work/game.log"
    exit 1
}

start_display 24 -fbdir "$work" || fail "the virtual X server did not start: $(cat "$work/xvfb.log")"

save="$work/data/quenderfall"
saved() { "$READ_SAVE" "$save" "$1" 2>/dev/null; }
alive() { kill -0 "$game_pid" 2>/dev/null || fail "the game stopped"; }
# A $1 ("button", "blue" or "message") in sight within 30 units of design point ($2, $3); a message anywhere
# when no point is given.
sees() {
    "$PLAYER" look "$window" 2>/dev/null | awk -v kind="$1" -v x="${2:-}" -v y="${3:-}" \
        '$1 == kind && (x == "" || ($2 - x) ^ 2 + ($3 - y) ^ 2 < 900) { found = 1 } END { exit !found }'
}
shows_not() { ! sees "$@"; }
# The game lays out in a 1024 x 768 design space with its origin at the bottom left.
move_to() {
    xdotool mousemove --window "$window" $(($1 * WIDTH / 1024)) $((HEIGHT - $2 * HEIGHT / 768))
}

XDG_DATA_HOME="$work/data" SDL_AUDIODRIVER=dummy "$GAME" >"$work/game.log" 2>&1 &
game_pid=$!
window=""
wait_for 20 find_window || fail "the game's window did not appear"
eval "$(xdotool getwindowgeometry --shell "$window")" # sets WIDTH and HEIGHT
wait_for 60 sees button 680 135 || fail "the main menu's Play button did not show"
wait_for 10 sees blue 940 705 || fail "the main menu's music button does not show the music on"
music_saved() { [[ $(saved "$SOUND_KEY") == "$1" ]]; }
wait_for 10 music_saved 1 || fail "a fresh save should hold the music on, not '$(saved "$SOUND_KEY")'"

# The level map shows its Quests button there; the main menu has none.
level_map_shows() { sees button 762 695; }
kept=0
for pressed in "music 940 705" "Play 680 135"; do
    read -r name x y <<<"$pressed"
    # A backup of another time that the game will keep beside its save; each with coins of its own, as a
    # file that holds the same as one kept already is taken for that one.
    rm -f "$work/backup.db"
    "$OTHER_PROGRAM" "$work/backup.db" "CREATE TABLE entries(key TEXT PRIMARY KEY, value); INSERT INTO \
        entries VALUES ('SoundOn', 1), ('cm.idc.cinvnre', $((777 + kept)))" || fail "the backup could not be made"
    alive
    move_to "$x" "$y"
    xdotool mousedown 1
    # The store looks at its save once a second: the message comes within about that.
    mv "$work/backup.db" "$save/progress.db"
    wait_for 30 sees message || fail "no message showed with the $name button held"
    ((++kept))
    kept_line() { grep -q "kept as progress.db.replaced-$kept" "$work/game.log"; }
    wait_for 10 kept_line || fail "the game's log does not tell of the backup kept beside"
    # The button held on, moved off it and back, then let go on it: a click, had no message come.
    move_to $((x - 60)) $((y - 40))
    sleep 0.2
    move_to "$x" "$y"
    sleep 0.2
    xdotool mouseup 1
    sleep 1
    alive
    sees message || fail "the message went when the $name button was let go"
    screenshot "$work/under-the-message-$name.xwd"
    music_saved 1 || fail "the $name button acted under the message: the save holds $SOUND_KEY '$(saved "$SOUND_KEY")'"
    xdotool key Return
    wait_for 10 shows_not message || fail "Enter did not close the message"
    # Whatever the button would have done shows within a second or two once the message is closed.
    sleep 2
    alive
    sees blue 940 705 || fail "the music button no longer shows the music on, after a press that the message came over"
    ! level_map_shows || fail "the level map opened, after a press on Play that the message came over"
    sees button 680 135 || fail "the main menu's Play button no longer shows"
    music_saved 1 || fail "the save holds $SOUND_KEY '$(saved "$SOUND_KEY")' after the $name button was let go under the message"
    echo "the $name button, held when the message came and let go under it, did nothing"
done

# A press begun after the message closed is the player's: the music goes off, in the save too.
move_to 940 705
xdotool mousedown 1
sleep 0.1
xdotool mouseup 1
wait_for 10 shows_not blue 940 705 || fail "a click on the music button after the message did not answer"
wait_for 10 music_saved 0 || fail "the music off was not saved: $SOUND_KEY is '$(saved "$SOUND_KEY")'"
echo "a click after the message turned the music off"
quit_on_sigterm || fail "$quit_failure"
echo "PASSED"
