#!/usr/bin/env bash
# The real program, a press held on the main menu when a message opens over it or when the window goes out
# of sight: the desktop build runs under a virtual X server with a fresh save folder and is driven by real
# mouse and key events. Each case is a row of the table below and starts with the music on; after each, one
# click on the music button turns the music off, once, in the save too (the first click after a press cut
# off is a click), and another turns it back on.
#   - A mouse button held on the music button or on Play as a backup is moved into the save's place, and the
#     save tells of it in a message over the menu; the mouse moved about, still held, and let go on the
#     button under the message. The press was taken from the menu when the message came: the button does
#     nothing, neither then nor once Enter has closed the message (the music stays on, and no level map
#     opens).
#   - Return or keypad Enter held down as the backup is moved in, and for 3 s after the message opens: the
#     key's own repeats do not close it; let go, a click on the music button does nothing, the message still
#     open; then a fresh Enter, or a click on OK, closes it. The same with the key still held as the window
#     loses the focus and gets it back under the message: the focus taken to the root window and given back,
#     the window unmapped and mapped again (no window manager runs), or minimised and activated (under one).
#     The X server goes on repeating the key, and its first report once the focus has gone is no press.
#   - A mouse button held on the music button while the window is unmapped (no window manager runs) or,
#     under a window manager, minimised, and let go while it is out of sight: nothing acts, and once the
#     window is shown again the first click on the music button turns the music off.
# Exit 77 (skipped) when Xvfb or xdotool is missing; the cases out of sight or with the focus away are
# skipped without xwininfo, and the minimised ones without openbox or xprop.
#
# Usage: real_program_press_test.sh PATH/TO/quenderfall PATH/TO/quenderfall_read_save
#        PATH/TO/quenderfall_player PATH/TO/other_program
set -uo pipefail

GAME=${1:?the game program}
READ_SAVE=${2:?the save reader}
PLAYER=${3:?the program that looks for the player}
OTHER_PROGRAM=${4:?the program that makes the backup}
SOUND_KEY=SoundOn
# The music button and Play, in the game's 1024 x 768 design space with its origin at the bottom left.
MUSIC=(940 705) PLAY=(680 135)

source "$(dirname "${BASH_SOURCE[0]}")/real_program/common.sh"
require_x_tools

work=$(mktemp -d -t quenderfall-press-XXXXXX)
xvfb_pid="" manager_pid="" case_name="start"
cleanup() {
    signal_game KILL
    [[ -n $manager_pid ]] && kill "$manager_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAILED ($case_name): $*"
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
alive() { game_running || fail "the game stopped"; }
# The player's look at the window: "button", "blue" or "message" lines with their design points.
look() { "$PLAYER" look "$window" 2>/dev/null; }
# A $1 ("button", "blue" or "message") in sight within 30 units of design point ($2, $3); a message anywhere
# when no point is given.
sees() {
    look | awk -v kind="$1" -v x="${2:-}" -v y="${3:-}" \
        '$1 == kind && (x == "" || ($2 - x) ^ 2 + ($3 - y) ^ 2 < 900) { found = 1 } END { exit !found }'
}
shows_not() { ! sees "$@"; }
move_to() {
    xdotool mousemove --window "$window" $(($1 * WIDTH / 1024)) $((HEIGHT - $2 * HEIGHT / 768))
}
click_at() {
    move_to "$1" "$2"
    xdotool mousedown 1
    sleep 0.1
    xdotool mouseup 1
}
music_saved() { [[ $(saved "$SOUND_KEY") == "$1" ]]; }
# The music button is blue while the music is on.
music_shows() { if (($1)); then sees blue "${MUSIC[@]}"; else shows_not blue "${MUSIC[@]}"; fi; }
music_is() { music_saved "$1" && music_shows "$1"; }
# The level map shows its Quests button there; the main menu has none.
level_map_shows() { sees button 762 695; }
# The X server's word on whether the game's window is on the screen: IsViewable, IsUnMapped or IsUnviewable.
map_state() { xwininfo -id "$window" 2>/dev/null | awk '/Map State:/ { print $3 }'; }
in_sight() { [[ $(map_state) == IsViewable ]]; }
out_of_sight() { [[ $(map_state) == IsUnMapped || $(map_state) == IsUnviewable ]]; }

start_game_process env XDG_DATA_HOME="$work/data" SDL_AUDIODRIVER=dummy "$GAME" >"$work/game.log" 2>&1 ||
    fail "the game did not start"
window=""
wait_for 20 find_window || fail "the game's window did not appear"
eval "$(xdotool getwindowgeometry --shell "$window")" # sets WIDTH and HEIGHT
wait_for 60 sees button "${PLAY[@]}" || fail "the main menu's Play button did not show"
wait_for 10 music_is 1 || fail "a fresh save should hold the music on, not '$(saved "$SOUND_KEY")'"

kept=0
# A message over the menu: a backup of another time moved into the save's place, which the game keeps
# beside its save and tells of; each with coins of its own, as a file that holds the same as one kept
# already is taken for that one. The store looks at its save once a second: the message comes within that.
move_backup_in() {
    rm -f "$work/backup.db"
    "$OTHER_PROGRAM" "$work/backup.db" "CREATE TABLE entries(key TEXT PRIMARY KEY, value); INSERT INTO \
        entries VALUES ('SoundOn', 1), ('cm.idc.cinvnre', $((777 + kept)))" || fail "the backup could not be made"
    mv "$work/backup.db" "$save/progress.db"
    wait_for 30 sees message || fail "no message showed"
    ((++kept))
    kept_line() { grep -q "kept as progress.db.replaced-$kept" "$work/game.log"; }
    wait_for 10 kept_line || fail "the game's log does not tell of the backup kept beside"
}

# How the message is closed: Enter pressed anew, or a click on its OK button.
close_message() {
    if [[ $1 == Return ]]; then
        xdotool key Return
    else
        local ok_x ok_y
        read -r _ ok_x ok_y < <(look | grep -m1 '^message ')
        [[ -n $ok_x ]] || fail "the message's OK button is not in sight"
        click_at "$ok_x" "$ok_y"
    fi
    wait_for 10 shows_not message || fail "$1 did not close the message"
}

# A mouse button held on button $1 at ($2, $3) as the message opens, moved off and back, let go under it.
mouse_under_message() {
    local name=$1 x=$2 y=$3
    move_to "$x" "$y"
    xdotool mousedown 1
    move_backup_in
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
    music_saved 1 || fail "the $name button acted under the message: $SOUND_KEY is '$(saved "$SOUND_KEY")'"
    close_message Return
}

# Key $1 held down as the message opens and for 3 s more, let go, and a click on the music button under the
# message; then the message closed by $2. Given $3 and $4, the window goes by $3 once the message is open and
# comes back by $4, the key held all along, before the 3 s.
key_under_message() {
    local key=$1 close=$2 away=${3:-} back=${4:-}
    xdotool keydown "$key"
    move_backup_in
    if [[ -n $away ]]; then
        "$away"
        "$back"
        # The window is drawn again once it is back.
        wait_for 10 sees message || fail "no message in sight once the window came back, $key held on"
    fi
    local until=$(($(now_ms) + 3000))
    while (($(now_ms) < until)); do
        sees message || {
            xdotool keyup "$key"
            fail "the message closed while $key was held down from before it opened"
        }
    done
    xdotool keyup "$key"
    click_at "${MUSIC[@]}"
    sleep 1
    alive
    sees message || fail "the message closed at a click on the music button, after $key held from before it"
    music_saved 1 || fail "a click under the message reached the music button: $SOUND_KEY is '$(saved "$SOUND_KEY")'"
    close_message "$close"
}

# Ways for the window to go and come back. The keyboard focus taken to the root window and given back, where
# no window manager runs (one would give it back at once); keys then go to the window under the pointer.
root=$(xwininfo -root 2>/dev/null | awk '/Window id:/ { print $4 }')
has_focus() { [[ $(xdotool getwindowfocus 2>/dev/null) == $(($1)) ]]; }
focus_to_root() {
    xdotool windowfocus "$root"
    wait_for 10 has_focus "$root" || fail "the focus did not go to the root window"
}
focus_to_window() {
    xdotool windowfocus "$window"
    wait_for 10 has_focus "$window" || fail "the focus did not come back to the window"
}
# The window out of sight by xdotool's $1 and in sight again, with the focus, by its $2: unmapped and mapped
# again where no window manager runs (the game then takes the focus itself), or minimised and activated.
leave_sight() {
    xdotool "$1" "$window"
    wait_for 10 out_of_sight || fail "the window did not go out of sight: $(map_state)"
}
come_into_sight() {
    xdotool "$1" "$window"
    wait_for 10 in_sight || fail "the window did not come back: $(map_state)"
    wait_for 10 has_focus "$window" || fail "the window shown again did not get the focus"
}
unmap_window() { leave_sight windowunmap; }
map_window() { come_into_sight windowmap; }
minimise_window() { leave_sight windowminimize; }
activate_window() { come_into_sight windowactivate; }

# A mouse button held on the music button while the window goes out of sight by $1 and comes back by $2,
# let go while it is away.
mouse_out_of_sight() {
    local hide=$1 show=$2
    move_to "${MUSIC[@]}"
    xdotool mousedown 1
    xdotool "$hide" "$window"
    wait_for 10 out_of_sight || fail "the window did not go out of sight: $(map_state)"
    xdotool mouseup 1
    xdotool "$show" "$window"
    wait_for 10 in_sight || fail "the window did not come back: $(map_state)"
    wait_for 10 music_shows 1 || fail "the window shown again does not show the music on"
    music_saved 1 || fail "the button held as the window went acted: $SOUND_KEY is '$(saved "$SOUND_KEY")'"
}

# The command in the arguments, under a window manager from then on, which takes the window in as it starts.
with_window_manager() {
    if [[ -z $manager_pid ]]; then
        XDG_CONFIG_HOME="$work/config" openbox --sm-disable >"$work/manager.log" 2>&1 &
        manager_pid=$!
        managed() { xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='; }
        wait_for 20 managed || fail "the window manager does not manage the game's window: $(cat "$work/manager.log")"
        wait_for 10 in_sight || fail "the window is not in sight under the window manager"
    fi
    "$@"
}

# One row a case: its name, the tools it needs beyond Xvfb and xdotool (skipped without them), and what it
# does.
cases=(
    "music-held::mouse_under_message music ${MUSIC[*]}"
    "Play-held::mouse_under_message Play ${PLAY[*]}"
    "Return-held::key_under_message Return Return"
    "KP_Enter-held::key_under_message KP_Enter OK"
    "Return-held-focus-to-root:xwininfo:key_under_message Return OK focus_to_root focus_to_window"
    "KP_Enter-held-focus-to-root:xwininfo:key_under_message KP_Enter Return focus_to_root focus_to_window"
    "Return-held-unmapped:xwininfo:key_under_message Return Return unmap_window map_window"
    "unmapped:xwininfo:mouse_out_of_sight windowunmap windowmap"
    "minimised:xwininfo openbox xprop:with_window_manager mouse_out_of_sight windowminimize windowactivate"
    "KP_Enter-held-minimised:xwininfo openbox xprop:with_window_manager key_under_message KP_Enter OK minimise_window activate_window"
)
for row in "${cases[@]}"; do
    IFS=: read -r case_name tools command <<<"$row"
    missing=""
    for tool in $tools; do command -v "$tool" >/dev/null || missing=$tool; done
    if [[ -n $missing ]]; then
        echo "SKIPPED ($case_name): $missing is not installed"
        continue
    fi
    read -ra run <<<"$command"
    alive
    "${run[@]}"
    # Whatever the press cut off would have done shows within a second or two.
    sleep 2
    alive
    music_is 1 || fail "the music no longer shows or is saved on after a press cut off: $SOUND_KEY is '$(saved "$SOUND_KEY")'"
    ! level_map_shows || fail "the level map opened, after a press on Play cut off"
    sees button "${PLAY[@]}" || fail "the main menu's Play button no longer shows"
    # The first click after it is the player's, and acts once.
    click_at "${MUSIC[@]}"
    wait_for 10 music_is 0 ||
        fail "the first click on the music button did not turn the music off: $SOUND_KEY is '$(saved "$SOUND_KEY")'"
    sleep 1
    music_is 0 || fail "one click on the music button turned the music off and on again"
    click_at "${MUSIC[@]}"
    wait_for 10 music_is 1 || fail "a second click did not turn the music back on: $SOUND_KEY is '$(saved "$SOUND_KEY")'"
    echo "$case_name: the press cut off did nothing, and the first click after it turned the music off"
done
case_name="quit"
quit_on_sigterm || fail "$quit_failure"
echo "PASSED"
