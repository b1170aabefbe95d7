# shellcheck shell=bash
# Sound servers of the test's own, each in a private runtime folder, with one null sink named
# "game" that suspends when nothing plays into it, as a desktop's sink does. Source it after
# lib.sh, then:
#
#   start_server pulseaudio|pipewire|pipewire-alone
#                          PulseAudio; PipeWire with WirePlumber and its PulseAudio layer;
#                          PipeWire with WirePlumber alone. A game started after it plays
#                          into the sink; with the PulseAudio layer pactl works too.
#   server_pids            the server's processes, one a line
#   sink_state             the sink's state: running, idle or suspended
#   sink_settled <seconds> whether it has stayed suspended that long
#   server_cost <seconds>  "<context switches a second> <% of a core>" of all the server's
#                          processes over that long, from /proc
#   stream_properties <pid> pactl|pw-dump
#                          the properties of the process's playback stream as the server
#                          holds them, "key=value" a line: through the PulseAudio protocol
#                          (pactl, not on pipewire-alone) or from PipeWire's own graph
#                          (pw-dump, not on pulseaudio); nothing while it has none
#   restart_server         ends every process of the server and starts it again at once in
#                          its own folder, as a desktop's audio service restarts
#   stop_server            stops it; it is stopped anyway when the test exits
#
# SDL_AUDIODRIVER is left unset: the game finds the server as it would on a desktop.

server_dir=
server_kind=
server_procs=()
server_bus_pid=

start_server() { # pulseaudio|pipewire|pipewire-alone
    server_kind=$1
    server_dir=$(mktemp -d)
    local runtime=$server_dir/runtime
    # The PulseAudio folder is made before anything can race for it: the pactl that waits
    # for the server makes it too, and pipewire-pulse gives up when the folder it found
    # missing exists by the time it makes it.
    mkdir -m 0700 "$runtime" "$runtime/pulse"
    # Clients find the server through these; its own files stay in the folder.
    export XDG_RUNTIME_DIR=$runtime PULSE_RUNTIME_PATH=$runtime/pulse
    unset PULSE_SERVER PULSE_COOKIE SDL_AUDIODRIVER
    case $server_kind in
        pulseaudio) start_pulseaudio ;;
        pipewire | pipewire-alone) start_pipewire ;;
        *) fail "no such sound server: $server_kind" ;;
    esac
}

start_pulseaudio() {
    cat >"$server_dir/server.pa" <<'EOF'
load-module module-null-sink sink_name=game rate=44100
set-default-sink game
load-module module-native-protocol-unix auth-anonymous=1
load-module module-suspend-on-idle timeout=1
EOF
    launch_pulseaudio "$server_dir"
    server_procs=($!)
    wait_for 10 "PulseAudio answering" server_answers
}

# Starts PulseAudio in the background ($! is its process) on the script server.pa in folder
# $1, which holds its home, its state and its log too; -n skips the system's startup script,
# which would look for sound cards. The runtime folder comes from the environment.
launch_pulseaudio() { # folder
    HOME=$1 PULSE_STATE_PATH=$1/state \
        pulseaudio -n -F "$1/server.pa" --daemonize=no --exit-idle-time=-1 \
        --use-pid-file=no --realtime=no --high-priority=no --disallow-module-loading \
        --log-target=file:"$1/server.log" &
}

start_pipewire() {
    local config=$server_dir/config
    mkdir -p "$config/pipewire/pipewire.conf.d"
    cat >"$config/pipewire/pipewire.conf.d/game-sink.conf" <<'EOF'
context.properties = { default.clock.rate = 44100 }
context.objects = [
    { factory = adapter
        args = {
            factory.name = support.null-audio-sink
            node.name = game
            node.description = "Game sink"
            media.class = Audio/Sink
            audio.position = [ FL FR ]
            audio.rate = 44100
            monitor.channel-volumes = true
            # Rests a second after its last stream, as PulseAudio's is told to.
            session.suspend-timeout-seconds = 1
        }
    }
]
EOF
    # WirePlumber wants a session bus; it gets one of its own.
    dbus-daemon --session --nofork --address="unix:path=$XDG_RUNTIME_DIR/bus" >/dev/null 2>&1 &
    server_bus_pid=$!
    wait_for 10 "the sound server's session bus" test -S "$XDG_RUNTIME_DIR/bus"
    local env=(HOME="$server_dir" XDG_CONFIG_HOME="$config" XDG_STATE_HOME="$server_dir/state"
        PIPEWIRE_RUNTIME_DIR="$XDG_RUNTIME_DIR" DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus")
    env "${env[@]}" pipewire >"$server_dir/pipewire.log" 2>&1 &
    server_procs=($!)
    wait_for 10 "PipeWire's socket" test -S "$XDG_RUNTIME_DIR/pipewire-0"
    env "${env[@]}" wireplumber >"$server_dir/wireplumber.log" 2>&1 &
    server_procs+=($!)
    if [[ $server_kind == pipewire ]]; then
        env "${env[@]}" pipewire-pulse >"$server_dir/pipewire-pulse.log" 2>&1 &
        server_procs+=($!)
    fi
    wait_for 10 "the game sink in PipeWire" server_answers
}

server_answers() {
    local pid
    for pid in "${server_procs[@]}"; do
        kill -0 "$pid" 2>/dev/null || {
            tail -n 20 "$server_dir"/*.log >&2
            fail "the sound server ($server_kind) ended at start"
        }
    done
    case $server_kind in
        pulseaudio | pipewire) pactl list short sinks 2>/dev/null | grep -q $'\tgame\t' ;;
        pipewire-alone) pw-cli ls Node 2>/dev/null | grep -q 'node.name = "game"' ;;
    esac
}

server_pids() { printf '%s\n' "${server_procs[@]}"; }

sink_state() {
    if [[ $server_kind == pipewire-alone ]]; then
        # pw-cli names the node's state in its info.
        pw-cli info game 2>/dev/null | awk -F'"' '/state:/ { print $2; exit }'
    else
        pactl list short sinks | awk -F'\t' '$2 == "game" { print tolower($5) }'
    fi
}
sink_suspended() { [[ $(sink_state) == suspended ]]; }

# Whether the sink has stayed suspended for $1 seconds, as seen by calls one after another
# (through wait_for): the server settles for a moment after suspending.
suspended_since=
sink_settled() { # seconds
    if ! sink_suspended; then
        suspended_since=
        return 1
    fi
    [[ -n $suspended_since ]] || suspended_since=$(now)
    awk -v s="$suspended_since" -v t="$(now)" -v d="$1" 'BEGIN { exit !(t - s >= d) }'
}

# Context switches (voluntary and not) and CPU time in nanoseconds of every thread of the
# server's processes, summed.
server_counters() {
    local pid task ns switches total_ns=0 total_switches=0
    for pid in "${server_procs[@]}"; do
        for task in /proc/"$pid"/task/*; do
            read -r ns _ <"$task/schedstat" 2>/dev/null || continue
            switches=$(awk '/^(non)?voluntary_ctxt_switches:/ { n += $2 } END { print n + 0 }' "$task/status" 2>/dev/null) ||
                continue
            total_ns=$((total_ns + ns))
            total_switches=$((total_switches + switches))
        done
    done
    echo "$total_switches $total_ns"
}

server_cost() { # seconds
    local before after t0 t1
    before=$(server_counters)
    t0=$(now)
    sleep "$1"
    after=$(server_counters)
    t1=$(now)
    awk -v b="$before" -v a="$after" -v t0="$t0" -v t1="$t1" 'BEGIN {
        split(b, x); split(a, y); s = t1 - t0
        printf "%.1f %.2f\n", (y[1] - x[1]) / s, (y[2] - x[2]) / s / 1e7
    }'
}

# The ids of the server's clients that are the process $1: its connections to the server.
game_clients() { # pid pactl|pw-dump
    case $2 in
        # pactl writes each client as "Client #n" with its properties indented twice, in
        # PulseAudio 16 and 17 and through pipewire-pulse 0.3 to 1.6, which lists PipeWire's
        # native clients too.
        pactl)
            LC_ALL=C.UTF-8 pactl list clients 2>/dev/null | awk -v pid="$1" '
                /^Client #/ { id = substr($2, 2) }
                /^\t\tapplication.process.id = "/ && $3 == "\"" pid "\"" { print id }'
            ;;
        # A PipeWire client's process is in its properties, as the client says it and as the
        # server saw it on the socket, since PipeWire 0.3.
        pw-dump)
            pw-dump 2>/dev/null | python3 -c '
import json, sys
for o in json.load(sys.stdin):
    p = (o.get("info") or {}).get("props") or {}
    pids = {str(p.get("application.process.id")), str(p.get("pipewire.sec.pid"))}
    if o.get("type") == "PipeWire:Interface:Client" and sys.argv[1] in pids:
        print(o["id"])' "$1"
            ;;
        *) fail "no such way to read the clients: $2" ;;
    esac
}

# How the server lists its clients and streams.
server_tool() { [[ $server_kind == pipewire-alone ]] && echo pw-dump || echo pactl; }

stream_properties() { # pid pactl|pw-dump
    case $2 in
        # pactl writes each sink input as "Sink Input #n", its client as "Client: n", and its
        # properties indented twice as key = "value", in PulseAudio 16 and 17 and through
        # pipewire-pulse 0.3 to 1.6 alike. A stream made through libpulse has the process on
        # the sink input itself; one made natively on PipeWire (SDL 3 prefers PipeWire), on
        # its client alone.
        pactl)
            local clients
            clients=$(game_clients "$1" pactl | tr '\n' ' ')
            LC_ALL=C.UTF-8 pactl list sink-inputs 2>/dev/null | awk -v pid="$1" -v clients=" $clients" '
                /^Sink Input #/ { flush(); n = 0; mine = 0; next }
                /^\tClient: / && index(clients, " " $2 " ") { mine = 1 }
                /^\t\t[a-z][a-z0-9_.-]* = "/ {
                    line = $0; sub(/^\t\t/, "", line)
                    key = line; sub(/ = ".*/, "", key)
                    value = line; sub(/^[^=]* = "/, "", value); sub(/"$/, "", value)
                    props[++n] = key "=" value
                    if (key == "application.process.id" && value == pid) mine = 1
                }
                function flush(  i) { if (mine) for (i = 1; i <= n; i++) print props[i] }
                END { flush() }'
            ;;
        # pw-dump writes the graph as JSON, a node's properties under info.props, since
        # PipeWire 0.3.
        pw-dump)
            pw-dump 2>/dev/null | python3 -c '
import json, sys
objects = json.load(sys.stdin)
def props(o):
    return (o.get("info") or {}).get("props") or {}
# A native client names its process on its client object; pipewire-pulse copies it onto the node.
clients = {o["id"]: props(o) for o in objects if o.get("type") == "PipeWire:Interface:Client"}
for o in objects:
    p = props(o)
    owner = clients.get(p.get("client.id"), {})
    pid = str(p.get("application.process.id", owner.get("application.process.id")))
    if o.get("type") == "PipeWire:Interface:Node" and p.get("media.class") == "Stream/Output/Audio" and pid == sys.argv[1]:
        for k, v in p.items():
            print(f"{k}={v}")' "$1"
            ;;
        *) fail "no such way to read the streams: $2" ;;
    esac
}

# Answers the race's message boxes with Return: the winner's and the verdict's, and one pair
# more for each further runner of a dead heat, which opens at once after the pair before.
answer_race() {
    answer_box "$(wait_box 30)"
    answer_box "$(wait_box 5)"
    local box _
    for _ in $(seq 30); do
        box=$(xdotool search --onlyvisible --name '^競馬予想$' 2>/dev/null | head -n1) || true
        if [[ -n $box ]] && box_shown "$box"; then
            answer_box "$box"
            answer_box "$(wait_box 5)"
        fi
        sleep 0.1
    done
    wait_quit_shown
}

# Ends the server's processes and its bus, leaving its folder.
kill_server() {
    local pid
    for pid in "${server_procs[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    server_procs=()
    if [[ -n $server_bus_pid ]]; then
        kill "$server_bus_pid" 2>/dev/null || true
        wait "$server_bus_pid" 2>/dev/null || true
        server_bus_pid=
    fi
}

restart_server() {
    kill_server
    # The sockets left behind would answer the waits at start before the new server listens.
    rm -f "$XDG_RUNTIME_DIR/bus" "$XDG_RUNTIME_DIR"/pipewire-0* "$XDG_RUNTIME_DIR/pulse/native"
    case $server_kind in
        pulseaudio) start_pulseaudio ;;
        pipewire | pipewire-alone) start_pipewire ;;
    esac
}

stop_server() {
    kill_server
    server_kind=
    [[ -n $server_dir ]] && rm -rf "$server_dir"
    server_dir=
}

trap 'stop_server; cleanup' EXIT
