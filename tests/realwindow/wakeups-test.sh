#!/usr/bin/env bash
# The built game left alone before Start and after the verdict: its threads sleep. Each
# thread's context switches (voluntary and not, from /proc) are counted over a few seconds
# of each phase; a clock ticking at 64 Hz would wake the main thread 64 times a second, and
# an audio output mixing silence its own thread some 40 times more. While the runners
# gallop the main thread wakes once a tick: it sleeps (a voluntary switch) only between
# ticks, unless a frame's drawing or its way to the X server makes it wait as well.
#
#   wakeups-test.sh <horserace binary>
source "$(dirname "$0")/lib.sh"

game=$1
seconds=3
# Far below the 64 Hz tick: what is left is the odd event of the window system.
most_a_second=8
export SDL_AUDIODRIVER=dummy

# "<tid> <switches>" for every thread of the game.
switches() {
    local task
    for task in /proc/"$game_pid"/task/*; do
        awk -v tid="${task##*/}" '/^(non)?voluntary_ctxt_switches:/ { n += $2 } END { print tid, n }' \
            "$task/status" 2>/dev/null || true
    done
}

# Counts the switches of the threads alive at both ends of $seconds, prints them a second
# for the whole game and for each thread, and fails if the whole game passes the limit.
expect_asleep() { # phase
    local before after
    before=$(switches)
    sleep "$seconds"
    after=$(switches)
    local report
    report=$(awk -v s="$seconds" -v most="$most_a_second" -v game="$game_pid" '
        NR == FNR { before[$1] = $2; next }
        $1 in before {
            d = $2 - before[$1]
            total += d
            if (d > 0) {
                comm = "?"
                getline comm <("/proc/" game "/task/" $1 "/comm")
                threads = threads sprintf(" %s %.1f", comm, d / s)
            }
        }
        END { printf "%.1f a second (%s )\n", total / s, threads; exit !(total / s <= most) }' \
        <(echo "$before") <(echo "$after")) || fail "$1: $report, more than $most_a_second"
    echo "ok: $1: $report"
}

# The main thread's voluntary switches (the times it went to sleep) over 2 s of the race, a
# second, with room for the odd event of the window system; preemption by other work on a
# busy machine is not counted.
tick_hz=64
main_sleeps() { awk '/^voluntary_ctxt_switches:/ { print $2 }' "/proc/$game_pid/task/$game_pid/status"; }
expect_one_wake_a_tick() { # phase
    local before after rate
    before=$(main_sleeps)
    sleep 2
    after=$(main_sleeps)
    rate=$(((after - before) / 2))
    ((rate <= tick_hz + most_a_second)) ||
        fail "$1: the main thread slept $rate times a second, more than once a tick ($tick_hz) and $most_a_second"
    echo "ok: $1: the main thread slept $rate times a second (a tick: $tick_hz a second)"
}

start_xvfb
start_game "$game"
# The sounds load just after the first frame, before the game answers a click.
wait_answering 1
expect_asleep "choosing, before Start"

click_start
wait_fanfare
wait_gate_open
expect_one_wake_a_tick "racing"
answer_box "$(wait_box 30)"
answer_box "$(wait_box 5)"
# Quit appears with the verdict answered.
wait_quit_shown
expect_asleep "finished, after the verdict"

click_quit
wait_exit 5
