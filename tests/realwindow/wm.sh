# shellcheck shell=bash
# For the real-window tests that need a window manager: openbox on the test's own Xvfb, and
# helpers for a player who has only the keyboard. Source it after lib.sh, whose work folder
# and game window it uses.
# shellcheck disable=SC2154

wm_pid=

stop_wm() {
    if [[ -n $wm_pid ]]; then kill "$wm_pid" 2>/dev/null || true; fi
}
trap 'stop_wm; cleanup' EXIT

# Starts openbox and waits until it manages the screen; on a machine busy with the rest of
# the suite that can take a few seconds.
start_wm() {
    mkdir -p "$work/wm"
    XDG_CONFIG_HOME=$work/wm XDG_CACHE_HOME=$work/wm openbox --sm-disable >"$work/wm.log" 2>&1 &
    wm_pid=$!
    wait_for 20 "openbox managing the screen" wm_manages
}

wm_manages() {
    kill -0 "$wm_pid" 2>/dev/null || fail "openbox ended at start: $(cat "$work/wm.log")"
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# Waits up to $2 seconds until window $1 has the keyboard.
wait_active() {
    wait_for --or-not "$2" "window $1 active" window_active "$1" && return 0
    local active
    active=$(xdotool getactivewindow 2>/dev/null) || active=none
    local state
    state=$(xwininfo -id "$active" 2>/dev/null | awk '/Map State/ { print $3 }') || true
    fail "window $1 did not get the keyboard within $2 s; $active has it ($(xdotool getwindowname "$active" 2>/dev/null || true), ${state:-gone}); the X focus is on $(xdotool getwindowfocus 2>/dev/null || echo none)"
}

window_active() { [[ $(xdotool getactivewindow 2>/dev/null) == "$1" ]]; }

# Presses keys, one at a time, as a player would, a moment apart. The caller waits for what
# the last one does.
press() {
    local key first=1
    for key in "$@"; do
        [[ -n $first ]] || sleep 0.15
        first=
        xdotool key --delay 0 "$key"
    done
}

# The game window's client area on the screen, below the window manager's title bar:
# sets client_x and client_y, which lib.sh's option circles are placed by.
# shellcheck disable=SC2034
client_origin() {
    local info
    info=$(xwininfo -id "$game_window")
    client_x=$(awk '/Absolute upper-left X/ { print $4 }' <<<"$info")
    client_y=$(awk '/Absolute upper-left Y/ { print $4 }' <<<"$info")
}
