#!/usr/bin/env bash
# The built game in a real X window under its own Xvfb, played by xdotool and photographed:
# the launch scene, the open gate, the two message boxes at the finish, and Quit. The sound
# goes to a PulseAudio server of the test's own; its recording is checked for the cues at
# their moments, and the whole race for its levels and the stop at the finish.
#
#   realwindow-test.sh <horserace binary> [folder for the screenshots and the recording]
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/sound-server.sh"

game=$1
shots=${2:-$work/shots}
mkdir -p "$shots"
recording=$shots/race.raw
measures=$(dirname "$0")/../sounds/sound_measures.py

# RMS level of the recording between two times.
level() {
    local from to
    from=$(at "$1" "-$audio_open")
    to=$(at "$2" "-$audio_open")
    sox -t raw -r 44100 -e signed -b 16 -c 2 "$recording" -n trim "$from" "=$to" stat 2>&1 |
        awk '/RMS +amplitude/ { print $3 }'
}

expect_sound() { # from to loud|silent what
    local rms
    rms=$(level "$1" "$2")
    if [[ $3 == loud ]]; then
        awk -v r="$rms" 'BEGIN { exit !(r > 0.005) }' || fail "$4: RMS $rms, expected sound"
    else
        awk -v r="$rms" 'BEGIN { exit !(r < 0.0005) }' || fail "$4: RMS $rms, expected silence"
    fi
    echo "ok: $4 (RMS $rms)"
}

start_xvfb
start_sound_server "$recording"
audio_open=$sound_server_started
start_game "$game"
sleep 1

launch=$(shoot launch)
expect_pixel "$launch" 300 300 0,255,0 "field green"
expect_pixel "$launch" 1200 900 0,255,0 "the rest of a large screen is field"
expect_pixel "$launch" 48 300 255,0,0 "finish line"
expect_pixel "$launch" 760 76 192,192,192 "gate bar"
expect_pixel "$launch" 400 48 255,255,255 "upper rail"
eval "$(xdotool getwindowgeometry --shell "$game_window" | grep -E '^(WIDTH|HEIGHT)=')"
[[ $WIDTH == 1280 && $HEIGHT == 1024 ]] || fail "window is ${WIDTH}x${HEIGHT}, not maximized"
echo "ok: maximized"

click_option 3
click_start
started=$(now)
sleep 1
fanfare=$(shoot fanfare)
expect_pixel "$fanfare" 760 76 192,192,192 "gate still shut during the fanfare"
expect_pixel "$fanfare" 400 516 0,255,0 "start button gone"

sleep 8.6
racing=$(shoot racing)
expect_pixel "$racing" 760 76 0,255,0 "gate bar gone once the gate opens"
expect_pixel "$racing" 740 300 0,255,0 "front gate bar gone"

box=$(wait_box 30)
finish=$(now)
sleep 0.3
shoot winner >/dev/null
answer_box "$box"
echo "ok: winner announced"
box=$(wait_box 5)
sleep 0.3
shoot verdict >/dev/null
answer_box "$box"
echo "ok: verdict shown"

sleep 0.5
finished=$(shoot finished)
[[ $(pixel "$finished" 412 516) != 0,255,0 ]] || fail "no Quit button after the race"
echo "ok: Quit shown"

click_quit
wait_exit 5
status=$exit_status
[[ $status == 0 ]] || fail "Quit ended the program with status $status"
echo "ok: Quit ends the program with status 0"

# The recording, now that it is complete.
sleep 0.5
stop_sound_server
expect_sound "$(at "$audio_open" 0.3)" "$(at "$started" -0.3)" silent "silence before Start"
expect_sound "$(at "$started" 0.3)" "$(at "$started" 3)" loud "the fanfare after Start"
expect_sound "$(at "$started" 9.5)" "$(at "$started" 11)" loud "the gate and hoofbeats after the gate opens"
expect_sound "$(at "$finish" 1)" "$(at "$finish" 1.5)" silent "silence once the winner is announced"
"$measures" race "$recording" --check || fail "the recorded race is out of its limits"
echo "ok: the recorded race peaks, balances and stops within its limits"
