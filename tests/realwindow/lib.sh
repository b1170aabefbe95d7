# shellcheck shell=bash
# Shared by the real-window tests: an Xvfb of the test's own, the game started in it, and
# helpers to look at the screen, answer the message boxes and wait for the game to end.
# Source it, then call start_xvfb.

set -euo pipefail

# In a sanitizer build, leaks are checked by the in-process tests, which own the whole life
# of the game; here Qt's D-Bus thread now and then leaves a few of its objects behind at
# exit, which would fail a test of something else.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

# The message boxes are found by their Japanese title, which Qt writes into the window's
# WM_NAME, where xdotool looks, only under a UTF-8 locale; a bare machine sets none.
export LC_ALL=C.UTF-8

work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
xvfb_pid=
# The game's process and X window, set by start_game.
game_pid=
game_window=

cleanup() {
    if [[ -n $game_pid ]]; then kill -9 "$game_pid" 2>/dev/null || true; fi
    if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [[ -s $work/xvfb.log ]] && sed 's/^/xvfb: /' "$work/xvfb.log" >&2
    if [[ -n $xvfb_pid ]]; then
        if kill -0 "$xvfb_pid" 2>/dev/null; then
            echo "xvfb: still running on ${DISPLAY:-no display yet}" >&2
        else
            echo "xvfb: ended" >&2
        fi
    fi
    [[ -s $work/game.log ]] && sed 's/^/game: /' "$work/game.log" >&2
    # A game that hangs shows where.
    if [[ -n $game_pid ]] && ! ended "$game_pid" && command -v gdb >/dev/null; then
        gdb -batch -p "$game_pid" -ex 'thread apply all bt 20' 2>/dev/null | grep '^#\|^Thread' | sed 's/^/stack: /' >&2 || true
    fi
    # A crash leaves a core in the game's folder, where the system writes cores there.
    local core
    for core in "$work"/game/core*; do
        [[ -f $core ]] && command -v gdb >/dev/null &&
            gdb -batch -ex 'thread apply all bt 20' "$game" "$core" 2>/dev/null | sed 's/^/core: /' >&2
    done
    exit 1
}

now() { date +%s.%N; }
# $1 + $2 seconds, for the times above.
at() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a + b }'; }

# Runs a command until it succeeds, for at most $1 seconds, then fails saying that $2 did
# not happen. With --or-not first, returns 1 instead of failing, for what may well not
# happen. Every wait of the test scripts goes through here.
wait_for() { # [--or-not] seconds what command...
    local must=1
    if [[ $1 == --or-not ]]; then
        must=
        shift
    fi
    local seconds=$1 what=$2 deadline
    shift 2
    deadline=$(at "$(now)" "$seconds")
    until "$@"; do
        if awk -v t="$(now)" -v d="$deadline" 'BEGIN { exit !(t > d) }'; then
            [[ -n $must ]] || return 1
            fail "$what within $seconds s"
        fi
        sleep 0.05
    done
}

# The centre of a layout element (a name and an index, as in screen/Layout.h) on the
# screen, as "x y", for a window at the screen's top-left corner.
point() { "${LAYOUT_POINT:?the layout_point helper}" "$@"; }

# Starts an X server of the test's own, with a 1280x1024 screen unless given other Xvfb options.
start_xvfb() { # [Xvfb options...]
    exec 3>"$work/display"
    local options=("$@")
    ((${#options[@]})) || options=(-screen 0 1280x1024x24)
    # -noreset: by default the server resets when its last client leaves, and a client that
    # connects just then (openbox or the game right after the xprop that found the server
    # answering) is refused.
    Xvfb -displayfd 3 -noreset "${options[@]}" -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    wait_for 10 "Xvfb starting" test -s "$work/display"
    DISPLAY=:$(head -n1 "$work/display")
    export DISPLAY
    # Every later client, the window manager first, finds a server that answers.
    wait_for 10 "the X server on $DISPLAY answering" xvfb_answers
}

xvfb_answers() {
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb ended at start"
    xprop -root >/dev/null 2>&1
}

# Starts the game and waits for its window and its first frame (the field painted green);
# game_window is its X window id. Qt drops a close request that comes before it has
# settled the new window, which no player's click on the close box ever could. A game that
# ends instead fails the test at once, with what it printed.
start_game() {
    game=$(realpath "$1")
    mkdir -p "$work/game"
    (cd "$work/game" && ulimit -c unlimited 2>/dev/null; exec "$game") >"$work/game.log" 2>&1 &
    game_pid=$!
    wait_for 20 "the game's window shown" game_and game_window_shown
    wait_for 10 "the first frame" game_and screen_shows 300 300 0,255,0
    # The sound module is opened once the first frame is on the screen; by then the window
    # has settled.
    wait_for 10 "the sound module opened after the first frame" game_and grep -q libhorserace_sound "/proc/$game_pid/maps"
}

# Ends the game with SIGTERM and collects it.
stop_game() {
    kill "$game_pid"
    wait "$game_pid" 2>/dev/null || true
    game_pid=
}

# Whether a child process has ended (an ended child stays a zombie until it is waited for).
ended() { # process id
    local state
    state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) || return 0
    [[ $state == Z ]]
}
game_ended() { ended "$game_pid"; }

# Runs a command for a wait at the game's start, failing at once if the game has ended.
game_and() {
    if game_ended; then fail "the game ended at start"; fi
    "$@"
}

# Whether the game's window is on the screen, and then its id in game_window.
game_window_shown() {
    game_window=$(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null | head -n1)
    [[ -n $game_window ]]
}

# Waits until the game has handled a click on option $1 and shows it chosen. The sounds are
# loaded on the main thread just after the first frame, so the click is handled only once they
# are: from then on, whatever the game had to say at start is said, and it answers the player.
wait_answering() { # option
    click_option "$1"
    wait_for 10 "option $1 chosen by a click after the start" option_shown_chosen "$1"
}

# Whether the pixel at x y on the screen now has the colour r,g,b.
screen_shows() { # x y r,g,b
    import -window root "$work/now.png"
    [[ $(pixel "$work/now.png" "$1" "$2") == "$3" ]]
}

# Whether the pixel at x y on the screen now has any other colour than r,g,b.
screen_changed() { # x y r,g,b
    ! screen_shows "$@"
}

# Waits until the middle of an X window shows something other than the field.
wait_painted() { # window-id
    local X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    wait_for 5 "window $1 painted" screen_changed $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) 0,255,0
}

# The colour of one pixel of a screenshot as "r,g,b".
pixel() {
    convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

expect_pixel() { # shot x y r,g,b what
    local got
    got=$(pixel "$1" "$2" "$3")
    [[ $got == "$4" ]] || fail "$5: pixel ($2,$3) is $got, not $4"
    echo "ok: $5"
}

# The same at the centre of a layout element.
expect_point() { # shot r,g,b what layout element...
    local x y
    read -r x y < <(point "${@:4}")
    expect_pixel "$1" "$x" "$y" "$2" "$3"
}

# How many pixels of a screenshot's column x, from row y0 to row y1, have the colour r,g,b.
count_in_column() { # shot x y0 y1 r,g,b
    convert "$1" -crop "1x$(($4 - $3 + 1))+$2+$3" -depth 8 txt:- | grep -cF "($5)" || true
}

# Saves a screenshot under $shots (a folder the caller sets) and prints its path.
shoot() {
    import -window root "${shots:?the folder for the screenshots}/$1.png"
    echo "$shots/$1.png"
}

# The game's buttons, in a window at the screen's top-left corner.
click_at() { xdotool mousemove "$1" "$2" click 1; }
click_point() { # layout element...
    local x y
    read -r x y < <(point "$@")
    click_at "$x" "$y"
}
click_start() { click_point start; }
click_quit() { click_point quit; }
click_option() { click_point option "$1"; }

# Whether the screen shows the colour r,g,b at the centre of a layout element, or with
# point_changed any other colour.
point_shows() { # r,g,b layout element...
    local colour=$1 x y
    shift
    read -r x y < <(point "$@")
    screen_shows "$x" "$y" "$colour"
}
point_changed() { ! point_shows "$@"; }

# Waits until the race reaches a phase, told by what the screen shows.
wait_fanfare() { wait_for 5 "Start gone" point_shows 0,255,0 start; }
wait_gate_open() { wait_for 15 "the gate open" point_shows 0,255,0 gate-bar 0; }
wait_quit_shown() { wait_for 5 "Quit shown" point_changed 0,255,0 quit; }

# Waits up to $1 seconds for a message box and prints its window id.
wait_box() {
    wait_for "$1" "a message box" box_found
    echo "$found_box"
}

# Whether a message box is on the screen, and then its id in found_box.
box_found() {
    found_box=$(xdotool search --onlyvisible --name '^競馬予想$' 2>/dev/null | head -n1)
    [[ -n $found_box ]]
}

# Prints the id of the message box on the screen, waiting up to $1 seconds for one; returns
# 1 if none comes, for the caller to tell whether a box was due.
next_box() {
    wait_for --or-not "$1" "a message box" box_mapped || return 1
    echo "$found_box"
}
box_mapped() { box_found && box_shown "$found_box"; }

# Whether window $1 is mapped and can be seen. Asked of the window itself: a search of every
# window can miss one that is still there.
box_shown() {
    [[ $(xwininfo -id "$1" 2>/dev/null | awk '/Map State/ { print $3 }') == IsViewable ]]
}
box_gone() { ! box_shown "$1"; }

# Presses OK on the box and waits for it to go.
answer_box() {
    local box=$1
    xdotool windowfocus "$box"
    wait_for 5 "the message box $box taking the keyboard" has_focus "$box"
    xdotool key Return
    wait_for 5 "the message box closing" box_gone "$box"
}

# Whether the X focus is on window $1.
has_focus() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]]; }

# Waits up to $1 seconds for the game to end and sets exit_status. Not in a subshell: only
# this shell can collect its child's status.
# shellcheck disable=SC2034
wait_exit() {
    exit_status=0
    wait_for "$1" "the game ending" game_ended
    wait "$game_pid" || exit_status=$?
    game_pid=
}

# Where option $1's circle is on the screen, in circle_x and circle_y: the client area's
# origin (client_x, client_y; the screen's corner when no window manager frames the window)
# plus its place in the layout, where the style draws it 7 pixels in from the left and
# halfway down. The layout's places are asked for once.
circles=()
circle_at() { # option
    local left y
    if [[ -z ${circles[$1]:-} ]]; then
        read -r left _ < <(point --rect option "$1")
        read -r _ y < <(point option "$1")
        circles[$1]="$((left + 7)) $y"
    fi
    read -r left y <<<"${circles[$1]}"
    circle_x=$((${client_x:-0} + left))
    circle_y=$((${client_y:-0} + y))
}

# Whether the screen shows option $1 chosen.
option_shown_chosen() {
    circle_at "$1"
    screen_changed "$circle_x" "$circle_y" 255,255,255
}

# Exactly runner $2 is shown chosen in screenshot $1.
expect_chosen() { # shot runner what
    local n got
    for n in 1 2 3 4 5 6 7 8 9; do
        circle_at "$n"
        got=$(pixel "$1" "$circle_x" "$circle_y")
        if ((n == $2)); then
            [[ $got != 255,255,255 ]] || fail "$3: option $n is not chosen"
        else
            [[ $got == 255,255,255 ]] || fail "$3: option $n is chosen too ($got)"
        fi
    done
    echo "ok: $3"
}
