#!/usr/bin/env bash
# The game on sound servers of its own: how long after Start the fanfare's first sample
# reaches the server, and after the gate's tick its sound (the sound probe: Return and a
# click of no length, which open the output as they click, and a click held 100 ms); what the game costs the server while it
# stands still (the server's context switches a second and its share of a core, all its
# processes, from /proc, with no game, with the game before Start and after the verdict) and
# the sink's state; what the server's mixer calls the game's stream; and what the game
# printed. For PulseAudio, for PipeWire with its PulseAudio layer (SDL's PulseAudio driver,
# and its PipeWire one), and for PipeWire alone. Figures only.
#
#   server-cost.sh <horserace binary> <sound probe> [seconds a phase] [probe runs]
source "$(dirname "$0")/../../tests/realwindow/lib.sh"
source "$(dirname "$0")/../../tests/realwindow/servers.sh"

game=$1
probe=$2
seconds=${3:-5}
runs=${4:-3}

# The probe's figures for the fanfare and the gate sound, the medians of its runs.
fanfare_delay() { # driver, hold ms, press (click|return)
    local _
    for _ in $(seq "$runs"); do
        SDL_AUDIODRIVER=$1 BENCH_PULSE_MONITOR=game.monitor BENCH_HOLD_MS=$2 BENCH_PRESS=$3 "$probe" 2>>"$work/probe.log" |
            awk '/^fanfare after the Start click/ { f = $6 } /^gate sound after the gate tick/ { g = $7 } END { print f, g }'
        wait_for 10 "the sink suspended after the probe" sink_settled 1
    done | awk '
        function median(v, n,  i, j, t) {
            for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
            return v[int((n + 1) / 2)]
        }
        { f[NR] = $1; g[NR] = $2; fs = fs " " $1; gs = gs " " $2 }
        END { printf "fanfare median %s ms (runs:%s), gate median %s ms (runs:%s)\n", median(f, NR), fs, median(g, NR), gs }'
}

# The sink's state once it has stayed suspended for a second, or after six seconds; the game
# may keep it running.
settled_state() {
    local _
    for _ in $(seq 60); do
        sink_settled 1 && break
        sleep 0.1
    done
    sink_state
}

# What the mixer shows for the game's stream while the fanfare plays, with the buffer it has.
stream_names() {
    if [[ $server_kind == pipewire-alone ]]; then
        pw-dump 2>/dev/null | python3 -c '
import json, sys
for o in json.load(sys.stdin):
    p = (o.get("info") or {}).get("props") or {}
    if p.get("media.class") == "Stream/Output/Audio":
        print("  " + ", ".join(f"{k}={p[k]!r}" for k in ("application.name", "node.name", "media.name",
              "application.icon-name", "media.role", "application.id", "node.latency") if k in p))'
    else
        pactl list sink-inputs | grep -E '^\s*(application\.name|media\.name|application\.icon_name|media\.role|application\.id|node\.latency) =|Latency:' |
            sed 's/^\s*/  /'
    fi
}

start_xvfb -screen 0 1280x1024x24
for kind in pulseaudio pipewire pipewire-alone; do
    echo "== $kind =="
    start_server "$kind"
    wait_for 10 "the sink suspended with no stream" sink_settled 1
    if [[ $kind != pipewire-alone ]]; then
        drivers=(pulseaudio)
        [[ $kind == pipewire ]] && drivers+=(pipewire)
        for driver in "${drivers[@]}"; do
            echo "Start to the fanfare's first sample at the sink, and the gate's tick to its sound, SDL's $driver driver:"
            echo "  Return (the output opens as it clicks): $(fanfare_delay "$driver" 0 return)"
            echo "  a click of no length (the same): $(fanfare_delay "$driver" 0 click)"
            echo "  a click held 100 ms (the output opens at the press): $(fanfare_delay "$driver" 100 click)"
        done
        wait_for 10 "the sink suspended after the probe" sink_settled 1
    fi
    echo "server alone: $(server_cost "$seconds" | awk '{ printf "%s switches/s, %s %% CPU", $1, $2 }'), sink $(sink_state)"
    start_game "$game"
    state=$(settled_state)
    echo "game before Start: $(server_cost "$seconds" | awk '{ printf "%s switches/s, %s %% CPU", $1, $2 }'), sink $state"
    click_start
    wait_fanfare
    echo "the game's stream while the fanfare plays:"
    stream_names
    answer_race
    state=$(settled_state)
    echo "game after the verdict: $(server_cost "$seconds" | awk '{ printf "%s switches/s, %s %% CPU", $1, $2 }'), sink $state"
    click_quit
    wait_exit 5
    echo "the game's stderr:"
    sed 's/^/  /' "$work/game.log"
    stop_server
done
