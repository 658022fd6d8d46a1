#!/usr/bin/env bash
# The real program quit while another program (a backup tool, say) holds the save's write lock. The desktop
# build runs under a virtual X server, each case with a fresh save folder: on the main menu the other program
# takes the lock, the player turns the music off (the game cannot save it), and the program is quit the way a
# desktop session ends it (SIGTERM, which the host takes like the window's close button).
#   - The lock kept: the window shows the message that the latest progress is not saved, over the menu, and
#     the game stays; once the other program lets go the game saves and ends by itself, status 0.
#   - The message closed (its OK button, Enter, Enter in the window hidden and shown again, or a second
#     quit): the game ends at once, status 0, and the save keeps the music on.
#   - A backup moved into the save's place while that message shows: the game keeps the backup beside the
#     save exactly as it came and saves in its place, and the message that says so stays until it is closed.
#   - A backup moved in just before a quit, nothing held: the message that the backup was kept beside holds
#     the quit until it is read.
#   - The star file removed under a message and with the window unmapped: it is written again moments later
#     all the same, and the next start's level map shows every level's stars.
#   - A reader across the quit and a star file that cannot be written again: each of the two messages closes
#     by its own cause, and once the reader has let go one Enter on the star file's message ends the game.
#   - The save folder, or the star file alone, removed while a reader holds the quit, or while the player
#     reads another message at quit: the game ends once the save is finished or the message closed, with the
#     star file written again, and the next start shows every star.
#   - The lock let go half a second after the quit: the game's patience at quit covers it, so it saves and
#     ends with no message.
#   - Another program that only reads the save across the quit: the message that the save is not finished
#     shows until it lets go; the game then finishes the save and ends by itself, progress.db alone holding
#     the change.
# What the window shows is read by the test's player program (the message by its OK button, the music button
# by its blue); the game is waited for with deadlines, so a busy machine only makes it slower. Exit 77
# (skipped) when Xvfb or xdotool is missing.
#
# Usage: real_program_quit_test.sh PATH/TO/quenderfall PATH/TO/quenderfall_read_save
#        PATH/TO/quenderfall_player PATH/TO/other_program
set -uo pipefail

GAME=${1:?the game program}
READ_SAVE=${2:?the save reader}
PLAYER=${3:?the program that looks for the player}
OTHER_PROGRAM=${4:?the other program that holds the save}
SOUND_KEY=SoundOn
COINS_KEY=cm.idc.cinvnre
MESSAGE_LINE="the latest progress cannot be saved before the game closes"
# The host ends soon after the save is written or the message closed: a step of its wait for events (0.1 s)
# and the way out, a few tenths of a second on an idle machine. The time is printed; the deadline only tells
# a game that ends from one that stays, with room for a busy machine (and the sanitizers) to stretch it.
ENDS_WITHIN=5

source "$(dirname "${BASH_SOURCE[0]}")/real_program/common.sh"
require_x_tools

work=$(mktemp -d -t quenderfall-quit-XXXXXX)
xvfb_pid="" holder_pid="" case_name="" case_dir=""
cleanup() {
    [[ -n $holder_pid ]] && kill "$holder_pid" 2>/dev/null
    signal_game KILL
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAILED ($case_name): $*"
    if [[ -n ${DISPLAY:-} ]] && command -v import >/dev/null; then
        local shot
        shot=$(mktemp -t --suffix=.png quenderfall-quit-failure-XXXXXX) &&
            import -window root "$shot" 2>/dev/null && echo "the screen at the failure: $shot"
    fi
    if [[ -n $case_dir ]]; then
        echo "--- the game's output ---"
        cat "$case_dir/game.log"
        echo "--- the other program's ---"
        cat "$case_dir/holder.err" 2>/dev/null
    fi
    exit 1
}

start_display || fail "the virtual X server did not start: $(cat "$work/xvfb.log")"

window=""
save=""
saved() { "$READ_SAVE" "$save" "$1" 2>/dev/null; }

# A $1 ("button", "blue" or "message") in sight within 30 units of design point ($2, $3); a message anywhere
# when no point is given.
sees() {
    "$PLAYER" look "$window" 2>/dev/null | awk -v kind="$1" -v x="${2:-}" -v y="${3:-}" \
        '$1 == kind && (x == "" || ($2 - x) ^ 2 + ($3 - y) ^ 2 < 900) { found = 1 } END { exit !found }'
}
shows_not() { ! sees "$@"; }

# The game lays out in a 1024 x 768 design space with its origin at the bottom left.
click() {
    local x=$(($1 * WIDTH / 1024)) y=$((HEIGHT - $2 * HEIGHT / 768))
    xdotool mousemove --window "$window" "$x" "$y"
    xdotool mousedown 1
    sleep 0.1
    xdotool mouseup 1
}

# The game started on the case's save folder, on its main menu.
launch_game() {
    start_game_process env XDG_DATA_HOME="$case_dir/data" SDL_AUDIODRIVER=dummy "$GAME" \
        >>"$case_dir/game.log" 2>&1 || fail "the game did not start"
    wait_for 20 find_window || fail "the game's window did not appear"
    eval "$(xdotool getwindowgeometry --shell "$window")" # sets WIDTH and HEIGHT
    wait_for 60 sees button 680 135 || fail "the main menu's Play button did not show"
}

# A fresh save folder and the game on its main menu, the music on and saved so.
start_game() {
    case_name=$1
    case_dir="$work/$case_name"
    mkdir -p "$case_dir"
    save="$case_dir/data/quenderfall"
    launch_game
    wait_for 10 sees blue 940 705 || fail "the main menu's music button does not show the music on"
    music_saved_on() { [[ $(saved "$SOUND_KEY") == 1 ]]; }
    wait_for 10 music_saved_on || fail "a fresh save should hold the music on, not '$(saved "$SOUND_KEY")'"
}

# The other program takes the save's write lock and keeps it until its standard input closes; with `reader`,
# it only reads the save (a snapshot begun, the file opened read-only) and keeps that.
hold_save() {
    local file="$save/progress.db" sql="BEGIN IMMEDIATE"
    [[ ${1:-} == reader ]] && file="file:$save/progress.db?mode=ro" sql="BEGIN; SELECT count(*) FROM entries"
    coproc HOLDER { exec "$OTHER_PROGRAM" "$file" "$sql" hold 2>"$case_dir/holder.err"; }
    holder_pid=$HOLDER_PID
    local said=""
    read -r -t 10 -u "${HOLDER[0]}" said
    [[ $said == holding ]] || fail "the other program did not take hold of the save"
}
# The other program lets go; true when it had held the lock to the end.
let_go() {
    local input=${HOLDER[1]}
    exec {input}>&-
    wait "$holder_pid"
    local status=$?
    holder_pid=""
    return $status
}

# The player turns the music off at the main menu; the button shows it at once, but the game cannot save it.
music_off_unsaved() {
    click 940 705
    wait_for 10 shows_not blue 940 705 || fail "the music button did not answer"
    [[ $(saved "$SOUND_KEY") == 1 ]] || fail "the music was saved off while another program held the save"
}

# Quit, with the save held: the message shows over the menu, its OK button at design point (ok_x, ok_y).
ok_x="" ok_y=""
message_in_sight() { read -r _ ok_x ok_y < <("$PLAYER" look "$window" 2>/dev/null | grep -m1 '^message '); }
quit_into_message() {
    signal_game TERM
    wait_for 30 message_in_sight || fail "no message showed after the quit, with the save held"
    game_running || fail "the game ended with the message"
    grep -q "$MESSAGE_LINE" "$case_dir/game.log" || fail "the game's log does not tell of the message"
}

# Waits for the game to end within ENDS_WITHIN seconds of time $1 (ms) and reports it.
ends_soon() {
    wait_for $((ENDS_WITHIN + 1)) game_ended || fail "the game did not end ($2)"
    local took=$(($(now_ms) - $1))
    ((game_status == 0)) || fail "the game ended with status $game_status"
    echo "$case_name: ended ${took} ms after $2"
    ((took <= ENDS_WITHIN * 1000)) || fail "the game took ${took} ms to end after $2"
}

# 1. The lock kept past the quit, then let go while the message shows.
start_game "let-go-while-the-message-shows"
hold_save
music_off_unsaved
quit_into_message
# The message waits for the player, or for the other program: a few seconds on, it still shows.
sleep 3
game_running || fail "the game ended while the message showed and the save was held"
sees message || fail "the message went by itself while the save was held"
[[ $(saved "$SOUND_KEY") == 1 ]] || fail "the save changed while another program held it"
let_go || fail "the other program failed: $(cat "$case_dir/holder.err")"
ends_soon "$(now_ms)" "the other program let go"
[[ $(saved "$SOUND_KEY") == 0 ]] || fail "the music off was not saved once the other program let go"

# 1b. Another program that only reads the save across the quit (a backup script's snapshot, opened with
# ?mode=ro), begun before the change: it keeps the change out of progress.db and the journal from being
# deleted, so the game says that the save is not finished and waits; once the reader lets go, the game
# finishes the save and ends by itself, progress.db alone holding the change, with no journal beside it.
start_game "a-reader-across-the-quit"
hold_save reader
click 940 705
wait_for 10 shows_not blue 940 705 || fail "the music button did not answer"
signal_game TERM
wait_for 30 message_in_sight || fail "no message showed after the quit, with the save read"
grep -q "the save cannot be finished before the game closes: another program has it open" "$case_dir/game.log" ||
    fail "the game's log does not tell of the reader"
sleep 3
game_running || fail "the game ended while another program read the save"
sees message || fail "the message went by itself while another program read the save"
let_go || fail "the other program failed: $(cat "$case_dir/holder.err")"
ends_soon "$(now_ms)" "the reader let go"
[[ ! -e $save/progress.db-wal ]] || fail "the game's journal was left beside the save"
[[ $(saved "$SOUND_KEY") == 0 ]] || fail "progress.db alone holds '$(saved "$SOUND_KEY")', not the music off"

# 2. The message closed while the lock is kept: the game quits without the change. Enter is pressed on the
# keyboard (XTEST), which reaches the game only while its window has the focus: SDL gives it when it first
# shows the window, and with the window hidden and shown again while the message shows (as on a switch to
# another desktop and back), the game takes it again itself, there being no window manager to give it.
close_message() {
    case $1 in
        ok-button) click "$ok_x" "$ok_y" ;;
        enter-key | enter-key-after-hiding) xdotool key Return ;;
        second-quit) signal_game TERM ;;
    esac
}
has_focus() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$window" ]]; }
for way in ok-button enter-key enter-key-after-hiding second-quit; do
    start_game "closed-by-$way"
    hold_save
    music_off_unsaved
    quit_into_message
    if [[ $way == enter-key-after-hiding ]]; then
        xdotool windowunmap --sync "$window"
        xdotool windowmap --sync "$window"
        wait_for 10 sees message || fail "the window shown again does not show the message"
        # The focus may come a moment after the picture; whether it came at all, the key tells.
        wait_for 2 has_focus
    fi
    started=$(now_ms)
    close_message "$way"
    ends_soon "$started" "the message was closed ($way)"
    let_go || fail "the other program failed: $(cat "$case_dir/holder.err")"
    [[ $(saved "$SOUND_KEY") == 1 ]] || fail "the save holds '$(saved "$SOUND_KEY")', not the music on it had"
done

# 3. A backup moved into the save's place (the game's journal left beside it) while the message shows: the
# game owns its save, so the backup is kept beside as it came and the game's progress saved in its place;
# the game then tells where the backup was kept, and waits for that to be read. Moved back with the game
# closed, as the message says, the backup is what the game plays from.
start_game "a-backup-moved-in-while-the-message-shows"
"$OTHER_PROGRAM" "$case_dir/backup.db" "CREATE TABLE entries(key TEXT PRIMARY KEY, value); INSERT INTO \
    entries VALUES ('IsFirstAttttttt', 1), ('isCoinValue', 1), ('isFirstTime', 1), ('SoundOn', 1), \
    ('$COINS_KEY', 777)" || fail "the backup could not be made"
hold_save
music_off_unsaved
quit_into_message
cp "$case_dir/backup.db" "$save/moved.db"
mv "$save/moved.db" "$save/progress.db"
kept_line() { grep -q "kept as progress.db.replaced-1" "$case_dir/game.log"; }
wait_for 30 kept_line || fail "the game did not tell of the backup kept beside"
sleep 1
game_running || fail "the game ended before the message of the backup kept beside was read"
sees message || fail "no message of the backup kept beside shows"
cmp -s "$case_dir/backup.db" "$save/progress.db.replaced-1" || fail "the backup was not kept as it came"
[[ $(saved "$SOUND_KEY") == 0 ]] || fail "the game's progress was not saved in the backup's place"
# Another backup moved in while that message is open, the save finished: the game keeps it beside too and
# says so in the window, behind the first.
"$OTHER_PROGRAM" "$case_dir/backup-2.db" "CREATE TABLE entries(key TEXT PRIMARY KEY, value); INSERT INTO \
    entries VALUES ('SoundOn', 1), ('$COINS_KEY', 555)" || fail "the second backup could not be made"
cp "$case_dir/backup-2.db" "$save/moved.db"
mv "$save/moved.db" "$save/progress.db"
second_kept_shown() { grep -q "^Saved progress: .*progress.db.replaced-2" "$case_dir/game.log"; }
wait_for 30 second_kept_shown || fail "the window did not tell of the second backup kept beside"
cmp -s "$case_dir/backup-2.db" "$save/progress.db.replaced-2" || fail "the second backup was not kept as it came"
# The first message, that the progress was not saved, is no longer true once it is: it is gone. One Enter
# closes the message of the first backup, and the second's shows; another closes it, and the game ends.
xdotool key Return
sleep 1
game_running || fail "the game ended with the message of the second backup kept beside unread"
sees message || fail "no message of the second backup kept beside shows"
started=$(now_ms)
xdotool key Return
ends_soon "$started" "the messages of the backups kept beside were closed"
let_go || fail "the other program failed: $(cat "$case_dir/holder.err")"
[[ $(saved "$SOUND_KEY") == 0 ]] || fail "the save holds '$(saved "$SOUND_KEY")', not the music off"
mv "$save/progress.db.replaced-1" "$save/progress.db"
launch_game
wait_for 10 sees blue 940 705 || fail "the backup moved back does not play with its music on"
[[ $(saved "$COINS_KEY") == 777 ]] || fail "the backup moved back holds '$(saved "$COINS_KEY")' coins, not 777"
echo "$case_name: the backup moved back plays with its music on and 777 coins"
started=$(now_ms)
signal_game TERM
ends_soon "$started" "the quit"

# 3b. A backup moved into the save's place just before a quit, with nothing held: all is saved, and the
# message of the backup kept beside holds the quit until it is read, whether the game found the backup just
# before the quit or at it.
start_game "a-backup-moved-in-just-before-a-quit"
click 940 705
music_saved_off() { [[ $(saved "$SOUND_KEY") == 0 ]]; }
wait_for 10 music_saved_off || fail "the music off was not saved"
"$OTHER_PROGRAM" "$case_dir/backup.db" "CREATE TABLE entries(key TEXT PRIMARY KEY, value); INSERT INTO \
    entries VALUES ('SoundOn', 1), ('$COINS_KEY', 777)" || fail "the backup could not be made"
cp "$case_dir/backup.db" "$save/moved.db"
mv "$save/moved.db" "$save/progress.db"
signal_game TERM
wait_for 30 kept_line || fail "the game did not tell of the backup kept beside"
sleep 1.5
game_running || fail "the game ended with the message of the backup kept beside unread"
sees message || fail "no message of the backup kept beside shows"
cmp -s "$case_dir/backup.db" "$save/progress.db.replaced-1" || fail "the backup was not kept as it came"
started=$(now_ms)
xdotool key Return
ends_soon "$started" "the message of the backup kept beside was closed"
[[ $(saved "$SOUND_KEY") == 0 ]] || fail "the save holds '$(saved "$SOUND_KEY")', not the music off"

# A fresh save whose star file holds levels 1 to 3 at 3, 3 and 2 stars (set with the game closed, as a save
# editor would), and the game on its main menu holding them.
start_game_with_stars() {
    start_game "$1"
    local started
    started=$(now_ms)
    signal_game TERM
    ends_soon "$started" "the quit"
    "$OTHER_PROGRAM" "$save/Hidden.db" "UPDATE DataZKW SET Star = 3 WHERE LevelNo <= 2; \
        UPDATE DataZKW SET Star = 2 WHERE LevelNo = 3" || fail "the stars could not be set"
    launch_game
}
stars_held() {
    local held="$(saved Star-1) $(saved Star-2) $(saved Star-3)"
    [[ $held == "3 3 2" ]]
}
# The next start's level map shows those stars; the game is then quit.
next_start_shows_the_stars() {
    : >"$case_dir/game.log"
    launch_game
    click 680 135
    map_read() { grep -q "^Star-15 " "$case_dir/game.log"; }
    wait_for 20 map_read || fail "the level map did not read the stars"
    local map_stars started
    map_stars=$(grep -E "^Star-[123] " "$case_dir/game.log" | tr '\n' ' ')
    [[ $map_stars == "Star-1 3 Star-2 3 Star-3 2 " ]] || fail "the next start's level map read $map_stars"
    started=$(now_ms)
    signal_game TERM
    ends_soon "$started" "the quit"
}

# 3c. The star file removed while no game step runs, as the save is looked at all the same: under a message
# (More Games, on the menu) and with the window unmapped, Hidden.db is back moments later with each level's
# stars as the game holds them, so that a kill then loses none of them: the next start's level map shows them.
start_game_with_stars "the-star-file-written-again-while-no-step-runs"
written_again() {
    rm "$save/Hidden.db"
    local removed
    removed=$(now_ms)
    wait_for 10 stars_held || fail "the star file was not written again $1"
    echo "$case_name: the star file written again $1 $(($(now_ms) - removed)) ms after it was removed"
}
click 282 133
wait_for 10 message_in_sight || fail "More Games showed no message"
written_again "under a message"
xdotool key Return
wait_for 10 shows_not message || fail "the message of More Games did not close"
xdotool windowunmap --sync "$window"
written_again "with the window unmapped"
signal_game KILL
wait_for 10 game_ended || fail "the game did not end on SIGKILL"
next_start_shows_the_stars

# 3e. The quit ends on a fresh look at the star file. A program reads the save across the quit; while the
# message shows, the save folder is removed (a clean-up tool: gone at once, then deleted), or the star file
# alone just as the reader lets go; or, with nothing held, the star file is removed while the player reads the
# message of a backup kept beside, just before closing it. The game finishes the save (written again where
# the folder went) and ends, and before it ends it writes the star file again too: however little time has
# passed since its last look, the pass that finds the save finished, or in which the last message is closed,
# looks at the star file once more. Hidden.db then holds every level's stars, and so does the next start's
# level map.
for removal in "the save folder" "the star file" "the star file under another message"; do
    start_game_with_stars "the-quit-ends-on-a-fresh-look-at-the-star-file-with-${removal// /-}-removed"
    if [[ $removal == "the star file under another message" ]]; then
        click 940 705
        wait_for 10 music_saved_off || fail "the music off was not saved"
        "$OTHER_PROGRAM" "$case_dir/backup.db" "CREATE TABLE entries(key TEXT PRIMARY KEY, value); \
            INSERT INTO entries VALUES ('SoundOn', 1)" || fail "the backup could not be made"
        cp "$case_dir/backup.db" "$save/moved.db"
        mv "$save/moved.db" "$save/progress.db"
        signal_game TERM
        wait_for 30 kept_line || fail "the game did not tell of the backup kept beside"
        wait_for 10 message_in_sight || fail "no message of the backup kept beside shows"
        rm "$save/Hidden.db"
        removed=$(now_ms)
        xdotool key Return
        wait_for 10 game_ended || fail "the game did not end once the message was closed"
    else
        hold_save reader
        click 940 705
        wait_for 10 shows_not blue 940 705 || fail "the music button did not answer"
        signal_game TERM
        wait_for 30 message_in_sight || fail "no message showed after the quit, with the save read"
        if [[ $removal == "the save folder" ]]; then
            mv "$save" "$save.gone" && rm -r "$save.gone" || fail "the save folder could not be removed"
            removed=$(now_ms)
            wait_for 10 game_ended || fail "the game did not end by itself once the save was written again"
            let_go || fail "the other program failed: $(cat "$case_dir/holder.err")"
        else
            rm "$save/Hidden.db"
            removed=$(now_ms)
            let_go || fail "the other program failed: $(cat "$case_dir/holder.err")"
            wait_for 10 game_ended || fail "the game did not end by itself once the reader let go"
        fi
    fi
    ((game_status == 0)) || fail "the game ended with status $game_status"
    echo "$case_name: ended $(($(now_ms) - removed)) ms after $removal was removed"
    [[ ! -e $save/progress.db-wal ]] || fail "the game's journal was left beside the save"
    stars_held || fail "the game ended with the star file holding '$(saved Star-1) $(saved Star-2) $(saved Star-3)'"
    [[ $(saved "$SOUND_KEY") == 0 ]] || fail "progress.db alone holds '$(saved "$SOUND_KEY")', not the music off"
    next_start_shows_the_stars
done

# 3d. Each message of the quit closes by its own cause. A program reads the save across the quit, and the
# star file is gone and cannot be written again (something stands in the way of its fresh copy): the quit
# says both, the star file's message in front. Once the reader lets go the save is finished, and its message
# is taken back from behind the star file's, which stays: the game waits on that one alone, and one Enter
# ends it, with the change in progress.db alone.
start_game "each-quit-message-closed-by-its-own-cause"
hold_save reader
click 940 705
wait_for 10 shows_not blue 940 705 || fail "the music button did not answer"
mkdir -p "$save/Hidden.db.fresh/in the way"
rm "$save/Hidden.db"
signal_game TERM
both_told() {
    grep -q "^Cannot save: The record of your stars per level is gone" "$case_dir/game.log" &&
        grep -q "^Save not finished: " "$case_dir/game.log"
}
wait_for 30 both_told || fail "the quit did not tell both that the star file and the save cannot be finished"
let_go || fail "the other program failed: $(cat "$case_dir/holder.err")"
journal_emptied() { [[ ! -s $save/progress.db-wal ]]; }
wait_for 30 journal_emptied || fail "the save was not finished once the reader let go"
sleep 1
game_running || fail "the game ended with the star file's message unread"
sees message || fail "the star file's message went with the save's"
started=$(now_ms)
xdotool key Return
ends_soon "$started" "the star file's message was closed"
[[ ! -e $save/progress.db-wal ]] || fail "the game's journal was left beside the save"
[[ $(saved "$SOUND_KEY") == 0 ]] || fail "progress.db alone holds '$(saved "$SOUND_KEY")', not the music off"
[[ ! -e $save/Hidden.db ]] || fail "a star file was made, though its way was blocked"

# 4. The lock let go half a second after the quit, within the game's patience at quit: saved, no message. The
# other program must have let go well within that patience (1.5 s) for the case to tell anything; a machine
# too busy for that has the case run again.
for attempt in 1 2 3; do
    start_game "let-go-soon-after-the-quit-$attempt"
    hold_save
    music_off_unsaved
    quit_at=$(now_ms)
    signal_game TERM
    sleep 0.5
    let_go || fail "the other program failed: $(cat "$case_dir/holder.err")"
    free_after=$(($(now_ms) - quit_at))
    wait_for 30 game_ended || fail "the game did not end after the other program let go"
    took=$(($(now_ms) - quit_at))
    ((game_status == 0)) || fail "the game ended with status $game_status"
    if ((free_after > 1200)); then
        echo "$case_name: the other program let go only ${free_after} ms after the quit; once more"
        continue
    fi
    echo "$case_name: let go ${free_after} ms after the quit, the game ended ${took} ms after it"
    ! grep -q "$MESSAGE_LINE" "$case_dir/game.log" || fail "the message showed, though the save was let go in time"
    [[ $(saved "$SOUND_KEY") == 0 ]] || fail "the music off was not saved at quit"
    echo "PASSED"
    exit 0
done
fail "the other program could not be made to let go within 1.2 s of the quit in 3 tries"
