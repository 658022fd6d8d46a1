# What the scripts that run the real program under a virtual X server share. Sourced, not run; a script sets
# `work`, its temporary folder, before it starts a display.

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

# Quits the game ($game_pid) the way a desktop session ends it (SIGTERM) and waits up to 10 s for it to end;
# clears game_pid. False when it did not end, or ended with a status other than 0: `quit_failure` says which.
quit_on_sigterm() {
    kill -TERM "$game_pid"
    if ! wait_for 10 bash -c "! kill -0 $game_pid 2>/dev/null"; then
        quit_failure="the game did not quit on SIGTERM"
        return 1
    fi
    wait "$game_pid"
    local status=$?
    game_pid=""
    quit_failure="the game ended with status $status"
    ((status == 0))
}
