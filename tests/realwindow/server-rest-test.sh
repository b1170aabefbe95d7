#!/usr/bin/env bash
# The built game standing still before Start and after the verdict costs its sound server
# what the server costs alone, and the server's sink suspends: the game's audio output is
# closed. The server's context switches and CPU time (all its processes, from /proc) are
# counted over a few seconds with no game, and in each phase with the game.
#
#   server-rest-test.sh <horserace binary> pulseaudio|pipewire
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/servers.sh"

game=$1
kind=$2
seconds=4
# What the game may add, besides as much again as the server alone to the server's own figures: the odd event, and the noise of an idle
# PipeWire, whose own figures vary from 15 to 70 switches a second from one count to the
# next. An open output costs the server 170 (PulseAudio) to 700 (PipeWire) switches a
# second and 1 to 3 % of a core.
most_switches=40
most_cpu=0.3

start_xvfb -screen 0 1280x1024x24
start_server "$kind"
wait_for 10 "the sink suspended with no stream" sink_settled 1
read -r alone_switches alone_cpu <<<"$(server_cost "$seconds")"
echo "ok: $kind alone: $alone_switches switches a second, $alone_cpu % of a core"

# Whether a count is within what the server alone costs, with the allowance above.
within_rest() { # switches cpu
    awk -v s="$1" -v c="$2" -v as="$alone_switches" -v ac="$alone_cpu" -v ms="$most_switches" \
        -v mc="$most_cpu" 'BEGIN { exit !(s <= 2 * as + ms && c <= 2 * ac + mc) }'
}

# The server's cost in a phase, counted twice at most: an open output costs it in every
# count, while a busy machine can make one count of an idle PipeWire noisy.
expect_resting() { # phase
    wait_for 12 "the sink suspended for a second $1" sink_settled 1
    local switches cpu counts=()
    for _ in 1 2; do
        read -r switches cpu <<<"$(server_cost "$seconds")"
        sink_suspended || fail "$1: the sink woke up ($(sink_state))"
        counts+=("$switches switches a second and $cpu % of a core")
        if within_rest "$switches" "$cpu"; then
            echo "ok: $1: $switches switches a second, $cpu % of a core, the sink suspended"
            return 0
        fi
    done
    fail "$1: the server works at ${counts[0]}, then ${counts[1]}; alone at $alone_switches and $alone_cpu"
}

start_game "$game"
expect_resting "before Start"

click_start
wait_fanfare
wait_for 5 "the sink running for the fanfare" test "$(sink_state)" = running
echo "ok: the sink runs for the race"
answer_race
expect_resting "after the verdict"

click_quit
wait_exit 5
[[ $exit_status == 0 ]] || fail "Quit ended the program with status $exit_status"
[[ ! -s $work/game.log ]] || fail "the game printed: $(cat "$work/game.log")"
echo "ok: nothing on stderr"
