#!/usr/bin/env bash
# A whole race played by keyboard and heard through Orca, in Japanese, on a private D-Bus
# session and display under a window manager. Orca has no speech server in its private
# settings, so no synthesizer or sound device is needed: what it would have said is read from
# its debug log, the lines "SPEECH OUTPUT: '…'", and checked in order. Its speech stays on, as
# Orca 48 logs nothing of what it would say as a message (an announcement) with speech off.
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
    # A failed run shows what Orca had said by then, and the end of its debug log: what it
    # was doing when the test gave up on it.
    if (($1 != 0)) && [[ -s $work/orca.log ]]; then
        spoken | sed 's/^/orca said: /' >&2
        tr -d '\r' <"$work/orca.log" | grep -av '^\s*$' | tail -n 120 | cut -c1-240 | sed 's/^/orca log: /' >&2
    fi
    if [[ -n $orca_pid ]]; then kill "$orca_pid" 2>/dev/null || true; fi
    if [[ -n $script_pid ]]; then kill "$script_pid" 2>/dev/null || true; fi
}
trap 'stop_orca $?; stop_wm; cleanup' EXIT

# Starts Orca with settings of its own: no speech server, Braille off, its Japanese translation.
# Orca opens its debug file like any other file, buffered; a terminal is line-buffered, so the
# file is the terminal `script` gives it, and every line reaches the log as it is written.
# Orca refuses to start while another Orca of the same user runs (a desktop's own, or another
# test's); this one has a session bus and a display of its own, so its look for others is
# answered with none.
start_orca() {
    mkdir -p "$work/orca-data/orca" "$work/orca-config" "$work/orca-bin"
    cat >"$work/orca-data/orca/user-settings.conf" <<'EOF2'
{
    "general": {"enableSpeech": true, "speechServerFactory": "none", "speechFactoryModules": [],
                "enableBraille": false},
    "profiles": {"default": {"profile": ["Default", "default"]}},
    "pronunciations": {},
    "keybindings": {}
}
EOF2
    printf '#!/bin/sh\nexit 1\n' >"$work/orca-bin/pgrep"
    chmod +x "$work/orca-bin/pgrep"
    # C.UTF-8 is the only UTF-8 locale a bare machine has; gettext honours LANGUAGE under it,
    # so Orca's own words are its Japanese ones.
    # shellcheck disable=SC2016 # expanded by the shell under the terminal
    XDG_DATA_HOME=$work/orca-data XDG_CONFIG_HOME=$work/orca-config LANGUAGE=ja PATH=$work/orca-bin:$PATH \
        ORCA_PID_FILE=$work/orca.pid \
        script -qfec 'echo $$ >"$ORCA_PID_FILE"; exec orca --debug-file=/dev/stdout' /dev/null >"$work/orca.log" 2>&1 &
    script_pid=$!
    wait_for 20 "Orca listening" orca_listening
    orca_pid=$(cat "$work/orca.pid")
}

orca_listening() {
    kill -0 "$script_pid" 2>/dev/null || fail "Orca ended at start: $(tr -d '\r' <"$work/orca.log" | tail -n 20)"
    # Orca 43 says "Starting registry" as it starts listening; 48 and 51 "Starting Atspi main
    # event loop".
    grep -aqE 'ORCA: Starting (registry|Atspi main event loop)' "$work/orca.log"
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

# Whether Orca has said, since its utterance number $1, an utterance that starts with $2 (a
# pattern).
said_starting_since() { # count text
    spoken | tail -n +$(($1 + 1)) | cut -d' ' -f2- | grep -q -- "^$2"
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

# How a race goes, on request: Orca reads the window's status line for Insert+KP_Enter
# pressed twice.
before=$(said_count)
xdotool key --delay 0 Insert+KP_Enter Insert+KP_Enter
wait_for 10 "Orca reading the status line" said_since "$before" '９秒後にゲートが開いて'

# Tab into the runners, Space to choose the first, two Down arrows to the third, Shift+Tab
# back to Start and Space to press it.
press_and_hear Tab '１番' "the first runner's button"
press_and_hear space 'selected' "the first runner chosen"
press_and_hear Down '２番' "the second runner"
press_and_hear Down '３番' "the third runner"
press_and_hear shift+Tab 'スタート' "Start"
press_and_hear space 'ファンファーレ' "Start's announcement"

# The winner's message and the verdict, and a pair more for each further runner in a dead
# heat, each answered by Return once Orca has read it to its button: what Orca says of a box
# is counted from before it opens.
answer() { # box utterances-before-it
    wait_active "$1" 5
    wait_for 5 "Orca reading the message's button" said_since "$2" 'OK'
    answered_at=$(said_count)
    xdotool key --delay 0 Return
    wait_for 5 "Return answering the message" box_gone "$1"
}
# A box stays on the screen until the next has the keyboard, and Orca may have read the next
# one by the time the one before is seen gone: each box is heard from the Return that
# answered the box before it.
pairs=0
before=$(said_count)
while box=$(next_box $((pairs == 0 ? 40 : 3))); do
    answer "$box" "$before"
    before=$answered_at
    box=$(next_box 3) || fail "no verdict after the winner's message"
    answer "$box" "$before"
    before=$answered_at
    pairs=$((pairs + 1))
done
((pairs > 0)) || fail "no message within 40 s"

wait_active "$game_window" 5
wait_for 10 "Orca telling the end of the race" said_since 0 'レースが終わりました'
# Quit took the focus as it appeared: Orca reads it, and Return presses it. Orca may read it
# before the last box is seen gone, so what it said is counted from the last Return.
#
# Orca 48 hears a key after the window it went to has acted on it; when the Return that
# answered the last box reaches it after the box has gone, it reads the window it finds
# active and moves its focus, unsaid, to the control focused there, and says nothing when the
# focus comes. The player hears the end (which names Quit) and asks where they are: Orca's
# "where am I" (KP_Enter) must read Quit.
quit_moved_unsaid() {
    tr -d '\r' <"$work/orca.log" |
        grep -qE "Changing locus of focus from \[frame: '競馬予想'.* to \[button: '終了'.*Notify: False"
}
quit_read_or_moved() { said_starting_since "$answered_at" '終了 ' || quit_moved_unsaid; }
wait_for 10 "Orca reading Quit" quit_read_or_moved
if ! said_starting_since "$answered_at" '終了 '; then
    before=$(said_count)
    xdotool key --delay 0 KP_Enter
    wait_for 10 "Orca reading Quit where it has moved its focus unsaid" said_starting_since "$before" '終了 '
fi
xdotool key --delay 0 Return
wait_exit 5
[[ $exit_status == 0 ]] || fail "Quit ended the program with status $exit_status"
echo "ok: a whole race played by keyboard with Orca reading it"

spoken >"$work/spoken.txt"
[[ -n $spoken_copy ]] && cp "$work/spoken.txt" "$spoken_copy"
echo "Orca said:"
sed 's/^/    /' "$work/spoken.txt"
cut -d' ' -f2- "$work/spoken.txt" >"$work/said.txt"

# What Orca said, whole utterances, in this order; other things may be said between them.
# The window is read with its one-sentence description at launch; the status line with how a
# race goes, on request; the pick; Start's and the
# gate's announcements as their text alone; each message as a dialog (Orca's ダイアログ) with
# its whole text, the verdict's with the pick after it; then the end and Quit.
rules='１番から９番のどれかを選んで「スタート」を押すと、ファンファーレの９秒後にゲートが開いてレースが始まり、一着の馬と予想の当たり外れが知らされます。'
announce_start='スタート。ファンファーレが鳴っています。９秒後にゲートが開きます。それまで予想を変えられます。'
announce_gate='ゲートが開きました。レースが始まりました。'
orca_version=$(tr -d '\r' <"$work/orca.log" | sed -n 's/.*Orca version \([0-9]*\).*/\1/p' | head -n1)
if ((${orca_version:-0} < 48)); then
    # Orca 43 (Debian 12): role words from its Japanese translation, the window's description
    # at launch, the pick's state apart from its name.
    expected=(
        '競馬予想 フレーム.'
        '９頭の競馬で一着の馬を予想するゲームです。'
        'スタート プッシュボタン.'
        '案内 ステータスバー.'
        "$rules"
        '３番.'
        'selected ラジオボタン'
        'スタート プッシュボタン.'
        "$announce_start"
        "$announce_gate"
        '競馬予想 ダイアログ 一着は[１-９]番でした。'
        '競馬予想 ダイアログ 予想[は的][ず中][れ！]*予想は３番でした。'
    )
    quit_line='終了 プッシュボタン.'
    dialog='ダイアログ'
    descriptions=1
elif ((orca_version < 51)); then
    # Orca 48 (Debian 13): role words in English here, the window's help (how a race goes) as
    # its tutorial at launch in place of its description, the pick's state with its name; it
    # reads the winner's message text twice (the dialog's description and its label).
    expected=(
        "競馬予想 frame $rules"
        'スタート button.'
        '案内 status bar.'
        "$rules"
        '３番 selected radio button.'
        'スタート button.'
        "$announce_start"
        "$announce_gate"
        '競馬予想 dialog 一着は[１-９]番でした。*'
        '競馬予想 dialog 予想[は的][ず中][れ！]*予想は３番でした。'
    )
    quit_line='終了 button.'
    dialog='dialog'
    descriptions=0
else
    # Orca 51 (Debian testing): as 48, without the full stop after a role word, and the
    # window's name alone at launch.
    expected=(
        '競馬予想'
        'スタート button'
        '案内 status bar'
        "$rules"
        '３番 selected radio button'
        'スタート button'
        "$announce_start"
        "$announce_gate"
        '競馬予想 dialog 一着は[１-９]番でした。*'
        '競馬予想 dialog 予想[は的][ず中][れ！]*予想は３番でした。'
    )
    quit_line='終了 button'
    dialog='dialog'
    descriptions=0
fi
# Where Start's announcement, the gate's and the winner's message stand in `expected`.
for i in "${!expected[@]}"; do
    case ${expected[i]} in
        "$announce_start") start_at=$i ;;
        "$announce_gate") gate_at=$i ;;
        *' 一着は'*) winner_at=$i ;;
    esac
done
next=0
line_of=()
number=0
while IFS= read -r said && ((next < ${#expected[@]})); do
    number=$((number + 1))
    # shellcheck disable=SC2053 # the expected lines are patterns
    if [[ $said == ${expected[next]} ]]; then
        line_of[next]=$number
        next=$((next + 1))
    fi
done <"$work/said.txt"
((next == ${#expected[@]})) || fail "Orca never said, after the lines before it: ${expected[next]}"
# After the last verdict, the end and Quit taking the focus, in whichever order the
# announcement and the focus reach Orca.
last_verdict=$(grep -n "^競馬予想 $dialog 予想" "$work/said.txt" | tail -n1 | cut -d: -f1)
for told in 'レースが終わりました。「終了」でゲームを閉じます。' "$quit_line"; do
    tail -n "+$last_verdict" "$work/said.txt" | grep -qxF "$told" || fail "Orca never said, after the verdict: $told"
done
echo "ok: Orca said the launch, the rules on request, the pick, Start, the gate, the winner, the verdict with the pick, the end and Quit in turn"

# Once: never again when the window comes back from a message or the focus leaves an option.
description_count=$(grep -cxF '９頭の競馬で一着の馬を予想するゲームです。' "$work/said.txt" || true)
((description_count == descriptions)) || fail "Orca read the window's description $description_count times"
# No name of the announcing element after an announcement, no warning, no role word before one.
! grep -nE '実況|警告|通知|notification|alert' "$work/said.txt" || fail "Orca said 実況, 警告, 通知 or a role word"
echo "ok: the description read $descriptions times; no 実況, no 警告, no 通知"
# Every verdict, one for each runner of a dead heat, says the pick. Orca reads a box again
# when it comes back to it, as a busy machine can have the main window active between two
# boxes, so a verdict may be read more than once.
verdicts=$(grep -c "^競馬予想 $dialog 予想" "$work/said.txt" || true)
picks=$(grep -c "^競馬予想 $dialog 予想.*予想は３番でした。\$" "$work/said.txt" || true)
((verdicts >= pairs && picks == verdicts)) || fail "$pairs pairs of messages, $verdicts verdicts read, $picks with the pick"
echo "ok: each of the $pairs verdicts read with the pick"

# From Start's announcement to the winner's message, nothing long that would have the gate or
# the winner heard late: the gate's announcement and at most a word or two besides (the track
# taking the focus), where the window and its description once came before the gate.
start=${line_of[start_at]}
gate=${line_of[gate_at]}
winner=${line_of[winner_at]}
between=$(awk -v a="$start" -v g="$gate" -v b="$winner" 'NR > a && NR < b && NR != g' "$work/said.txt" | tr -d '\n')
((${#between} <= 12)) || fail "besides the gate, before the winner Orca said ${#between} characters: $between"

# Seconds of the day of an "HH:MM:SS.ffffff" time.
seconds() { awk -F: '{ printf "%.3f", $1 * 3600 + $2 * 60 + $3 }' <<<"$1"; }
gate_time=$(sed -n "${gate}p" "$work/spoken.txt" | cut -d' ' -f1)
winner_time=$(sed -n "${winner}p" "$work/spoken.txt" | cut -d' ' -f1)
echo "ok: gate to winner: $(awk -v a="$(seconds "$gate_time")" -v b="$(seconds "$winner_time")" \
    'BEGIN { printf "%.2f", b - a }') s; said from Start's announcement to the winner, besides the gate: ${#between} characters: $between"
