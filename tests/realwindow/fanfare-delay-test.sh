#!/usr/bin/env bash
# Start heard at once on every sound server path: Return and a click of no length, which
# open the output as they click, bring the fanfare's first sample to the sink soon after,
# and the gate's tick its bang. Through PulseAudio and through PipeWire, by SDL's PulseAudio
# driver (PipeWire's PulseAudio layer) and by its PipeWire one, measured by the bench's
# sound probe, which records the sink's monitor. The game aims at 30 ms; the bound here
# leaves room for a loaded machine and fails an output that opens late or plays behind a
# long buffer. The bench gives the figures.
#
#   fanfare-delay-test.sh <horserace binary> <sound probe>
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/servers.sh"

probe=$2
most_ms=150

start_xvfb -screen 0 1280x1024x24
for kind in pulseaudio pipewire; do
    start_server "$kind"
    drivers=(pulseaudio)
    [[ $kind == pipewire ]] && drivers+=(pipewire)
    for driver in "${drivers[@]}"; do
        for press in return click; do
            wait_for 10 "the sink suspended before the probe" sink_settled 1
            figures=$(SDL_AUDIODRIVER=$driver BENCH_PULSE_MONITOR=game.monitor BENCH_PRESS=$press "$probe" 2>"$work/probe.log") ||
                fail "$kind, $driver driver, $press: the probe failed: $(cat "$work/probe.log")"
            read -r fanfare gate <<<"$(awk '/^fanfare after the Start click/ { f = $6 }
                /^gate sound after the gate tick/ { g = $7 } END { print f, g }' <<<"$figures")"
            for figure in "fanfare:$fanfare" "gate:$gate"; do
                [[ ${figure#*:} =~ ^[0-9.]+$ ]] || fail "$kind, $driver driver, $press: no ${figure%%:*} figure in: $figures"
                awk -v v="${figure#*:}" -v m="$most_ms" 'BEGIN { exit !(v <= m) }' ||
                    fail "$kind, $driver driver, $press: the ${figure%%:*} reached the sink ${figure#*:} ms late (at most $most_ms)"
            done
            echo "ok: $kind, $driver driver, $press: the fanfare at the sink after $fanfare ms, the gate's bang after $gate ms"
        done
    done
    stop_server
done
