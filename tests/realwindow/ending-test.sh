#!/usr/bin/env bash
# Ends the real game in one phase of the race, by the window's close box (the message a
# window manager sends) or by SIGTERM, and checks that it ends at once: status 0 for the
# close box, the signal's status for SIGTERM. Prints how long the ending took.
#
#   ending-test.sh <horserace binary> <send_close binary> close|term <phase>
#   phase: choosing | fanfare | racing | message | finished
source "$(dirname "$0")/lib.sh"

game=$1
send_close=$2
how=$3
phase=$4
export SDL_AUDIODRIVER=dummy

start_xvfb
start_game "$game"
case $phase in
    choosing) ;;
    fanfare) click_start; wait_fanfare ;;
    racing) click_start; wait_gate_open ;;
    message) click_start; wait_box 30 >/dev/null ;;
    finished)
        click_start
        answer_box "$(wait_box 30)"
        answer_box "$(wait_box 5)"
        ;;
    *) fail "unknown phase $phase" ;;
esac

asked=$(now)
if [[ $how == close ]]; then
    "$send_close" "$game_window"
    expected=0
else
    kill -TERM "$game_pid"
    expected=143
fi
wait_exit 5
status=$exit_status
took=$(awk -v a="$asked" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }')
[[ $status == "$expected" ]] || fail "$how during $phase: status $status, not $expected"
echo "ok: $how during $phase ends the game with status $status after ${took} s"
