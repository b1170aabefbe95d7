#!/usr/bin/env bash
# The built game in a real X window under its own Xvfb, played by xdotool and photographed:
# the launch scene, the open gate, the two message boxes at the finish, and Quit. The sound
# goes to SDL's disk driver, and the recording is checked for the cues at their moments.
#
#   realwindow-test.sh <horserace binary> [folder for the screenshots]
set -euo pipefail

game=$1
shots=${2:-$(mktemp -d)}
mkdir -p "$shots"
work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
export SDL_AUDIODRIVER=disk
export SDL_DISKAUDIOFILE=$work/sound.raw

game_pid=
xvfb_pid=
cleanup() {
    [[ -n $game_pid ]] && kill "$game_pid" 2>/dev/null || true
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.05
done
export DISPLAY=:$(head -n1 "$work/display")

# The colour of one pixel of a screenshot, as ImageMagick names it in sRGB.
pixel() {
    convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

expect_pixel() { # shot x y r,g,b what
    local got
    got=$(pixel "$1" "$2" "$3")
    [[ $got == "$4" ]] || fail "$5: pixel ($2,$3) is $got, not $4"
    echo "ok: $5"
}

now() { date +%s.%N; }

# RMS level of the recording from $1 to $2 seconds after the output opened.
level() {
    local from to
    from=$(awk -v a="$1" -v o="$audio_open" 'BEGIN { printf "%.3f", a - o }')
    to=$(awk -v a="$2" -v o="$audio_open" 'BEGIN { printf "%.3f", a - o }')
    sox -t raw -r 44100 -e signed -b 16 -c 2 "$SDL_DISKAUDIOFILE" -n trim "$from" "=$to" stat 2>&1 |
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

shoot() {
    import -window root "$shots/$1.png"
    echo "$shots/$1.png"
}

"$game" >"$work/game.log" 2>&1 &
game_pid=$!
xdotool search --sync --onlyvisible --name '^Form1$' >/dev/null
# The disk driver starts writing when the game opens its output, after the first frame.
for _ in $(seq 100); do
    [[ -e $SDL_DISKAUDIOFILE ]] && break
    sleep 0.02
done
audio_open=$(now)
sleep 1

launch=$(shoot launch)
expect_pixel "$launch" 300 300 0,255,0 "field green"
expect_pixel "$launch" 1200 900 0,255,0 "the rest of a large screen is field"
expect_pixel "$launch" 48 300 255,0,0 "finish line"
expect_pixel "$launch" 760 76 192,192,192 "gate bar"
expect_pixel "$launch" 400 48 255,255,255 "upper rail"
# The window fills the screen's available area.
eval "$(xdotool search --onlyvisible --name '^Form1$' getwindowgeometry --shell | grep -E '^(WIDTH|HEIGHT)=')"
[[ $WIDTH == 1280 && $HEIGHT == 1024 ]] || fail "window is ${WIDTH}x${HEIGHT}, not maximized"
echo "ok: maximized"

# Pick runner 3, then Start.
xdotool mousemove 690 176 click 1
xdotool mousemove 412 516 click 1
started=$(now)
sleep 1
fanfare=$(shoot fanfare)
expect_pixel "$fanfare" 760 76 192,192,192 "gate still shut during the fanfare"
expect_pixel "$fanfare" 400 516 0,255,0 "start button gone"

sleep 8.6
racing=$(shoot racing)
expect_pixel "$racing" 760 76 0,255,0 "gate bar gone once the gate opens"
expect_pixel "$racing" 740 300 0,255,0 "front gate bar gone"

answer_box() { # name of the screenshot
    local box
    box=$(xdotool search --sync --onlyvisible --name '^競馬予想$' | head -n1)
    sleep 0.3
    shoot "$1" >/dev/null
    xdotool windowfocus --sync "$box" key Return
    # Wait until this box has gone.
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name '^競馬予想$' >/dev/null 2>&1 || return 0
        [[ $(xdotool search --onlyvisible --name '^競馬予想$' | head -n1) != "$box" ]] && return 0
        sleep 0.05
    done
    fail "the message box did not close"
}

timeout 30 bash -c 'until xdotool search --onlyvisible --name "^競馬予想$" >/dev/null 2>&1; do sleep 0.1; done' ||
    fail "no message box at the finish"
finish=$(now)
answer_box winner
echo "ok: winner announced"
answer_box verdict
echo "ok: verdict shown"

sleep 0.5
finished=$(shoot finished)
quit=$(pixel "$finished" 412 516)
[[ $quit != 0,255,0 ]] || fail "no Quit button after the race"
echo "ok: Quit shown"

xdotool mousemove 412 516 click 1
status=0
timeout 5 tail --pid="$game_pid" -f /dev/null || fail "Quit did not end the program"
wait "$game_pid" || status=$?
game_pid=
[[ $status == 0 ]] || fail "the program ended with status $status"
echo "ok: Quit ends the program with status 0"

# The recording, now that it is complete.
at() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a + b }'; }
expect_sound "$(at "$audio_open" 0.3)" "$(at "$started" -0.3)" silent "silence before Start"
expect_sound "$(at "$started" 0.3)" "$(at "$started" 3)" loud "the fanfare after Start"
expect_sound "$(at "$started" 9.5)" "$(at "$started" 11)" loud "the gate and hoofbeats after the gate opens"
expect_sound "$(at "$finish" 1)" "$(at "$finish" 1.5)" silent "silence once the winner is announced"
echo "screenshots in $shots"
