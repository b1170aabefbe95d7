# shellcheck shell=bash
# A sound server of the test's own, as players hear the game through, on a machine with no
# sound card. Source it after lib.sh, then:
#
#   start_sound_server <file> [pulseaudio|pipewire|pipewire-alone]
#                               the server runs (PulseAudio unless named: PipeWire with its
#                               PulseAudio layer, or alone; see servers.sh), and a game
#                               started after it plays into it; everything the server
#                               outputs goes into <file> (44.1 kHz s16le stereo, raw), in
#                               real time, silence included
#   sound_server_started        when the recording's first frame was output (seconds)
#   restart_sound_server <file> the server ended and started again at once on the same
#                               socket, as a desktop's audio service restarts: what it
#                               outputs from then on goes into <file>, whose first frame
#                               sound_server_started then tells
#   stop_sound_server           stops the server; the recording is then complete
#   first_sound <file>          the first moment of a recording louder than silence
#
# The server's one sink writes its output into a pipe, clocked by the system clock. A null
# sink's monitor would do as well in principle, but parec drops the stretches where nothing
# plays, which loses the timing of the cues. PipeWire's sink is recorded from its monitor,
# which runs on without a pause while it is recorded.
# The server is stopped when the test exits.

# shellcheck source=servers.sh
source "$(dirname "${BASH_SOURCE[0]}")/servers.sh"

sound_server_pid=
sound_server_dir=
recorder_pid=
sound_server_started=

start_sound_server() {
    local recording=$1
    if [[ ${2:-pulseaudio} != pulseaudio ]]; then
        start_server "$2"
        record_pipewire "$recording"
        return 0
    fi
    sound_server_dir=$(mktemp -d)
    local runtime=$sound_server_dir/runtime
    mkdir -m 0700 "$runtime"
    mkfifo "$sound_server_dir/output"
    cat >"$sound_server_dir/server.pa" <<EOF
load-module module-pipe-sink sink_name=game file=$sound_server_dir/output format=s16le rate=44100 channels=2 use_system_clock_for_timing=yes
set-default-sink game
load-module module-native-protocol-unix auth-anonymous=1
EOF
    export PULSE_SERVER=unix:$runtime/pulse/native
    export PULSE_COOKIE=$sound_server_dir/.config/pulse/cookie
    export SDL_AUDIODRIVER=pulseaudio
    launch_recorded_pulseaudio "$recording"
}

# PipeWire's sink recorded into $1 from its monitor.
record_pipewire() { # recording
    # PipeWire 0.3 writes the recording to standard output raw and knows no --raw; 1.4 and
    # 1.6 put a file header before the samples unless told --raw.
    local raw=()
    if [[ $(pw-record --help 2>&1) == *--raw* ]]; then raw=(--raw); fi
    local asked
    asked=$(now)
    pw-record "${raw[@]}" --target game -P '{ stream.capture.sink = true }' --rate 44100 --channels 2 \
        --format s16 - >"$1" 2>"$server_dir/recorder.log" &
    recorder_pid=$!
    # The recorder records once WirePlumber has linked it to the sink; on a busy machine that
    # has once taken over 10 s, and the logs say what held it when it takes too long.
    if ! wait_for --or-not 30 "the recording of PipeWire's sink" test -s "$1"; then
        tail -n 20 "$server_dir/recorder.log" "$server_dir/wireplumber.log" >&2
        fail "the recording of PipeWire's sink within 30 s"
    fi
    echo "ok: PipeWire's sink recorded $(awk -v a="$asked" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }') s after the recorder started"
    note_recording_start "$1"
}

# PulseAudio on the pipe sink of start_sound_server, its output recorded into $1.
launch_recorded_pulseaudio() { # recording
    cat "$sound_server_dir/output" >"$1" &
    recorder_pid=$!
    # Its own home and runtime folder keep its cookie and socket out of everyone else's.
    XDG_RUNTIME_DIR=$sound_server_dir/runtime PULSE_RUNTIME_PATH=$sound_server_dir/runtime/pulse \
        launch_pulseaudio "$sound_server_dir"
    sound_server_pid=$!
    wait_for 5 "the sound server playing" sound_server_playing "$1"
    note_recording_start "$1"
}

restart_sound_server() { # recording
    if [[ -n $server_kind ]]; then
        kill "$recorder_pid" 2>/dev/null || true
        wait "$recorder_pid" 2>/dev/null || true
        restart_server
        record_pipewire "$1"
        return 0
    fi
    kill "$sound_server_pid"
    wait "$sound_server_pid" 2>/dev/null || true
    # The sink closed the pipe as the server ended: the recording so far is complete.
    wait "$recorder_pid" 2>/dev/null || true
    launch_recorded_pulseaudio "$1"
}

# Sets sound_server_started: the recording grows in real time, so its length tells how long
# the sink has been playing into it.
note_recording_start() { # recording
    # The scripts that source this read it.
    # shellcheck disable=SC2034
    sound_server_started=$(at "$(now)" "-$(stat -c %s "$1" | awk '{ printf "%.3f", $1 / (44100 * 4) }')")
}

sound_server_playing() { # recording
    if ! kill -0 "$sound_server_pid" 2>/dev/null; then
        sed 's/^/sound server: /' "$sound_server_dir/server.log" >&2 || true
        fail "the sound server ended at start"
    fi
    pactl info >/dev/null 2>&1 && [[ -s $1 ]]
}

stop_sound_server() {
    if [[ -n $server_kind ]]; then
        if [[ -n $recorder_pid ]]; then
            kill "$recorder_pid" 2>/dev/null || true
            wait "$recorder_pid" 2>/dev/null || true
        fi
        recorder_pid=
        stop_server
        server_kind=
        return 0
    fi
    if [[ -n $sound_server_pid ]]; then
        kill "$sound_server_pid" 2>/dev/null || true
        wait "$sound_server_pid" 2>/dev/null || true
    fi
    sound_server_pid=
    # The sink closes the pipe as the server ends, and the recorder then finishes.
    if [[ -n $recorder_pid ]]; then
        wait "$recorder_pid" 2>/dev/null || true
    fi
    recorder_pid=
    [[ -n $sound_server_dir ]] && rm -rf "$sound_server_dir"
    sound_server_dir=
}

# The server goes down before lib.sh's cleanup removes the test's folder.
trap 'stop_sound_server; stop_server; cleanup' EXIT

# The first moment in the raw recording $1 (44.1 kHz s16le stereo) whose 10 ms are louder
# than silence, in seconds from its start; "none" if it has none.
first_sound() { # recording
    python3 - "$1" <<'EOF'
import array, math, sys
raw = open(sys.argv[1], "rb").read()
samples = array.array("h")
samples.frombytes(raw[: len(raw) // 4 * 4])
window = 441 * 2
for at in range(0, len(samples) - window, window):
    if math.sqrt(sum(s * s for s in samples[at : at + window]) / window) / 32768 > 0.005:
        print(f"{at / 2 / 44100:.3f}")
        break
else:
    print("none")
EOF
}
