#!/usr/bin/env bash
# The built game in a real X window under its own Xvfb, played by xdotool and photographed:
# the launch scene, the open gate, the two message boxes at the finish, and Quit. The sound
# goes to SDL's disk driver, and the recording is checked for the cues at their moments.
#
#   realwindow-test.sh <horserace binary> [folder for the screenshots]
source "$(dirname "$0")/lib.sh"

game=$1
shots=${2:-$work/shots}
mkdir -p "$shots"
export SDL_AUDIODRIVER=disk
export SDL_DISKAUDIOFILE=$work/sound.raw

# How much the disk driver has written so far, in seconds of sound. It writes in real time
# while the output runs and nothing while the output rests, so the recording holds what was
# mixed and not when: the checks below note where it stood at each moment.
written() {
    stat -c %s "$SDL_DISKAUDIOFILE" | awk '{ printf "%.3f", $1 / (44100 * 4) }'
}

# RMS level of the recording between two points of it, in seconds.
level() {
    sox -t raw -r 44100 -e signed -b 16 -c 2 "$SDL_DISKAUDIOFILE" -n trim "$1" "=$2" stat 2>&1 |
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

# The output rested between two points of the run: less than half the time between them
# was written.
expect_rest() { # written at the first, written at the second, seconds between them, what
    awk -v a="$1" -v b="$2" -v s="$3" 'BEGIN { exit !(b - a < s / 2) }' ||
        fail "$4: $(at "$2" "-$1") s written over $3 s"
    echo "ok: $4 ($(at "$2" "-$1") s written over $3 s)"
}

start_xvfb
start_game "$game"
# The output opens after the first frame, and a second later the sounds are surely ready.
opened=$(now)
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
before_start=$(written)
expect_rest 0 "$before_start" "$(at "$(now)" "-$opened")" "the output rests until Start"
click_start
started=$(now)
sleep 1
fanfare=$(shoot fanfare)
expect_pixel "$fanfare" 760 76 192,192,192 "gate still shut during the fanfare"
expect_pixel "$fanfare" 400 516 0,255,0 "start button gone"

sleep 8.6
racing=$(shoot racing)
at_gate=$(written)
expect_pixel "$racing" 760 76 0,255,0 "gate bar gone once the gate opens"
expect_pixel "$racing" 740 300 0,255,0 "front gate bar gone"

box=$(wait_box 30)
sleep 1
after_finish=$(written)
after_finish_time=$(now)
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
expect_rest "$after_finish" "$(written)" "$(at "$(now)" "-$after_finish_time")" \
    "the output rests once the winner is announced"
[[ $(pixel "$finished" 412 516) != 0,255,0 ]] || fail "no Quit button after the race"
echo "ok: Quit shown"

click_quit
wait_exit 5
status=$exit_status
[[ $status == 0 ]] || fail "Quit ended the program with status $status"
echo "ok: Quit ends the program with status 0"

# The recording, now that it is complete.
# SDL may have mixed a buffer or two before the output first rested.
if awk -v w="$before_start" 'BEGIN { exit !(w > 0.01) }'; then
    expect_sound 0 "$before_start" silent "silence before Start"
else
    echo "ok: silence before Start (nothing written)"
fi
expect_sound "$(at "$before_start" 0.3)" "$(at "$before_start" 3)" loud "the fanfare after Start"
# The gate tick came 9 s after Start and 0.6 s before at_gate; the output has run since.
expect_sound "$(at "$at_gate" -0.5)" "$at_gate" loud "the gate and hoofbeats after the gate opens"
