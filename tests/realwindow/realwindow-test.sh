#!/usr/bin/env bash
# The built game in a real X window under its own Xvfb, played by xdotool and photographed:
# the launch scene, the open gate, the two message boxes at the finish, and Quit. The sound
# goes to a PulseAudio server of the test's own; its recording is checked for the cues at
# their moments, and the whole race for its levels and the stop at the finish.
#
#   realwindow-test.sh <horserace binary> [folder for the screenshots and the recording]
#                      [sound server: pulseaudio, pipewire or pipewire-alone; see servers.sh]
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/sound-server.sh"

game=$1
shots=${2:-$work/shots}
mkdir -p "$shots"
recording=$shots/race.raw
measures=$(dirname "$0")/../assets/sounds/sound_measures.py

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
    [[ $rms =~ ^[0-9.]+$ ]] || fail "$4: nothing recorded from $1 to $2 (RMS '$rms')"
    if [[ $3 == loud ]]; then
        awk -v r="$rms" 'BEGIN { exit !(r > 0.005) }' || fail "$4: RMS $rms, expected sound"
    else
        awk -v r="$rms" 'BEGIN { exit !(r < 0.0005) }' || fail "$4: RMS $rms, expected silence"
    fi
    echo "ok: $4 (RMS $rms)"
}

# Whether the recording reaches the time $1.
recorded_until() {
    awk -v size="$(stat -c %s "$recording")" -v t="$1" -v open="$audio_open" \
        'BEGIN { exit !(size / (44100 * 4) >= t - open) }'
}

start_xvfb
start_sound_server "$recording" "${3:-pulseaudio}"
audio_open=$sound_server_started
start_game "$game"
# A second of the scene before Start goes into the recording, to be checked for silence.
wait_for 5 "a second of the launch scene recorded" recorded_until "$(at "$(now)" 1)"

launch=$(shoot launch)
expect_pixel "$launch" 300 300 0,255,0 "field green"
expect_pixel "$launch" 1200 900 0,255,0 "the rest of a large screen is field"
expect_point "$launch" 255,0,0 "finish line" finish-line
expect_point "$launch" 192,192,192 "gate bar" gate-bar 0
expect_point "$launch" 255,255,255 "upper rail" upper-rail
eval "$(xdotool getwindowgeometry --shell "$game_window" | grep -E '^(WIDTH|HEIGHT)=')"
[[ $WIDTH == 1280 && $HEIGHT == 1024 ]] || fail "window is ${WIDTH}x${HEIGHT}, not maximized"
echo "ok: maximized"

click_option 3
click_start
started=$(now)
wait_fanfare
fanfare=$(shoot fanfare)
expect_point "$fanfare" 192,192,192 "gate still shut during the fanfare" gate-bar 0
expect_point "$fanfare" 0,255,0 "start button gone" start

wait_gate_open
racing=$(shoot racing)
expect_point "$racing" 0,255,0 "gate bar gone once the gate opens" gate-bar 0
# The runners may already be passing where the front bar stood: no pixel of its column
# between the top and the bottom bar may still be the gate's.
read -r front_x _ <<<"$(point gate-bar 9)"
read -r _ top_y <<<"$(point gate-bar 0)"
read -r _ bottom_y <<<"$(point gate-bar 10)"
grey=$(count_in_column "$launch" "$front_x" "$top_y" "$bottom_y" 192,192,192)
((grey > 300)) || fail "the front gate bar's column holds only $grey grey pixels at launch"
grey=$(count_in_column "$racing" "$front_x" "$top_y" "$bottom_y" 192,192,192)
((grey == 0)) || fail "front gate bar gone: $grey grey pixels remain in its column"
echo "ok: front gate bar gone"

box=$(wait_box 30)
finish=$(now)
wait_painted "$box"
shoot winner >/dev/null
answer_box "$box"
echo "ok: winner announced"
box=$(wait_box 5)
wait_painted "$box"
shoot verdict >/dev/null
answer_box "$box"
echo "ok: verdict shown"

wait_quit_shown
shoot finished >/dev/null
echo "ok: Quit shown"

# Every caption and box is drawn, and every box's title measured, in the captions' gothic:
# after a whole race the game has one font file open and no other.
mapfile -t fonts < <(awk 'NF >= 6 { path = $6; for (i = 7; i <= NF; i++) path = path " " $i }
                           NF >= 6 && tolower(path) ~ /\.(ttf|otf|ttc|pfb)$/ { print path }' "/proc/$game_pid/maps" | sort -u)
((${#fonts[@]} == 1)) || fail "the game has ${#fonts[@]} font files open: ${fonts[*]}"
echo "ok: one font file open (${fonts[0]})"

# The silence after the finish is checked in the recording; it must reach that far.
wait_for 5 "the recording past the finish" recorded_until "$(at "$finish" 1.5)"
click_quit
wait_exit 5
status=$exit_status
[[ $status == 0 ]] || fail "Quit ended the program with status $status"
echo "ok: Quit ends the program with status 0"

# The recording, now that it is complete.
stop_sound_server
expect_sound "$(at "$audio_open" 0.3)" "$(at "$started" -0.3)" silent "silence before Start"
expect_sound "$(at "$started" 0.3)" "$(at "$started" 3)" loud "the fanfare after Start"
expect_sound "$(at "$started" 9.5)" "$(at "$started" 11)" loud "the gate and hoofbeats after the gate opens"
expect_sound "$(at "$finish" 1)" "$(at "$finish" 1.5)" silent "silence once the winner is announced"
"$measures" race "$recording" --check || fail "the recorded race is out of its limits"
echo "ok: the recorded race peaks, balances and stops within its limits"
