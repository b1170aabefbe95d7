#!/usr/bin/env bash
# The game's stream as the sound server holds it while the fanfare plays: the name volume
# mixers show (競馬予想), the game's icon and the role, read back from the server itself, the
# PulseAudio way (pactl) and PipeWire's own (pw-dump) wherever the server speaks it. The role
# is "game" to PulseAudio and "Game" to PipeWire, whose roles are capitalised. Then on each
# server a race whose server ends and starts again while the runners gallop, as a desktop's
# audio service restarts: the race runs on to its verdict, and the server's recording has the
# race's sound again within a second of the restart (fanfare-restart-test.sh does the same
# in the fanfare).
#
#   stream-test.sh <horserace binary> <application id> [servers: pulseaudio, pipewire and
#                  pipewire-alone unless named; see servers.sh]
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/sound-server.sh"

game=$1
app_id=$2
shift 2
kinds=("$@")
((${#kinds[@]})) || kinds=(pulseaudio pipewire pipewire-alone)

# Whether the server holds a stream of the game's, seen through $1.
stream_held() { [[ -n $(stream_properties "$game_pid" "$1") ]]; }

expect_properties() { # pactl|pw-dump key=value...
    local how=$1 props wanted
    shift
    wait_for 5 "the game's stream seen through $how" stream_held "$how"
    props=$(stream_properties "$game_pid" "$how")
    for wanted in "$@"; do
        grep -qxF "$wanted" <<<"$props" ||
            fail "through $how the stream has no $wanted; it has: $(tr '\n' ' ' <<<"$props")"
    done
    echo "ok: through $how the stream has $*"
}

start_xvfb
for kind in "${kinds[@]}"; do
    echo "$kind:"
    start_server "$kind"
    start_game "$game"
    click_start
    wait_fanfare

    if [[ $kind != pipewire-alone ]]; then
        expect_properties pactl application.name=競馬予想 media.name=競馬予想 "application.icon_name=$app_id" media.role=game
    fi
    if [[ $kind != pulseaudio ]]; then
        # PipeWire's key for the icon; pipewire-pulse renames PulseAudio's application.icon_name to it.
        expect_properties pw-dump application.name=競馬予想 media.name=競馬予想 "application.icon-name=$app_id" media.role=Game
    fi
    stop_game
    stop_server
done

# The servers above pointed these into their own folders, gone with them.
export XDG_RUNTIME_DIR=$work/runtime
unset PULSE_RUNTIME_PATH
for kind in "${kinds[@]}"; do
    echo "$kind, restarted in the race:"
    start_sound_server "$work/before.raw" "$kind"
    start_game "$game"
    click_start
    wait_fanfare
    wait_gate_open
    # The hoofbeats sound from the gate to the finish, some six seconds on.
    sleep 1.5
    restart_sound_server "$work/after.raw"
    answer_race
    echo "ok: the race ran on to its verdict"
    back=$(first_sound "$work/after.raw")
    [[ $back != none ]] || fail "no sound in the recording after the server restarted"
    awk -v b="$back" 'BEGIN { exit !(b <= 1.0) }' || fail "the sound came back $back s after the restart"
    echo "ok: the sound came back $back s after the server restarted"
    click_quit
    wait_exit 5
    stop_sound_server
    export XDG_RUNTIME_DIR=$work/runtime
    unset PULSE_RUNTIME_PATH
done

