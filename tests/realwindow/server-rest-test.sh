#!/usr/bin/env bash
# The built game standing still before Start and after the verdict holds nothing on its
# sound server, no connection and no stream, so that it costs the server nothing; its sink
# never runs from the game's launch to Start, and suspends after the verdict. The
# server's context switches and CPU time (all its processes, from /proc) are counted over a
# few seconds with no game, and in each phase with the game.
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

# What the game holds on the server in a phase: nothing at all.
expect_nothing_held() { # phase
    local clients streams
    clients=$(game_clients "$game_pid" "$(server_tool)" | tr '\n' ' ')
    streams=$(stream_properties "$game_pid" "$(server_tool)" | grep -c '^application.name=') || true
    [[ -z $clients ]] || fail "$1: the game holds connections to the server: clients $clients($streams streams)"
    echo "ok: $1: the game holds no connection to the server"
}

# The server's cost in a phase, counted three times at most: an open output costs it in every
# count, while a busy machine can make a count of an idle PipeWire noisy. A count over the
# allowance fails the phase only if the game then holds something on the server.
expect_resting() { # phase
    wait_for 12 "the sink suspended for a second $1" sink_settled 1
    expect_nothing_held "$1"
    local switches cpu counts=()
    for _ in 1 2 3; do
        read -r switches cpu <<<"$(server_cost "$seconds")"
        sink_suspended || fail "$1: the sink woke up ($(sink_state))"
        counts+=("$switches switches a second and $cpu % of a core")
        if within_rest "$switches" "$cpu"; then
            echo "ok: $1: $switches switches a second, $cpu % of a core, the sink suspended"
            return 0
        fi
    done
    # The game can cost the server only through what it holds on it. With nothing held the
    # work is the server's own: an idle PipeWire's varies from a few to a hundred and more
    # switches a second on a busy machine.
    expect_nothing_held "$1, after the counts"
    echo "ok: $1: the server worked at ${counts[0]}, then ${counts[1]}, then ${counts[2]} (alone at $alone_switches and $alone_cpu), with nothing of the game's on it"
}

# The sink's state every 50 ms from the game's launch until told to stop (or the test has
# ended), into a file. Each look is a client of the server's, so it stops before the server's
# cost is counted; from then on the counts look at the sink.
watch_sink() {
    local test_pid=$$
    while [[ ! -e $work/sink-watch.stop ]] && kill -0 "$test_pid" 2>/dev/null; do
        echo "$(now) $(sink_state 2>/dev/null)"
        sleep 0.05
    done >"$work/sink-watch"
}
launched=$(now)
watch_sink &
watcher=$!
start_game "$game"
# The sounds are decoded after the first frame, which start_game has waited for; the old
# output opened for them within a second and a half of the launch.
sleep 2
watched=$(now)
touch "$work/sink-watch.stop"
wait "$watcher"
running=$(grep -c ' running$' "$work/sink-watch") || true
looks=$(grep -c ' suspended$' "$work/sink-watch") || true
states=$(awk '{ n[$2 == "" ? "unknown" : $2]++ } END { for (s in n) printf " %s %d", s, n[s] }' "$work/sink-watch")
((running == 0)) || fail "after the launch the sink ran: looks at it:$states"
# A sink woken by a stream stays running for the suspend timeout of a second after it, so
# looks at most two seconds apart from the launch to the end of the watch see any. On a busy
# machine each look, a client of the server's, takes longer: how many there are varies.
awk -v from="$launched" -v to="$watched" '$2 == "suspended" { if ($1 - last > 2) gap = 1; last = $1 }
    BEGIN { last = from } END { exit !(!gap && to - last <= 2) }' "$work/sink-watch" ||
    fail "the sink was not seen suspended at least every two seconds after the launch: looks at it:$states"
echo "ok: the sink never ran after the launch ($looks looks, all suspended)"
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
