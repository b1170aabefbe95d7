#!/usr/bin/env bash
# A whole race played by keyboard and heard through Orca, in Japanese, on a private D-Bus
# session and display under a window manager. Orca's speech is off in its private settings,
# so no synthesizer or sound device is needed: what it would have said is read from its debug
# log, the lines "SPEECH OUTPUT: '…'", and checked in order.
#
#   orca-test.sh <horserace binary> [file for the spoken lines]
if [[ -z ${HORSERACE_PRIVATE_BUS:-} ]]; then
    HORSERACE_PRIVATE_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/wm.sh"
source "$(dirname "$0")/atspi.sh"

game=$1
spoken_copy=${2:-}
export SDL_AUDIODRIVER=dummy
orca_pid=
script_pid=

stop_orca() {
    [[ -n $orca_pid ]] && kill "$orca_pid" 2>/dev/null || true
    [[ -n $script_pid ]] && kill "$script_pid" 2>/dev/null || true
}
trap 'stop_orca; stop_wm; cleanup' EXIT

# Starts Orca with settings of its own: speech off, Braille off, its Japanese translation.
# Orca opens its debug file like any other file, buffered; a terminal is line-buffered, so the
# file is the terminal `script` gives it, and every line reaches the log as it is written.
start_orca() {
    mkdir -p "$work/orca-data/orca" "$work/orca-config"
    cat >"$work/orca-data/orca/user-settings.conf" <<'EOF'
{
    "general": {"enableSpeech": false, "enableBraille": false},
    "profiles": {"default": {"profile": ["Default", "default"]}},
    "pronunciations": {},
    "keybindings": {}
}
EOF
    # C.UTF-8 is the only UTF-8 locale a bare machine has; gettext honours LANGUAGE under it,
    # so Orca's own words are its Japanese ones.
    XDG_DATA_HOME=$work/orca-data XDG_CONFIG_HOME=$work/orca-config LANGUAGE=ja \
        script -qfec "orca --debug-file=/dev/stdout" /dev/null >"$work/orca.log" 2>&1 &
    script_pid=$!
    wait_for 20 "Orca listening" orca_listening
    orca_pid=$(pgrep -P "$script_pid" | head -n1)
    [[ -n $orca_pid ]] || fail "no Orca under its terminal"
}

orca_listening() {
    kill -0 "$script_pid" 2>/dev/null || fail "Orca ended at start: $(tr -d '\r' <"$work/orca.log" | tail -n 20)"
    grep -aq 'ORCA: Starting registry' "$work/orca.log"
}

# What Orca has said so far, one utterance a line: "HH:MM:SS.ffffff text".
spoken() {
    tr -d '\r' <"$work/orca.log" |
        sed -n "s/^\([0-9:.]*\) - SPEECH OUTPUT: '\(.*\)' *{.*}\$/\1 \2/p"
}

# Whether Orca has said, since its utterance number $1, something that contains $2.
said_since() { # count text
    spoken | tail -n +$(($1 + 1)) | grep -qF -- "$2"
}

said_count() { spoken | wc -l; }

# Presses a key and waits until Orca says what it leads to.
press_and_hear() { # key text what
    local before
    before=$(said_count)
    xdotool key --delay 0 "$1"
    wait_for 10 "Orca saying $3" said_since "$before" "$2"
}

start_xvfb
start_wm
start_atspi_bus
start_orca
start_game "$game"
wait_active "$game_window" 10
wait_for 10 "Orca reading Start at launch" said_since 0 'スタート'

# Tab into the runners, Space to choose the first, two Down arrows to the third, Shift+Tab
# back to Start and Space to press it.
press_and_hear Tab '１番' "the first runner's button"
press_and_hear space 'selected' "the first runner chosen"
press_and_hear Down '２番' "the second runner"
press_and_hear Down '３番' "the third runner"
press_and_hear shift+Tab 'スタート' "Start"
press_and_hear space 'ファンファーレ' "Start's announcement"

# The winner's message and the verdict, and a pair more for each further runner in a dead
# heat, each answered by Return once Orca has read it.
answer() { # box
    wait_active "$1" 5
    local before
    before=$(said_count)
    wait_for 5 "Orca reading the message's button" said_since "$before" 'OK'
    xdotool key --delay 0 Return
    wait_for 5 "Return answering the message" box_gone "$1"
}
next_box() { # seconds
    local box
    for _ in $(seq $(($1 * 10))); do
        box=$(xdotool search --onlyvisible --name '^競馬予想$' 2>/dev/null | head -n1) || true
        [[ -n $box ]] && box_shown "$box" && echo "$box" && return 0
        sleep 0.1
    done
    return 1
}
pairs=0
while box=$(next_box $((pairs == 0 ? 40 : 3))); do
    answer "$box"
    box=$(next_box 3) || fail "no verdict after the winner's message"
    answer "$box"
    pairs=$((pairs + 1))
done
((pairs > 0)) || fail "no message within 40 s"

wait_active "$game_window" 5
wait_for 10 "Orca telling the end of the race" said_since 0 'レースが終わりました'
press_and_hear Tab '終了' "Quit"
xdotool key --delay 0 Return
wait_exit 5
[[ $exit_status == 0 ]] || fail "Quit ended the program with status $exit_status"
echo "ok: a whole race played by keyboard with Orca reading it"

spoken >"$work/spoken.txt"
[[ -n $spoken_copy ]] && cp "$work/spoken.txt" "$spoken_copy"
echo "Orca said:"
sed 's/^/    /' "$work/spoken.txt"

# Seconds of the day of an "HH:MM:SS.ffffff" time.
seconds() { awk -F: '{ printf "%.3f", $1 * 3600 + $2 * 60 + $3 }' <<<"$1"; }
# The number of the first utterance from number $1 on that contains $2, or nothing.
find_line() { # from text
    awk -v from="$1" -v text="$2" 'NR >= from && index($0, text) { print NR; exit }' "$work/spoken.txt"
}
gate=$(find_line 1 'ゲートが開きました')
winner=$(find_line "${gate:-1}" '一着は')
[[ -n $gate && -n $winner ]] || fail "Orca never said the gate's opening and then the winner"
gate_time=$(sed -n "${gate}p" "$work/spoken.txt" | cut -d' ' -f1)
winner_time=$(sed -n "${winner}p" "$work/spoken.txt" | cut -d' ' -f1)
between=$(sed -n "$((gate + 1)),$((winner - 1))p" "$work/spoken.txt" | cut -d' ' -f2- | tr -d '\n')
echo "gate to winner: $(awk -v a="$(seconds "$gate_time")" -v b="$(seconds "$winner_time")" \
    'BEGIN { printf "%.2f", b - a }') s; said between them: ${#between} characters: $between"
