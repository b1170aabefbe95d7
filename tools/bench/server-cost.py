#!/usr/bin/python3
"""The game on sound servers of its own: how long after Start the fanfare's first sample
reaches the server, and after the gate's tick its sound (the sound probe: Return and a click
of no length, which open the output as they click, and a click held 100 ms); what the game
costs the server while it stands still (the server's context switches a second and its share
of a core, all its processes, from /proc, with no game, with the game before Start and after
the verdict) and the sink's state; what the server's mixer calls the game's stream; and what
the game printed. For PulseAudio, for PipeWire with its PulseAudio layer (SDL's PulseAudio
driver, and its PipeWire one), and for PipeWire alone. Figures only.

    server-cost.py <horserace binary> <sound probe> [seconds a phase] [probe runs]
"""

import json
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "realwindow"))

from harness.core import run  # noqa: E402
from harness.game import Game  # noqa: E402
from harness.sound import SoundServer  # noqa: E402
from harness.soundprobe import figures, run_probe  # noqa: E402
from harness.x11 import Xvfb  # noqa: E402

# What the mixer shows of a stream, and the buffer it has.
SHOWN = ("application.name", "node.name", "media.name", "application.icon-name", "media.role", "application.id",
         "node.latency")
SHOWN_PACTL = re.compile(r"^\s*(application\.name|media\.name|application\.icon_name|media\.role|application\.id|"
                         r"node\.latency) =|Latency:")


def median(values):
    """The middle of the figures by value, the lower middle of an even count; what is no
    figure counts as 0."""
    def value(v):
        try:
            return float(v)
        except ValueError:
            return 0.0
    ordered = sorted(values, key=value)
    return ordered[(len(ordered) + 1) // 2 - 1] if ordered else ""


def fanfare_delay(test, server, probe, driver, hold_ms, press, runs):
    """The probe's figures for the fanfare and the gate sound, the medians of its runs."""
    fanfares, gates = [], []
    for _ in range(runs):
        printed = run_probe(test, probe, driver, press, hold_ms)
        fanfare, gate = figures(printed or "")
        fanfares.append(fanfare or "")
        gates.append(gate or "")
        server.wait_settled(1, "the sink suspended after the probe", within=10)
    return (f"fanfare median {median(fanfares)} ms (runs: {' '.join(fanfares)}), "
            f"gate median {median(gates)} ms (runs: {' '.join(gates)})")


def settled_state(server):
    """The sink's state once it has stayed suspended for a second, or after six seconds; the
    game may keep it running."""
    server.wait_settled(1, "the sink suspended", within=6, must=False)
    return server.sink_state() or ""


def cost(server, seconds):
    switches, cpu = server.cost(seconds)
    return f"{switches:.1f} switches/s, {cpu:.2f} % CPU"


def stream_names(test, server):
    """What the mixer shows for the game's stream while the fanfare plays, with the buffer it has."""
    if server.kind == "pipewire-alone":
        # pw-dump writes the graph as JSON, a node's properties under info.props, since PipeWire 0.3.
        for o in json.loads(test.output(["pw-dump"]) or "[]"):
            p = (o.get("info") or {}).get("props") or {}
            if p.get("media.class") == "Stream/Output/Audio":
                print("  " + ", ".join(f"{k}={p[k]!r}" for k in SHOWN if k in p))
        return
    for line in (test.output(["pactl", "list", "sink-inputs"]) or "").splitlines():
        if SHOWN_PACTL.search(line):
            print("  " + line.lstrip())


def main(test, binary, probe, seconds="5", runs="3"):
    seconds, runs = float(seconds), int(runs)
    xvfb = Xvfb.start(test, "-screen", "0", "1280x1024x24")
    for kind in ("pulseaudio", "pipewire", "pipewire-alone"):
        print(f"== {kind} ==", flush=True)
        server = SoundServer.start(test, kind)
        server.wait_settled(1, "the sink suspended with no stream", within=10)
        if kind != "pipewire-alone":
            for driver in ("pulseaudio", "pipewire") if kind == "pipewire" else ("pulseaudio",):
                print(f"Start to the fanfare's first sample at the sink, and the gate's tick to its sound, "
                      f"SDL's {driver} driver:")
                print(f"  Return (the output opens as it clicks): "
                      f"{fanfare_delay(test, server, probe, driver, 0, 'return', runs)}")
                print(f"  a click of no length (the same): {fanfare_delay(test, server, probe, driver, 0, 'click', runs)}")
                print(f"  a click held 100 ms (the output opens at the press): "
                      f"{fanfare_delay(test, server, probe, driver, 100, 'click', runs)}", flush=True)
            server.wait_settled(1, "the sink suspended after the probe", within=10)
        print(f"server alone: {cost(server, seconds)}, sink {server.sink_state() or ''}", flush=True)
        game = Game.start(test, xvfb, binary)
        state = settled_state(server)
        print(f"game before Start: {cost(server, seconds)}, sink {state}", flush=True)
        game.click("start")
        game.wait_fanfare()
        print("the game's stream while the fanfare plays:")
        stream_names(test, server)
        game.answer_race()
        state = settled_state(server)
        print(f"game after the verdict: {cost(server, seconds)}, sink {state}", flush=True)
        game.click("quit")
        game.wait_exit(5)
        print("the game's stderr:")
        for line in game.printed().splitlines():
            print(f"  {line}")
        # The next game writes a log of its own.
        os.unlink(game.log)
        server.stop()


if __name__ == "__main__":
    run(main, *sys.argv[1:])
