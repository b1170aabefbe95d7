#!/usr/bin/env bash
# What the game costs a sound server while it stands still: the server's context switches a
# second and its share of a core (all its processes, from /proc) with no game, with the game
# before Start and with the game after the verdict, and the sink's state in each; what the
# server's mixer calls the game's stream; and what the game printed. For PulseAudio, for
# PipeWire with its PulseAudio layer, and for PipeWire alone. Figures only.
#
#   server-cost.sh <horserace binary> [seconds a phase]
source "$(dirname "$0")/../../tests/realwindow/lib.sh"
source "$(dirname "$0")/../../tests/realwindow/servers.sh"

game=$1
seconds=${2:-5}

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
