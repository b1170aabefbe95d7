#!/usr/bin/env bash
# On each server a race whose server ends and starts again during the fanfare, as a desktop's
# audio service restarts: the fanfare goes on where it would be by then, so the server's
# recording has it again within a second of the restart, long before the gate, and the race
# runs on to its verdict.
#
#   fanfare-restart-test.sh <horserace binary> [servers: pulseaudio, pipewire and
#                           pipewire-alone unless named; see servers.sh]
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/sound-server.sh"

game=$1
shift
kinds=("$@")
((${#kinds[@]})) || kinds=(pulseaudio pipewire pipewire-alone)

start_xvfb
for kind in "${kinds[@]}"; do
    echo "$kind, restarted in the fanfare:"
    start_sound_server "$work/before.raw" "$kind"
    start_game "$game"
    click_start
    wait_fanfare
    # The fanfare plays for some nine seconds, up to the gate.
    sleep 2
    restart_sound_server "$work/after.raw"
    sleep 1.5
    # Nothing else sounds before the gate.
    point_shows 192,192,192 gate-bar 0 || fail "the gate opened within four seconds of Start"
    back=$(first_sound "$work/after.raw")
    [[ $back != none ]] || fail "no fanfare in the recording after the server restarted"
    awk -v b="$back" 'BEGIN { exit !(b <= 1.0) }' || fail "the fanfare came back $back s after the restart"
    echo "ok: the fanfare came back $back s after the server restarted"
    answer_race
    click_quit
    wait_exit 5
    stop_sound_server
    export XDG_RUNTIME_DIR=$work/runtime
    unset PULSE_RUNTIME_PATH
done
