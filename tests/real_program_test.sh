#!/usr/bin/env bash
# The real program, as a player meets it: the desktop build runs under a virtual X server with a fresh save
# folder and is driven by real mouse and key events. The player waits for each screen to show, clicks Play
# on the main menu, level 1 on the level map, the play button of the loadout and OK on the welcome popup,
# then holds Space (the saw) and walks the hero with the arrow keys onto the lane of the zombie coming next
# until it walks into him and is cut down; the player's eyes and fighting hands are a small program of the
# test's own, which knows the hero, the zombies and the green buttons by their colours. In the fight, once the
# zombies walk, a copy of the save taken on the main menu is moved back into its place, as a person restores a
# backup: the save tells of it in a message over the field, and the message holds the game until it is read,
# nothing on the screen changing by a pixel in two seconds while it shows; once Enter closes it, the field
# moves again, and the player presses Space anew, the saw held when the message came having been taken from
# the game. The program is then
# quit the way a desktop session ends it (SIGTERM, which the host takes like the window's close button), and
# the coins must be in the save. On the main menu the window is hidden and shown again, with the focus given
# by another program and without, and must show the menu each time; shown again with no other program giving
# the focus, it must answer the click on Play. The game must draw the way it is meant to: with OpenGL when
# SDL_RENDER_DRIVER=opengl asks for it, and as it chooses otherwise, which on a virtual X server (whose
# OpenGL always runs on the processor) is the game's own drawing into the window's pixels, with no OpenGL
# loaded at all. The game is then started again under a window manager (openbox), as on a desktop: another
# program's window (xmessage) takes the focus by a click, and one click on Play in the game's window, which
# gives it the focus, must open the level map, as a click does in any window whether or not it had the
# focus; that part is skipped when openbox, xmessage, xprop or xwininfo is missing. Exit 77 (skipped) when
# Xvfb or xdotool is missing.
#
# Usage: real_program_test.sh PATH/TO/quenderfall PATH/TO/quenderfall_read_save PATH/TO/quenderfall_player
#                             [NAME]
#   NAME  names the screenshot left at a failure, so that runs side by side keep their own (default:
#         real_program)
set -uo pipefail

GAME=${1:?the game program}
READ_SAVE=${2:?the save reader}
PLAYER=${3:?the program that looks and fights for the player}
NAME=${4:-real_program}
COINS_KEY=cm.idc.cinvnre

source "$(dirname "${BASH_SOURCE[0]}")/real_program/common.sh"
require_x_tools

work=$(mktemp -d "${TMPDIR:-/tmp}/quenderfall-real-XXXXXX")
xvfb_pid="" player_pid="" manager_pid="" other_pid=""
cleanup() {
    [[ -n $player_pid ]] && kill "$player_pid" 2>/dev/null
    signal_game TERM
    [[ -n $other_pid ]] && kill "$other_pid" 2>/dev/null
    [[ -n $manager_pid ]] && kill "$manager_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*"
    if [[ -n ${DISPLAY:-} ]] && command -v import >/dev/null; then
        local shot="${TMPDIR:-/tmp}/quenderfall-$NAME-failure.png"
        import -window root "$work/screen.png" 2>/dev/null && cp "$work/screen.png" "$shot" &&
            echo "the screen at the failure: $shot"
    elif [[ -f $work/Xvfb_screen0 ]]; then
        local shot="${TMPDIR:-/tmp}/quenderfall-$NAME-failure.xwd"
        screenshot "$shot" && echo "the screen at the failure: $shot"
    fi
    echo "--- the game's output ---"
    cat "$work/game.log"
    if [[ -s $work/fight.log ]]; then
        echo "--- the player's last looks in the fight ---"
        tail -n 20 "$work/fight.log"
    fi
    exit 1
}

start_display 24 -fbdir "$work" || fail "the virtual X server did not start: $(cat "$work/xvfb.log")"

save="$work/data/quenderfall"
start_game_process env XDG_DATA_HOME="$work/data" SDL_AUDIODRIVER=dummy "$GAME" >"$work/game.log" 2>&1 ||
    fail "the game did not start"

window=""
wait_for 20 find_window || fail "the game's window did not appear"
eval "$(xdotool getwindowgeometry --shell "$window")"  # sets WIDTH and HEIGHT
echo "window $window: ${WIDTH} x ${HEIGHT}, display $DISPLAY"

# OpenGL's libraries are loaded into the game only when it draws with OpenGL.
drawing="its own drawing into the window's pixels"
game_maps_have -E '/libGL(X)?[^/]*\.so' && drawing=OpenGL
echo "drawing with $drawing (SDL_RENDER_DRIVER: ${SDL_RENDER_DRIVER:-not set})"
case ${SDL_RENDER_DRIVER:-} in
    opengl) [[ $drawing == OpenGL ]] || fail "OpenGL was asked for, but the game does not draw with it" ;;
    "") [[ $drawing != OpenGL ]] || fail "the virtual X server's OpenGL runs on the processor, yet the game draws with it" ;;
esac

# The game lays out in a 1024 x 768 design space with its origin at the bottom left.
move_to() {
    local x=$(($1 * WIDTH / 1024)) y=$((HEIGHT - $2 * HEIGHT / 768))
    xdotool mousemove --window "$window" "$x" "$y"
}
click() {
    move_to "$1" "$2"
    xdotool mousedown 1
    sleep 0.1
    xdotool mouseup 1
}
alive() { game_running || fail "the game stopped"; }
saved() { "$READ_SAVE" "$save" "$1" 2>/dev/null; }

# The player waits for each screen to show before using it, so a busy machine only makes the play slower.
# A green button is in sight within 30 units of design point ($1, $2).
button_shows() {
    "$PLAYER" look "$window" | awk -v x="$1" -v y="$2" \
        '$1 == "button" && ($2 - x) ^ 2 + ($3 - y) ^ 2 < 900 { found = 1 } END { exit !found }'
}
button_gone() { ! button_shows "$@"; }
# A $1 ("zombie" or "message", the OK button of a message over the window) in sight anywhere.
sees() { "$PLAYER" look "$window" | awk -v kind="$1" '$1 == kind { found = 1 } END { exit !found }'; }

# The main menu: Play.
wait_for 60 button_shows 680 135 || fail "the main menu's Play button did not show"
# The window hidden and shown again, as on a switch to another desktop and back: with the focus given by
# another program the game runs on; without it the game is in the background while hidden, yet it writes again
# a save deleted meanwhile, the window shows the menu again, and a click in it answers.
first_run_saved() { [[ $(saved IsFirstAttttttt) == 1 ]]; }
for focus in with without; do
    xdotool windowunmap --sync "$window"
    if [[ $focus == without ]]; then
        # In the background no game step runs, yet a save deleted meanwhile is written again from what the
        # game holds. Twice: the first may be written again as the game goes into the background, the
        # second only in the background.
        for deleted in first second; do
            rm -f "$save/progress.db" "$save/progress.db-wal" "$save/progress.db-shm"
            wait_for 10 first_run_saved ||
                fail "the save deleted while the window was hidden ($deleted time) was not written again"
        done
    fi
    xdotool windowmap --sync "$window"
    [[ $focus == with ]] && xdotool windowfocus --sync "$window"
    wait_for 10 button_shows 680 135 || fail "the window shown again $focus the focus stays blank"
done
# The backup, for the fight.
cp "$save/progress.db" "$work/backup.db" || fail "the save could not be copied"
alive
click 680 135 # Play, in the window shown again with no other program giving the focus
# The level map (its Quests button shows): the board of level 1 opens the loadout.
wait_for 60 button_shows 762 695 || fail "the level map did not show (Play was clicked in the window shown again)"
alive
click 90 230 # level 1
level_picked() { [[ $(saved LevelNumber) == 1 ]]; }
wait_for 10 level_picked || fail "the board of level 1 did not answer"
wait_for 60 button_shows 910 70 || fail "the loadout did not show"
alive
click 910 70 # the loadout's play button
# Level 1 starts with its welcome popup. Its OK button answers a second after the popup opens, which a busy
# machine stretches: the player clicks it until the popup goes.
wait_for 60 button_shows 675 241 || fail "Level 1's welcome popup did not show"
for ((clicks = 1; ; ++clicks)); do
    alive
    click 675 241 # OK
    wait_for 2 button_gone 675 241 && break
    ((clicks < 10)) || fail "the welcome popup's OK did not answer 10 clicks"
done
coins_before=$(saved "$COINS_KEY")
[[ $coins_before == 0 ]] || fail "a fresh save should hold 0 coins, not '$coins_before'"

# The fight: the player holds Space (the saw) and walks the hero with the arrow keys onto the lane of the
# zombie coming next, which walks into him and is cut down. The first zombie comes within a few seconds.
killed() { alive && [[ $(saved "$COINS_KEY") -gt 0 ]]; }
move_to 700 420
"$PLAYER" fight "$window" >"$work/fight.log" 2>&1 &
player_pid=$!

# Once the zombies walk, the backup taken on the main menu is moved into the save's place; the store looks at
# the save once a second, and tells of the file it keeps beside in a message over the field. The message
# holds the game: the screen does not change by a pixel in two seconds (the player's keys meanwhile reach
# nothing but the message), and Enter closes it, after which the field moves again.
wait_for 60 sees zombie || fail "no zombie walked onto the field"
mv "$work/backup.db" "$save/progress.db"
moved=$(now_ms)
wait_for 30 sees message || fail "no message showed after a backup was moved into the save's place"
echo "the message showed $(($(now_ms) - moved)) ms after the backup was moved in"
grep -q "Saved progress: Another program changed your save or put another file in its place" "$work/game.log" ||
    fail "the game's log does not tell of the backup kept beside"
screenshot "$work/message-1.xwd"
sleep 2
screenshot "$work/message-2.xwd"
changed=$(pixels_differ "$work/message-1.xwd" "$work/message-2.xwd")
echo "with the message open, $changed pixels changed in 2 s"
((changed == 0)) || fail "the game went on under the message: $changed pixels changed in 2 s"
alive
xdotool key Return
message_gone() { ! sees message; }
wait_for 10 message_gone || fail "Enter did not close the message"
screenshot "$work/closed.xwd"
closed=$(now_ms)
field_moves() {
    screenshot "$work/now.xwd"
    changed=$(pixels_differ "$work/closed.xwd" "$work/now.xwd")
    ((changed > 0))
}
wait_for 10 field_moves || fail "the field did not move again once the message was closed"
echo "the message closed, $changed pixels changed within $(($(now_ms) - closed)) ms"
rm -f "$work"/*.xwd

wait_for 90 killed
got=$?
kill -TERM "$player_pid" 2>/dev/null
wait "$player_pid"
player_status=$?
player_pid=""
((got == 0)) || fail "no zombie was killed within 90 seconds (coins: '$(saved "$COINS_KEY")')"
((player_status == 0)) || fail "the player's program failed (status $player_status)"
coins=$(saved "$COINS_KEY")
echo "a zombie was killed: $coins coins"

# Quit. The host flushes the save on the way out and ends with status 0.
quit_on_sigterm || fail "$quit_failure"
after=$(saved "$COINS_KEY")
[[ $after -ge $coins && $after -gt 0 ]] || fail "the save holds '$after' coins after quitting, not $coins"
echo "saved after quitting: $after coins"

rm -f "$work/fight.log"

# Under a window manager, which gives a window the focus when it is clicked: another program's window is
# clicked, then Play in the game's window, once.
for tool in openbox xmessage xprop xwininfo; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED under a window manager: $tool is not installed"
        echo "PASSED"
        exit 0
    fi
done
XDG_CONFIG_HOME="$work/config" openbox --sm-disable >"$work/manager.log" 2>&1 &
manager_pid=$!
manager_runs() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 20 manager_runs || fail "the window manager did not start: $(cat "$work/manager.log")"
start_game_process env XDG_DATA_HOME="$work/data" SDL_AUDIODRIVER=dummy "$GAME" >"$work/game.log" 2>&1 ||
    fail "the game did not start under the window manager"
window=""
wait_for 20 find_window || fail "the game's window did not appear under the window manager"
managed() { xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='; }
wait_for 20 managed || fail "the window manager does not manage the game's window"
eval "$(xdotool getwindowgeometry --shell "$window")"
wait_for 60 button_shows 680 135 || fail "the main menu's Play button did not show under the window manager"
# The other program's window at the top left, clear of the game's, which is in the middle of the screen.
xmessage -geometry +0+0 -title "Another program" "Another program's window" 2>"$work/other.log" &
other_pid=$!
other=""
other_shows() { other=$(xdotool search --onlyvisible --name '^Another program$' 2>/dev/null | head -n1) && [[ -n $other ]]; }
wait_for 20 other_shows || fail "the other program's window did not show: $(cat "$work/other.log")"
other_has_focus() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$other" ]]; }
# A click on its message, which fills the top of its window above its button (the window's place on the
# screen as the X server tells it, under the window manager's frame).
read -r other_x other_y other_width < <(xwininfo -id "$other" |
    awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } /Width:/ { w = $2 } END { print x, y, w }')
xdotool mousemove $((other_x + other_width / 2)) $((other_y + 12)) click 1
wait_for 10 other_has_focus || fail "the other program's window did not take the focus when clicked"
alive
click 680 135 # Play, once
wait_for 30 button_shows 762 695 ||
    fail "one click on Play, with another program's window holding the focus, did not open the level map"
echo "under the window manager, one click on Play opened the level map"
quit_on_sigterm || fail "$quit_failure"
echo "PASSED"
