#!/usr/bin/env bash
# Usage: bench/slow_disk.sh PROGRAM [SHOTS_FOLDER] [BATTLE_SECONDS]   e.g. bench/slow_disk.sh build/quenderfall
#   First: cmake --build build --target quenderfall slow_sync present_log quenderfall_seed_save \
#          quenderfall_player quenderfall_read_save
#   PROGRAM       the real program (build/quenderfall); the build folder it stands in holds the preloads
#                 bench/libslow_sync.so and bench/libpresent_log.so, bench/quenderfall_seed_save and the
#                 test's tests/real_program/quenderfall_player and quenderfall_read_save (SLOW_SYNC,
#                 PRESENT_LOG, SEED_SAVE, PLAYER and READ_SAVE name others). Nothing is built here.
#   SHOTS_FOLDER  where the screenshots of each phase are left, with the logs of the syncs and of the frames
#                 (default: a new folder under TMPDIR, named at the end)
#   BATTLE_SECONDS  how long the saw is held in Level 1 (default: 15, at least 4)
#   QF_SYNC_DELAY_MS  how long each sync is held (default: 50)
#
# How the real game plays on a slow disk, an SD card or a network home folder, where every sync takes 50 ms:
# the game runs in a window under Xvfb with a fresh save folder whose save holds 10000 coins and the pistol
# bought, with two preloads: bench/preload/slow_sync.cpp holds each sync and logs it (the file, the thread),
# bench/preload/present_log.cpp logs the time of every frame presented. Driven by real mouse and key events
# (xdotool), the game goes from the main menu to the level map and the board of level 1, which opens the
# shop; there, 3 s after it opens, four pistol upgrades are bought 3 s apart. Its play button goes into
# Level 1, where the saw (Space) is held for 15 s (BATTLE_SECONDS); then the game is quit as a desktop
# session ends it (SIGTERM).
#
# It reports the syncs of the save's files (progress.db*, Hidden.db*) on the game's main thread and on
# other threads, with their files, for each phase; and, for the shop and the battle, the longest wait
# between two frames presented and how many waits were longer than 45 ms. A measurement: nothing is
# asserted about speed. Exits non-zero only when the game could not be driven (a screen did not show, the
# game stopped, the upgrades were not bought); the figures are printed all the same as far as they go.
# shellcheck disable=SC2317  # functions called through wait_for and the trap
set -uo pipefail

PROGRAM=${1:-}
if [[ -z $PROGRAM || $PROGRAM == -h || $PROGRAM == --help ]]; then
  sed -n '2,13p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
  exit 2
fi
[[ -x $PROGRAM ]] || { echo "not a program: $PROGRAM"; exit 2; }
PROGRAM=$(cd "$(dirname "$PROGRAM")" && pwd)/$(basename "$PROGRAM")
BUILD=$(dirname "$PROGRAM")
SLOW_SYNC=${SLOW_SYNC:-$BUILD/bench/libslow_sync.so}
PRESENT_LOG=${PRESENT_LOG:-$BUILD/bench/libpresent_log.so}
PLAYER=${PLAYER:-$BUILD/tests/real_program/quenderfall_player}
READ_SAVE=${READ_SAVE:-$BUILD/tests/real_program/quenderfall_read_save}
SEED_SAVE=${SEED_SAVE:-$BUILD/bench/quenderfall_seed_save}
for file in "$SLOW_SYNC" "$PRESENT_LOG" "$PLAYER" "$READ_SAVE" "$SEED_SAVE"; do
  [[ -e $file ]] || {
    echo "missing: $file (build the targets slow_sync, present_log, quenderfall_seed_save," \
      "quenderfall_player and quenderfall_read_save)"
    exit 2
  }
done
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "missing: $tool"; exit 2; }
done
SHOTS=${2:-$(mktemp -d "${TMPDIR:-/tmp}/quenderfall-slow-disk-XXXXXX")}
mkdir -p "$SHOTS" && SHOTS=$(cd "$SHOTS" && pwd)
BATTLE_SECONDS=${3:-15}
if ! [[ $BATTLE_SECONDS =~ ^[0-9]+$ ]] || ((BATTLE_SECONDS < 4)); then
  echo "BATTLE_SECONDS: a whole number, at least 4"
  exit 2
fi
DELAY_MS=${QF_SYNC_DELAY_MS:-50}
COINS=10000

work=$(mktemp -d "${TMPDIR:-/tmp}/quenderfall-slow-disk-work-XXXXXX")
xvfb="" game=""
cleanup() {
  [[ -n $game ]] && kill -KILL "$game" 2>/dev/null
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

now() { echo "$EPOCHREALTIME"; }
alive() { kill -0 "$game" 2>/dev/null; }
# Waits up to $1 seconds for the command in the remaining arguments to succeed; false at once once the game
# has stopped.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  while ((SECONDS < deadline)); do
    "$@" && return 0
    [[ -n $game ]] && ! alive && return 1
    sleep 0.1
  done
  return 1
}
driven=1  # cleared where the game could not be driven
failed() {
  echo "COULD NOT DRIVE THE GAME: $*"
  driven=0
  shot failure
  echo "--- the game's output ---"
  cat "$work/game.log" 2>/dev/null
}

# The save the game starts from: the first-run markers set, so that the game keeps the coins and the
# pistol.
save=$work/data/quenderfall
mkdir -p "$save"
"$SEED_SAVE" "$save/progress.db" IsFirstAttttttt=1 SoundOn=1 isCoinValue=1 isFirstTime=1 \
  cm.idc.cinvnre=$COINS Gun2Purchase=1 Gun2Power=0 || { echo "the save could not be written"; exit 2; }
# A value of the save, as the next start would read it.
saved() { "$READ_SAVE" "$save" "$1" 2>/dev/null; }

# Never reset: xdotool and the player connect and go all the time. The screen's pixels are kept in a file
# (-fbdir), so a screenshot is a copy of it that asks nothing of the X server while the frames are timed.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset -fbdir "$work" \
  3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
wait_for 10 test -s "$work/display" || { echo "Xvfb did not start: $(cat "$work/xvfb.log")"; exit 1; }
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY
shots=()
shot() {
  [[ -f $work/Xvfb_screen0 ]] || return 0
  cp "$work/Xvfb_screen0" "$SHOTS/$1.xwd" && shots+=("$1")
}

export QF_SYNC_LOG=$work/syncs QF_PRESENT_LOG=$work/presents QF_SYNC_DELAY_MS=$DELAY_MS
: >"$QF_SYNC_LOG"
: >"$QF_PRESENT_LOG"

started=$(now)
HOME=$work XDG_DATA_HOME=$work/data SDL_AUDIODRIVER=dummy LD_PRELOAD="$SLOW_SYNC:$PRESENT_LOG" "$PROGRAM" \
  >"$work/game.log" 2>&1 &
game=$!

window=""
find_window() {
  window=$(xdotool search --onlyvisible --name '^Quenderfall$' 2>/dev/null | head -n1) && [[ -n $window ]]
}
# A click at a design point (1024 x 768, origin at the bottom left) of the window, which it fills.
click() {
  xdotool mousemove --window "$window" $(($1 * WIDTH / 1024)) $((HEIGHT - $2 * HEIGHT / 768)) mousedown 1
  sleep 0.1
  xdotool mouseup 1
}
# A green button in sight within 30 units of design point ($1, $2); looked for only between the timed phases.
button_shows() {
  alive && "$PLAYER" look "$window" 2>/dev/null | awk -v x="$1" -v y="$2" \
    '$1 == "button" && ($2 - x) ^ 2 + ($3 - y) ^ 2 < 900 { found = 1 } END { exit !found }'
}
button_gone() { alive && ! button_shows "$@"; }

# The phases' bounds, as wall-clock times.
shop_from="" shop_to="" battle_from="" battle_to="" quit_from=""
drive() {
  if ! wait_for 30 find_window; then
    failed "the game's window did not appear$(alive || echo ': the game stopped')"
    return
  fi
  eval "$(xdotool getwindowgeometry --shell "$window")"  # WIDTH and HEIGHT
  wait_for 60 button_shows 680 135 || { failed "the main menu's Play button did not show"; return; }
  sleep 1
  shot 1-main-menu
  click 680 135  # Play
  wait_for 30 button_shows 762 695 || { failed "the level map did not show"; return; }
  sleep 0.5
  click 90 230  # the board of level 1, which opens the shop with its play button
  wait_for 30 button_shows 910 70 || { failed "the shop did not show"; return; }
  # As long as between two upgrades: each is bought 3 s after the save's last commit.
  sleep 3
  shot 2-shop-opened

  shop_from=$(now)
  local i
  for i in 1 2 3 4; do
    click 550 509  # the pistol card's upgrade button
    sleep 3
    shot "3-shop-upgrade-$i"
  done
  shop_to=$(now)
  alive || { failed "the game stopped in the shop"; return; }
  coins_after_shop=$(saved cm.idc.cinvnre)
  power_after_shop=$(saved Gun2Power)

  click 910 70  # the shop's play button: into Level 1
  wait_for 60 button_shows 675 241 || { failed "Level 1's welcome popup did not show"; return; }
  local clicks
  for ((clicks = 1; ; ++clicks)); do
    click 675 241  # OK
    wait_for 2 button_gone 675 241 && break
    alive || { failed "the game stopped at Level 1's welcome"; return; }
    ((clicks < 10)) || { failed "the welcome popup's OK did not answer 10 clicks"; return; }
  done

  # Space (the saw), held. The battle takes touches a moment after the popup goes, and logs each one it takes
  # ("X=... ,Y=..."): a press that came too soon is let go and made again.
  xdotool mousemove --window "$window" $((700 * WIDTH / 1024)) $((HEIGHT - 420 * HEIGHT / 768))
  local touches tries
  touches_after() { (($(grep -c '^X=' "$work/game.log") > $1)); }
  for ((tries = 1; ; ++tries)); do
    touches=$(grep -c '^X=' "$work/game.log")
    xdotool keydown space
    wait_for 2 touches_after "$touches" && break
    xdotool keyup space
    alive || { failed "the game stopped at the start of Level 1"; return; }
    ((tries < 5)) || { failed "Space (the saw) reached no battle in 5 presses"; return; }
    sleep 0.5
  done
  battle_from=$(now)
  # In pairs 0.2 s apart: the running saw's pictures change every 0.1 s, its sparks showing in every other
  # pair of them, so one of each pair shows sparks where the saw runs.
  local half=$((BATTLE_SECONDS / 2))
  sleep 1
  shot 4-battle-1s
  sleep 0.2
  shot 4-battle-1.2s
  sleep "$((half - 2)).8"
  shot "5-battle-${half}s"
  sleep 0.2
  shot "5-battle-${half}.2s"
  sleep "$((BATTLE_SECONDS - half - 1)).8"
  battle_to=$(now)
  shot "6-battle-${BATTLE_SECONDS}s"
  xdotool keyup space
  alive || { failed "the game stopped in the battle"; return; }
}
drive

# Quit as a desktop session ends it; the game writes what is left on the way out.
if alive; then
  quit_from=$(now)
  kill -TERM "$game"
  if wait_for 30 bash -c "! kill -0 $game 2>/dev/null"; then
    wait "$game"
    status=$?
    echo "the game quit with status $status in" \
      "$(awk -v a="$quit_from" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }') s"
  else
    echo "the game did not quit within 30 s of SIGTERM"
  fi
  game=""
fi

coins_at_end=$(saved cm.idc.cinvnre)
power_at_end=$(saved Gun2Power)

# The pictures, once the frames are no longer timed.
if command -v convert >/dev/null && convert -version 2>/dev/null | grep -q ImageMagick; then
  for name in "${shots[@]}"; do
    convert "xwd:$SHOTS/$name.xwd" "png:$SHOTS/$name.png" && rm -f "$SHOTS/$name.xwd"
  done
fi

first_frame=$(head -n1 "$QF_PRESENT_LOG")
echo
echo "every sync held ${DELAY_MS} ms"
echo "coins: $COINS in the save before the start, ${coins_after_shop:-?} after the shop (pistol upgrade" \
  "level ${power_after_shop:-?}), ${coins_at_end:-?} after quitting (pistol upgrade level ${power_at_end:-?})"

# The syncs of the save's files by phase, thread and file; the save folder's own syncs (which make a file's
# creation, deletion or rename last) are told beside them, not counted with them. A line of the sync log:
# start, held ms, real call ms, thread, id, call, file.
echo
echo "syncs of the save's files (progress.db*, Hidden.db*), by phase and thread:"
awk -v shop_from="$shop_from" -v shop_to="$shop_to" -v battle_from="$battle_from" -v battle_to="$battle_to" \
  -v first_frame="$first_frame" -v folder="$save" '
  function phase(t) {
    if (shop_from == "" || t < shop_from) return "1 start to the shop"
    if (t < shop_to) return "2 shop"
    if (battle_from == "" || t < battle_from) return "3 into Level 1"
    if (t < battle_to) return "4 battle"
    return "5 quitting"
  }
  function add(list, item) { return list == "" ? item : list ", " item }
  {
    file = $7
    for (i = 8; i <= NF; ++i) file = file " " $i
    name = file
    sub(/.*\//, "", name)
    p = phase($1 + 0)
    key = p SUBSEP $4
    phases[p] = 1
    if (file == folder) { dirs[key]++; dirsAll[$4]++; next }
    if (name !~ /^(progress\.db|Hidden\.db)/) { others[$4 " thread: " file]++; next }
    count[key]++
    held[key] += $2
    files[key, name]++
    total[$4]++
    byFile[$4 SUBSEP name]++
    if (first_frame != "" && $1 + 0 > first_frame + 0) inPlay[$4]++
  }
  END {
    n = 0
    for (p in phases) list[++n] = p
    for (i = 1; i <= n; ++i)
      for (j = i + 1; j <= n; ++j)
        if (list[j] < list[i]) { t = list[i]; list[i] = list[j]; list[j] = t }
    for (i = 1; i <= n; ++i) {
      p = list[i]
      for (t = 1; t <= 2; ++t) {
        thread = t == 1 ? "main" : "other"
        key = p SUBSEP thread
        if (!count[key] && !dirs[key]) continue
        by = ""
        for (k in files) {
          split(k, part, SUBSEP)
          if (part[1] SUBSEP part[2] == key) by = add(by, part[3] " x" files[k])
        }
        line = sprintf("  %-19s %-5s thread: %3d", substr(p, 3), thread, count[key])
        if (count[key]) line = line sprintf(" (%s), held %.0f ms in all", by, held[key])
        if (dirs[key]) line = line sprintf("; and the save folder x%d", dirs[key])
        print line
      }
    }
    for (t = 1; t <= 2; ++t) {
      thread = t == 1 ? "main" : "other"
      by = ""
      for (k in byFile) {
        split(k, part, SUBSEP)
        if (part[1] == thread) by = add(by, part[2] " x" byFile[k])
      }
      printf "  whole run, %-5s thread: %3d%s%s\n", thread, total[thread], by == "" ? "" : " (" by ")",
        dirsAll[thread] ? sprintf("; and the save folder x%d", dirsAll[thread]) : ""
    }
    printf "  once frames were presented: %d on the main thread, %d on other threads\n", inPlay["main"],
      inPlay["other"]
    by = ""
    for (k in others) by = add(by, k " x" others[k])
    if (by != "") printf "  other files synced: %s\n", by
  }' "$QF_SYNC_LOG"

# The waits between frames presented within a phase; then each wait over 45 ms, with the syncs on the main
# thread that it spans (a sync that ended after the frame before it and started before the frame after it).
gaps() {
  awk -v from="$1" -v to="$2" -v name="$3" '
    $1 >= from && $1 <= to {
      if (n++) {
        gap = 1000 * ($1 - last)
        if (gap > worst) worst = gap
        if (gap > 45) ++over
        if (gap > 20) ++slow
      }
      last = $1
    }
    END {
      if (n < 2) { printf "  %-7s no frames presented\n", name; exit }
      printf "  %-7s %5.1f s, %4d frames (%.1f a second), longest wait %.1f ms, %d waits over 45 ms, " \
        "%d over 20 ms\n", name, to - from, n, n / (to - from), worst, over, slow
    }' "$QF_PRESENT_LOG"
}
long_waits() {
  awk -v from="$1" -v to="$2" -v name="$3" '
    FNR == NR {
      if ($4 == "main") {
        ++n
        start[n] = $1
        stop[n] = $1 + $2 / 1000
        file = $7
        sub(/.*\//, "", file)
        what[n] = file " " $2 " ms"
      }
      next
    }
    $1 >= from && $1 <= to {
      if (seen++ && $1 - last > 0.045) {
        by = ""
        for (i = 1; i <= n; ++i)
          if (stop[i] > last && start[i] < $1) by = by (by == "" ? "" : ", ") what[i]
        printf "    %-7s at %5.2f s: %5.1f ms, %s\n", name, last - from, 1000 * ($1 - last),
          by == "" ? "no sync on the main thread" : "the main thread synced " by
      }
      last = $1
    }' "$QF_SYNC_LOG" "$QF_PRESENT_LOG"
}
echo
echo "frames presented:"
[[ -n $first_frame ]] &&
  awk -v a="$started" -v b="$first_frame" 'BEGIN { printf "  the first %.2f s after the start\n", b - a }'
[[ -n $shop_to ]] && gaps "$shop_from" "$shop_to" shop
[[ -n $battle_to ]] && gaps "$battle_from" "$battle_to" battle
if [[ -n $shop_to ]]; then
  waits=$(long_waits "$shop_from" "$shop_to" shop)
  [[ -n $battle_to ]] && waits+=$'\n'$(long_waits "$battle_from" "$battle_to" battle)
  waits=$(sed '/^$/d' <<<"$waits")
  echo "  each wait over 45 ms (from the start of its phase):"
  echo "${waits:-    none}"
fi

cp "$QF_SYNC_LOG" "$SHOTS/syncs.log"
cp "$QF_PRESENT_LOG" "$SHOTS/presents.log"
echo
echo "screenshots, in $SHOTS: ${shots[*]}"
echo "the logs beside them: syncs.log (start, held ms, real call ms, thread, id, call, file), presents.log"
if ((driven)) && [[ ${power_after_shop:-} != 4 ]]; then
  echo "COULD NOT DRIVE THE GAME: the save holds pistol upgrade level '${power_after_shop:-}' after the" \
    "shop, not 4"
  driven=0
fi
((driven)) || exit 1
exit 0
