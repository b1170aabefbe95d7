#!/usr/bin/env bash
# The built game on a Wayland compositor of the test's own: weston, nested in the test's
# Xvfb so that xdotool's clicks and keys reach it as a player's would. The game starts with
# nothing on stderr, asks to be maximized under its desktop file's app id (the client's
# protocol log, WAYLAND_DEBUG=client), restores to a size that fits the output, paints the
# scene exactly as it does on X11, and plays a race through to Quit.
#
#   wayland-test.sh <horserace binary> <app id> [folder for the screenshots]
source "$(dirname "$0")/lib.sh"

game=$(realpath "$1")
app_id=$2
shots=${3:-$work/shots}
mkdir -p "$shots"
# No sound server here; the dummy output says nothing.
export SDL_AUDIODRIVER=dummy
width=1280
height=1024
weston_pid=
protocol=$work/protocol.log

stop_weston() {
    [[ -n $weston_pid ]] && kill "$weston_pid" 2>/dev/null
    weston_pid=
}
trap 'stop_weston; cleanup' EXIT

# How many lines of the protocol log match. The log names an object by its interface and its
# id, which libwayland 1.21 joins with "@" and 1.23 with "#": the patterns take either (${id}).
id='[@#]'
sent() { grep -cE "$1" "$protocol" || true; }
sent_more_than() { (($(sent "$1") > $2)); }

# The scene's corner in a screenshot: the first field-green pixel of row $2 and of the
# column 400 pixels in from there (clear of the title bar's icon and the scene's signs),
# as "x y".
scene_corner() { # shot row
    local x y
    x=$(convert "$1" -crop "${width}x1+0+$2" -depth 8 txt:- | awk -F'[,:]' '/#00FF00/ { print $1; exit }')
    y=$(convert "$1" -crop "1x${height}+$((x + 400))+0" -depth 8 txt:- | awk -F'[,:]' '/#00FF00/ { print $2; exit }')
    echo "$x $y"
}

start_xvfb "-screen" 0 "${width}x${height}x24"

# The scene on X11 first, the window at the screen's corner with no window manager, given
# the keyboard as a desktop would: the focused Start shows its frame.
start_game "$game"
xdotool windowfocus --sync "$game_window"
read -r x y <<<"$(point start)"
wait_for 5 "the focused Start's frame" screen_shows $((x - 36)) "$y" 0,0,0
x11=$(shoot wayland-x11-scene)
kill "$game_pid"
wait "$game_pid" 2>/dev/null || true
game_pid=

cat >"$work/weston.ini" <<'EOF'
[core]
idle-time=0
[shell]
panel-position=none
background-color=0xff000000
locking=false
animation=none
startup-animation=none
close-animation=none
EOF
weston --backend=x11-backend.so --use-pixman --width="$width" --height="$height" --socket=game-wayland \
    --config="$work/weston.ini" --log="$work/weston.log" &
weston_pid=$!
wait_for 10 "weston's socket" test -S "$XDG_RUNTIME_DIR/game-wayland"
# Its desktop shell has drawn the background once the screen is black where no pointer is:
# weston 10 draws its pointer at the output's top-left corner from the start, weston 14 and
# 16 at its centre.
wait_for 10 "weston's desktop" screen_shows $((width / 4)) $((height / 4)) 0,0,0

mkdir -p "$work/game"
(cd "$work/game" && QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=game-wayland WAYLAND_DEBUG=client exec "$game") \
    >"$work/game.log" 2>"$protocol" &
game_pid=$!
wait_for 10 "the first frame on Wayland" screen_shows 300 300 0,255,0
wait_for 10 "the sound module opened after the first frame" grep -q libhorserace_sound "/proc/$game_pid/maps"

# Protocol lines start with their time in brackets; anything else is the game's own.
said=$(grep -v '^\[' "$protocol" || true)
[[ -z $said && ! -s $work/game.log ]] || fail "the game printed: $said $(cat "$work/game.log")"
echo "ok: nothing on stderr"
sent_more_than "xdg_toplevel${id}[0-9]+\\.set_maximized\\(\\)" 0 || fail "the window never asked to be maximized"
echo "ok: asks to be maximized"
sent_more_than "xdg_toplevel${id}[0-9]+\\.set_app_id\\(\"${app_id//./\\.}\"\\)" 0 ||
    fail "the app id is not $app_id: $(grep -o 'set_app_id(.*)' "$protocol" | head -n1)"
echo "ok: app id $app_id"

shot=$(shoot wayland-scene)
read -r cx cy <<<"$(scene_corner "$shot" 300)"
read -r sx sy <<<"$(scene_corner "$x11" 300)"
[[ -n $cx && -n $cy ]] || fail "no scene found on Wayland"
echo "ok: the scene at ($cx,$cy) below the window's title bar"
# The scene as the layout draws it, with the focused Start's frame, on both; weston draws
# the pointer into its output, so it goes out of the way first.
convert "$x11" -crop "792x539+$sx+$sy" +repage "$work/x11-scene.png"
scenes_equal() {
    convert "$(shoot wayland-scene)" -crop "792x539+$cx+$cy" +repage "$work/wayland-scene.png"
    differ=$(compare -metric AE "$work/x11-scene.png" "$work/wayland-scene.png" null: 2>&1) || true
    # The count of differing pixels comes first: ImageMagick 6 and 7.1.1 print it alone, 7.1.2
    # follows it with the normalized figure in brackets ("0 (0)").
    [[ ${differ%% *} == 0 ]]
}
xdotool mousemove $((width - 10)) $((height - 10))
wait_for 5 "the Wayland scene equal to the X11 one" scenes_equal
echo "ok: the scene on Wayland equals the one on X11"

# The maximized window fills the output. (Restored, it would keep its design size; the
# window test checks the size it asks for.)
geometry() { grep -oE 'set_window_geometry\([0-9, ]+\)' "$protocol" | tail -n1 | tr -dc '0-9,' | tr ',' ' '; }
read -r _ _ w h <<<"$(geometry)"
((w == width && h == height)) || fail "maximized, the window is ${w}x$h, not the output's ${width}x$height"
echo "ok: maximized to the output"

# Whether message box $1 has come, within $2 seconds.
box_within() { # number seconds
    local deadline
    deadline=$(at "$(now)" "$2")
    until sent_more_than 'set_title\("競馬予想"\)' $(($1 - 1)); do
        awk -v t="$(now)" -v d="$deadline" 'BEGIN { exit !(t > d) }' && return 1
        sleep 0.05
    done
}

# Whether the keyboard came to a window after message box $1 was made.
keyboard_after_box() { # number
    awk -v n="$1" '/set_title\("競馬予想"\)/ { boxes++ } boxes >= n && /wl_keyboard[@#][0-9]+\.enter\(/ { found = 1 }
                   END { exit !found }' "$protocol"
}

# Answers message box $1 with Return once it has the keyboard.
answer() { # number
    wait_for 5 "message box $1 taking the keyboard" keyboard_after_box "$1"
    shoot "wayland-box-$1" >/dev/null
    xdotool key Return
    wait_for 5 "message box $1 answered" sent_more_than "xdg_toplevel${id}[0-9]+\\.destroy\\(\\)" $(($1 - 1))
}

# A race by real keys: Start has the focus at launch. (xdotool's pointer warps reach weston
# as the pointer leaving its window and coming back at the corner, so clicks cannot be
# aimed through it.)
read -r x y <<<"$(point start)"
xdotool key Return
wait_for 5 "Start gone" screen_shows $((cx + x)) $((cy + y)) 0,255,0
echo "ok: Return pressed Start"
# Each message box is a window of its own: the winner's and the verdict's, and a pair more
# for each further runner of a dead heat, which opens at once after the pair before.
boxes=0
while box_within $((boxes + 1)) $((boxes == 0 ? 30 : 3)); do
    answer $((boxes + 1))
    wait_for 5 "the verdict after message $((boxes + 1))" box_within $((boxes + 2)) 0
    answer $((boxes + 2))
    boxes=$((boxes + 2))
done
((boxes >= 2)) || fail "no message box within 30 s"
echo "ok: $boxes message boxes answered with Return"
read -r x y <<<"$(point quit)"
wait_for 5 "Quit shown" screen_changed $((cx + x)) $((cy + y)) 0,255,0
# Quit took the focus when it appeared; its frame shows once the compositor has given the
# keyboard back to the game's window, after the last box closed. A key pressed before then
# goes to no window.
wait_for 5 "the focused Quit's frame" screen_shows $((cx + x - 36)) $((cy + y)) 0,0,0
shoot wayland-finished >/dev/null
xdotool key Return
wait_exit 5
[[ $exit_status == 0 ]] || fail "Return on Quit ended the program with status $exit_status"
echo "ok: Return on the focused Quit ends the program on Wayland"
