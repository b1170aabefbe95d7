#!/usr/bin/env bash
# The memory part of scripts/bench alone, repeated: peak RSS (VmHWM) of the game after a
# whole race against the Japanese-text window (the floor), under an Xvfb of its own. Given
# more than one build, each run measures every build's game and floor, in an order that
# rotates from run to run, so that a change is measured against the same load as the tree
# before it. With SMAPS_DIR set, each process's /proc/<pid>/smaps is kept there
# (game-<build number>-<run>, text-<build number>-<run>), taken where its peak is read, for
# tools/bench/smaps-diff.awk.
#
#   tools/bench/memory.sh <runs> <build dir>...
set -euo pipefail
runs=$1
shift
builds=()
for b in "$@"; do builds+=("$(realpath "$b")"); done
((${#builds[@]})) || {
    echo "usage: $0 <runs> <build dir>..." >&2
    exit 2
}
export LAYOUT_POINT=${LAYOUT_POINT:-${builds[0]}/tests/layout_point}

source "$(dirname "$0")/../../tests/realwindow/lib.sh"

text_pid=
stop_text() { if [[ -n $text_pid ]]; then kill "$text_pid" 2>/dev/null || true; fi; }
trap 'stop_text; cleanup' EXIT

peak_rss_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
# Resident kB of the process's mappings of sound files. How much of a mapped file is
# resident follows the page cache as much as what was played: two copies of one file can
# come out a good part of it apart, so builds compared with one another are best given one
# SE folder (a link to one build's).
mapped_sounds_kb() {
    awk '/^[0-9a-f]+-[0-9a-f]+ / { sound = tolower($NF) ~ /\.(wav|mid|sf2)$/ }
         sound && $1 == "Rss:" { kb += $2 } END { print kb + 0 }' "/proc/$1/smaps"
}
keep_smaps() { # pid name
    [[ -z ${SMAPS_DIR:-} ]] || cat "/proc/$1/smaps" >"$SMAPS_DIR/$2"
}

box_or_quit() {
    box_found && return 0
    found_box=
    point_changed 0,255,0 quit
}

# The game as the bench races it: a runner chosen, Start, every box answered, then Quit.
game_run() { # build dir, name for its smaps
    SDL_AUDIODRIVER=dummy start_game "$1/bin/horserace"
    wait_answering 1
    click_start
    wait_gate_open
    local box
    box=$(wait_box 20)
    while [[ -n $box ]]; do
        answer_box "$box"
        wait_for 5 "a message box or Quit" box_or_quit
        box=$found_box
    done
    game_kb=$(peak_rss_kb "$game_pid")
    game_now_kb=$(rss_kb "$game_pid")
    sounds_kb=$(mapped_sounds_kb "$game_pid")
    keep_smaps "$game_pid" "$2"
    click_quit
    wait_exit 5
}

text_run() { # build dir, name for its smaps
    "$1/tools/bench/horserace_text_window" --stay >"$work/text-stay.txt" 2>/dev/null &
    text_pid=$!
    wait_for 10 "the Japanese-text window painted" test -s "$work/text-stay.txt"
    text_kb=$(peak_rss_kb "$text_pid")
    keep_smaps "$text_pid" "$2"
    kill "$text_pid"
    wait "$text_pid" 2>/dev/null || true
    text_pid=
    rm -f "$work/text-stay.txt"
}

mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k * 1024 / 1e6 }'; }

start_xvfb
for ((i = 0; i < ${#builds[@]}; i++)); do echo "build $i: ${builds[i]}"; done
# The game's resident set at the end as well (below the peak, the peak was passing), and how
# much of it is sound files mapped.
echo "run build game-MB floor-MB over-MB game-at-end-MB mapped-sounds-MB (MB = 10^6 bytes)"
for run in $(seq "$runs"); do
    for ((k = 0; k < ${#builds[@]}; k++)); do
        b=$(((run + k) % ${#builds[@]}))
        # Which of the two goes first alternates as well.
        if ((run % 2)); then
            game_run "${builds[b]}" "game-$b-$run"
            text_run "${builds[b]}" "text-$b-$run"
        else
            text_run "${builds[b]}" "text-$b-$run"
            game_run "${builds[b]}" "game-$b-$run"
        fi
        echo "$run $b $(mb "$game_kb") $(mb "$text_kb") $(mb $((game_kb - text_kb))) $(mb "$game_now_kb") $(mb "$sounds_kb")"
    done
done
