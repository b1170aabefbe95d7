#!/usr/bin/env bash
# The game on sound servers of its own: how long after the Start click the fanfare's first
# sample reaches the server (the sound probe, the output opened at the click as Return opens
# it, and at the press of a click held 100 ms); what the game costs the server while it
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

# The probe's figure for the fanfare, the median of its runs.
fanfare_delay() { # driver, hold ms
    local _
    for _ in $(seq "$runs"); do
        SDL_AUDIODRIVER=$1 BENCH_PULSE_MONITOR=game.monitor BENCH_HOLD_MS=$2 "$probe" 2>>"$work/probe.log" |
            awk '/^fanfare after the Start click/ { print $6 }'
    done | sort -n | awk '{ v[NR] = $1; all = all " " $1 } END { printf "median %s ms (runs:%s)\n", v[int((NR + 1) / 2)], all }'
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

# What the mixer shows for the game's stream while the fanfare plays.
stream_names() {
    if [[ $server_kind == pipewire-alone ]]; then
        pw-dump 2>/dev/null | python3 -c '
import json, sys
for o in json.load(sys.stdin):
    p = (o.get("info") or {}).get("props") or {}
    if p.get("media.class") == "Stream/Output/Audio":
        print("  " + ", ".join(f"{k}={p[k]!r}" for k in ("application.name", "node.name", "media.name",
              "application.icon-name", "media.role", "application.id") if k in p))'
    else
        pactl list sink-inputs | grep -E '^\s*(application\.name|media\.name|application\.icon_name|media\.role|application\.id) =' |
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
            echo "Start click to the fanfare's first sample at the sink, SDL's $driver driver:"
            echo "  output opened at the click (Return): $(fanfare_delay "$driver" 0)"
            echo "  output opened at the press, click held 100 ms: $(fanfare_delay "$driver" 100)"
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
