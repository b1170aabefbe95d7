#!/usr/bin/env bash
# A whole race played with the keyboard alone, under a real window manager: the focus frame
# on Start from launch, Tab into the option buttons, Space and the arrows to choose, Start
# pressed by Return or keypad Enter, a change of choice during the fanfare, the two messages
# answered by their own keys, Quit taking the focus as it appears and pressed. No mouse event
# is sent.
#
#   keyboard-test.sh <horserace binary> <return|enter> [folder for the screenshots] [listen]
# "return" presses Start with Return, answers the messages with Return and Space, and Quit
# with keypad Enter; "enter" the other way round, with Escape for the first message.
# "listen" has a screen reader's listener hear the race through AT-SPI (atspi-listen.py), on
# a private D-Bus session, and checks what it was told.
if [[ ${4:-} == listen && -z ${HORSERACE_PRIVATE_BUS:-} ]]; then
    HORSERACE_PRIVATE_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/wm.sh"
[[ ${4:-} == listen ]] && source "$(dirname "$0")/atspi.sh"

game=$1
how=$2
shots=${3:-$work/shots}
listen=${4:-}
mkdir -p "$shots"
export SDL_AUDIODRIVER=dummy

case $how in
return) start_key=Return quit_key=KP_Enter box_keys=(Return space) ;;
enter) start_key=KP_Enter quit_key=Return box_keys=(Escape KP_Enter) ;;
*) fail "unknown way to play: $how" ;;
esac

# Layout place of the push buttons in the client area (Start and Quit share it).
read -r button_x button_y button_w button_h < <(point --rect start)

# The frame round the push buttons' place: two dark pixels on each side, field outside.
expect_button_frame() { # shot what
    local mid_y=$((client_y + button_y + button_h / 2)) left=$((client_x + button_x))
    local right=$((left + button_w - 1))
    expect_pixel "$1" "$left" "$mid_y" 0,0,0 "$2: frame on the left"
    expect_pixel "$1" $((left + 1)) "$mid_y" 0,0,0 "$2: frame two pixels deep"
    expect_pixel "$1" "$right" "$mid_y" 0,0,0 "$2: frame on the right"
    expect_pixel "$1" $((left - 1)) "$mid_y" 0,255,0 "$2: field outside the frame"
}

# Whether the screen shows the frame's second pixel on the left, where an unfocused button
# has none.
button_frame_shown() {
    screen_shows $((client_x + button_x + 1)) $((client_y + button_y + button_h / 2)) 0,0,0
}
wait_button_frame() { # what
    wait_for 5 "the focus frame: $1" button_frame_shown
    expect_button_frame "$(shoot "keyboard-$how-$2")" "$1"
}

# Whether the screen shows the colour r,g,b in the middle of the push buttons' place.
button_place_shows() { # r,g,b
    screen_shows $((client_x + button_x + button_w / 2)) $((client_y + button_y + button_h / 2)) "$1"
}
button_place_changed() { ! button_place_shows "$@"; }

# Whether the screen reader's listener has subscribed to the game's events.
listener_ready() {
    kill -0 "$listener_pid" 2>/dev/null || fail "the listener stopped: $(cat "$work/heard.log")"
    grep -q '^ready' "$work/heard.log"
}

start_xvfb
start_wm
[[ -n $listen ]] && start_atspi_bus
start_game "$game"
if [[ -n $listen ]]; then
    /usr/bin/python3 "$(dirname "$0")/atspi-listen.py" >"$work/heard.log" 2>&1 &
    listener_pid=$!
    wait_for 20 "the listener ready" listener_ready
fi
wait_active "$game_window" 10
client_origin
wait_button_frame "Start holds the focus at launch" launch

# Tab enters the option buttons (one stop for the group), Space chooses the focused one, the
# arrows move the choice; Shift+Tab goes back to Start.
press Tab space Down Down
wait_for 5 "runner 3 chosen by the keys" option_shown_chosen 3
chosen=$(shoot "keyboard-$how-chosen")
expect_chosen "$chosen" 3 "Tab, Space and two Down arrows choose runner 3"
press shift+Tab
wait_button_frame "Shift+Tab brings the focus back to Start" back

press "$start_key"
started=$(now)
wait_for 5 "Start gone after $start_key" button_place_shows 0,255,0
fanfare=$(shoot "keyboard-$how-fanfare")
expect_pixel "$fanfare" $((client_x + button_x + button_w / 2)) $((client_y + button_y + button_h / 2)) 0,255,0 \
    "$start_key pressed Start"

# Start is gone and the focus went on to the chosen option: the choice still counts.
press Up
wait_for 5 "runner 2 chosen by Up" option_shown_chosen 2
expect_chosen "$(shoot "keyboard-$how-changed")" 2 "Up during the fanfare chooses runner 2"

# Answers the message box $1 with key $2.
answer_with() {
    wait_active "$1" 5
    wait_painted "$1"
    shoot "keyboard-$how-box-$2" >/dev/null
    press "$2"
    wait_for 2.5 "$2 answering the message (window $1)" box_gone "$1"
    echo "ok: $2 answers the message (window $1)"
}

# The winner's message and the verdict, and one pair more for each further runner in a dead
# heat, which opens at once after the pair before.
pairs=0
while box=$(next_box $((pairs == 0 ? 40 : 3))); do
    answer_with "$box" "${box_keys[0]}"
    box=$(next_box 3) || fail "no verdict after the winner's message"
    answer_with "$box" "${box_keys[1]}"
    pairs=$((pairs + 1))
done
((pairs > 0)) || fail "no message within 40 s"
((pairs == 1)) || echo "ok: a dead heat of $pairs runners, each with its pair of messages"
finished=$(now)
awk -v s="$started" -v f="$finished" 'BEGIN { exit !(f - s > 9) }' || fail "the race ended before the gate opened"

wait_active "$game_window" 5
wait_for 5 "Quit shown" button_place_changed 0,255,0
wait_button_frame "Quit taking the focus as it appears" quit
press "$quit_key"
wait_exit 5
[[ $exit_status == 0 ]] || fail "Quit ended the program with status $exit_status"
echo "ok: $quit_key pressed Quit"

if [[ -n $listen ]]; then
    wait "$listener_pid" || fail "the listener failed: $(cat "$work/heard.log")"
    echo "heard:"
    sed 's/^/    /' "$work/heard.log"
    # Each of these patterns, in this order; other things may be told between them. A moment is
    # announced after the focus has settled, so the reader's focus speech cannot cut it. The
    # focus goes to the track when the options go, and to Quit when it appears; the verdict
    # says the pick, changed to runner 2 during the fanfare, after its own text.
    heard=(
        "checked: radio button '３番'"
        "focus: push button 'スタート'"
        "focus: radio button '３番'"
        "announced: スタート。ファンファーレが鳴っています。９秒後にゲートが開きます。"
        "checked: radio button '２番'"
        "focus: filler 'コース'"
        "announced: ゲートが開きました。"
        "message: dialog '競馬予想': 一着は"
        "message: dialog '競馬予想': 予想[は的][ず中][れ！]*予想は２番でした。"
    )
    next=0
    while IFS= read -r told && ((next < ${#heard[@]})); do
        # shellcheck disable=SC2053 # the entries are patterns
        [[ $told == *${heard[next]}* ]] && next=$((next + 1))
    done <"$work/heard.log"
    ((next == ${#heard[@]})) || fail "the reader never heard, after the others: ${heard[next]}"
    # After the verdict, the end and Quit taking the focus, in whichever order the window's
    # coming back and the announcement reach the reader.
    after=$(sed -n "/予想は２番でした。/,\$p" "$work/heard.log")
    for told in "focus: push button '終了'" "announced: レースが終わりました。"; do
        [[ $after == *"$told"* ]] || fail "the reader never heard, after the verdict: $told"
    done
    echo "ok: the reader heard the choice, Start, the gate, the messages with the pick, the end and Quit"
    # Messages are no warnings, and the window is not read again when the options go.
    ! grep -E "alert: |focus: frame" "$work/heard.log" || fail "the reader was told of a warning or the frame"
    echo "ok: no alert, and the focus never fell to the frame"
fi
