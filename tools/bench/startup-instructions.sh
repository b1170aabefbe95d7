#!/usr/bin/env bash
# Start-up counted in instructions: what the main thread executes from exec to the first
# painted frame, under valgrind's callgrind, for the game (its start-up probe) and for its
# floor, the Japanese-text window, in interleaved runs under an Xvfb of its own. Both end at
# once at their first frame, so the count stops there in both. On a shared machine wall-clock
# start-up moves by more than the few per cent between the two; the count holds still to a
# fraction of a per cent. Figures only. Given a folder, each run's main-thread profile is
# left there for callgrind_annotate.
#
#   startup-instructions.sh <build dir> [runs] [folder for the profiles]
source "$(dirname "$0")/../../tests/realwindow/lib.sh"

build=$1
runs=${2:-3}
keep=${3:-}
bench=$build/tools/bench

if ! command -v valgrind >/dev/null; then
    echo "no valgrind here: skipped"
    exit 0
fi
[[ -z $keep ]] || mkdir -p "$keep"

start_xvfb -screen 0 1280x1024x24

# The main thread's instructions in one run of a program, to its first frame. The process's
# own profile is told by its id: callgrind follows a fork (Qt's D-Bus thread forks to look for
# a session bus) and the child writes a profile of its own under the same command line.
count() { # name, program and its arguments
    local name=$1 status=0 pid
    shift
    # shellcheck disable=SC2016 # expanded by the shell that becomes valgrind
    SDL_AUDIODRIVER=dummy timeout 300 sh -c 'echo $$ >"$0"; exec "$@"' "$work/pid" \
        valgrind --tool=callgrind --separate-threads=yes --callgrind-out-file="$work/$name.%p" "$@" \
        >"$work/$name.stdout" 2>"$work/$name.log" || status=$?
    ((status != 124)) || fail "${1##*/} under callgrind did not reach its first frame within 300 s"
    ((status == 0)) || fail "${1##*/} under callgrind ended with status $status: $(tail -n 20 "$work/$name.log")"
    grep -qx first-frame "$work/$name.stdout" || fail "${1##*/} under callgrind printed no first frame"
    read -r pid <"$work/pid"
    # Thread 1 is the main thread. Callgrind 3.19 and 3.24 write the whole count both as
    # "summary:" in the header and as "totals:" at the end; the format makes "totals:" the
    # one to read.
    local profile=$work/$name.$pid-01 total
    total=$(awk '$1 == "totals:" { print $2 }' "$profile")
    [[ -n $total ]] || total=$(awk '$1 == "summary:" { print $2 }' "$profile")
    [[ -n $total ]] || fail "no count in the callgrind profile of ${1##*/}"
    [[ -z $keep ]] || cp "$profile" "$keep/$name.callgrind"
    rm -f "$work/$name".*
    echo "$total"
}

# One plain start of each first, so that both find the font caches written.
SDL_AUDIODRIVER=dummy timeout 30 "$bench/horserace_text_window" >/dev/null 2>&1 || fail "the Japanese-text window did not start"
SDL_AUDIODRIVER=dummy timeout 30 "$bench/horserace_startup_probe" --first-frame >/dev/null 2>&1 ||
    fail "the start-up probe did not start"

game_counts=()
text_counts=()
for i in $(seq "$runs"); do
    # Alternating which goes first, so that neither always follows the other.
    if ((i % 2)); then
        game_counts+=("$(count "game.$i" "$bench/horserace_startup_probe" --first-frame)")
        text_counts+=("$(count "text.$i" "$bench/horserace_text_window")")
    else
        text_counts+=("$(count "text.$i" "$bench/horserace_text_window")")
        game_counts+=("$(count "game.$i" "$bench/horserace_startup_probe" --first-frame)")
    fi
done

median() {
    sort -n | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
game_median=$(printf '%s\n' "${game_counts[@]}" | median)
text_median=$(printf '%s\n' "${text_counts[@]}" | median)
millions() { printf '%s\n' "$@" | awk '{ printf "%s%.2f", (NR > 1 ? ", " : ""), $1 / 1e6 }'; }
awk -v g="$game_median" -v t="$text_median" -v gr="$(millions "${game_counts[@]}")" -v tr="$(millions "${text_counts[@]}")" 'BEGIN {
    printf "game: median %.2f M instructions (runs: %s)\n", g / 1e6, gr
    printf "Japanese-text window (floor): median %.2f M instructions (runs: %s)\n", t / 1e6, tr
    printf "game / Japanese-text window: %.3fx, %+.2f M (goal at most 1.05x)\n", g / t, (g - t) / 1e6
}'
