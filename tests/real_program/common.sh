# What the scripts that run the real program under a virtual X server share. Sourced, not run; a script sets
# `work`, its temporary folder, before it starts a display or the game.

# Exits 77 (skipped) when Xvfb or xdotool is missing.
require_x_tools() {
    local tool
    for tool in Xvfb xdotool; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIPPED: $tool is not installed"
            exit 77
        fi
    done
}

# Waits up to $1 seconds for the command in the remaining arguments to succeed.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    while ((SECONDS < deadline)); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}

# Starts a virtual X server whose screen has $1 bits a pixel (24 when not given) and is larger than the
# game's window, so the game opens its full 1024 x 768 window, with the rest of the arguments as options of
# its own (-extension GLX, say, for a server without OpenGL); sets xvfb_pid and DISPLAY. Xvfb picks a free
# display number itself and reports it. It never resets: xdotool and the player connect and go all the time,
# and an X server that resets when its last client goes drops one that connects meanwhile. False when it did
# not start; what it said is in $work/xvfb.log.
start_display() {
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 "1280x1024x${1:-24}" -nolisten tcp -noreset "${@:2}" \
        3>"$work/display" \
        2>"$work/xvfb.log" &
    xvfb_pid=$!
    wait_for 10 test -s "$work/display" || return 1
    export DISPLAY=":$(head -n1 "$work/display")"
}

# The time now, in milliseconds.
now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }

# A screenshot of the whole screen, at $1: the screen's pixels as the X server holds them, which keeps them
# in a file of the XWD format when start_display was given `-fbdir "$work"`.
screenshot() { cp "$work/Xvfb_screen0" "$1"; }

# How many pixels differ between two screenshots of the same screen (32 bits a pixel). An XWD file holds its
# header, a colour map of 12 bytes an entry, then the pixels; the header starts with its own size, and the
# number of entries in the map is its 20th field, each field 4 bytes, most significant first.
pixels_differ() {
    local start
    start=$(od -An -tu1 -N80 -v "$1" | tr -s ' \n' ' ' |
        awk '{ print $1 * 2^24 + $2 * 2^16 + $3 * 2^8 + $4 + 12 * ($77 * 2^24 + $78 * 2^16 + $79 * 2^8 + $80) }')
    cmp -l "$1" "$2" | awk -v start="$start" \
        '{ pixel = int(($1 - 1 - start) / 4); if (NR == 1 || pixel != last) ++n; last = pixel } END { print n + 0 }'
}

# The game's window, in `window`, once it shows.
find_window() {
    window=$(xdotool search --onlyvisible --name '^Quenderfall$' 2>/dev/null | head -n1) && [[ -n $window ]]
}

# The game, started by start_game_process and waited for by the file its status is written into, never by its
# process id. The game runs as the only child of a subshell of its own, which starts no other process: it
# waits for the game and writes the game's status into $game_files.status the moment it has it. Until that
# file is written the game's id is the game's (an ended process keeps its id until its parent takes its
# status), so a signal sent while the file is missing reaches the game. The script itself may start any
# number of processes meanwhile: on a busy machine one of them can get the ended game's id, and then bash's
# own `wait` for that id has forgotten the game's status, and `kill -0` sees the other process.
game_runs=0 game_files="" game_pid="" game_status=""

# Starts the command in the arguments (the game, or `env` and the game) in the background; its output goes
# where this function's goes. Sets game_pid once the subshell has told it; false when it did not.
start_game_process() {
    game_runs=$((game_runs + 1))
    game_files="$work/game-$game_runs"
    game_pid="" game_status=""
    (
        "$@" &
        echo "$!" >"$game_files.pid"
        local status=0
        wait "$!" || status=$?
        echo "$status" >"$game_files.status"
    ) &
    wait_for 60 game_pid_told
}
# A line is read whole or not at all: `read` is false at a line without its end.
game_pid_told() { [[ -s $game_files.pid ]] && read -r game_pid <"$game_files.pid"; }

# True once the game has ended, with its status in game_status.
game_ended() { [[ -n $game_files && -s $game_files.status ]] && read -r game_status <"$game_files.status"; }
game_running() { [[ -n $game_pid ]] && ! game_ended; }

# Sends the game the signal $1 while it runs; false when it has ended (or none was started).
signal_game() { game_running && kill "-$1" "$game_pid" 2>/dev/null; }

# Whether the game has mapped a file whose line of its maps matches the grep options and pattern in the
# arguments (a library loaded, say); false too once it has ended, when the maps read may be another's.
game_maps_have() { grep -q "$@" "/proc/$game_pid/maps" 2>/dev/null && game_running; }

# Quits the game the way a desktop session ends it (SIGTERM) and waits up to 10 s for it to end. False when it
# did not end, had ended already, or ended with a status other than 0: `quit_failure` says which.
quit_on_sigterm() {
    if ! signal_game TERM && game_ended; then
        quit_failure="the game had ended before SIGTERM, with status $game_status"
        return 1
    fi
    if ! wait_for 10 game_ended; then
        quit_failure="the game did not quit on SIGTERM"
        return 1
    fi
    quit_failure="the game ended with status $game_status"
    ((game_status == 0))
}
