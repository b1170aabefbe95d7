#!/usr/bin/python3
"""Start heard at once on every sound server path: Return and a click of no length, which open
the output as they click, bring the fanfare's first sample to the sink soon after, and the
gate's tick its bang. Through PulseAudio and through PipeWire, by SDL's PulseAudio driver
(PipeWire's PulseAudio layer) and by its PipeWire one, measured by the bench's sound probe,
which records the sink's monitor. The game aims at 30 ms; the bound here leaves room for a
loaded machine and fails an output that opens late or plays behind a long buffer. The bench
gives the figures.

    fanfare_delay_test.py <horserace binary> <sound probe>
"""

import re
import sys

from harness.core import fail, ok, run
from harness.sound import SoundServer
from harness.soundprobe import figures, probe_log, run_probe
from harness.x11 import Xvfb

MOST_MS = 150


def main(test, binary, probe):
    Xvfb.start(test, "-screen", "0", "1280x1024x24")
    for kind in ("pulseaudio", "pipewire"):
        server = SoundServer.start(test, kind)
        for driver in ("pulseaudio", "pipewire") if kind == "pipewire" else ("pulseaudio",):
            for press in ("return", "click"):
                what = f"{kind}, {driver} driver, {press}"
                server.wait_settled(1, "the sink suspended before the probe", within=10)
                printed = run_probe(test, probe, driver, press)
                if printed is None:
                    fail(f"{what}: the probe failed: {probe_log(test)}")
                fanfare, gate = figures(printed)
                for name, figure in (("fanfare", fanfare), ("gate", gate)):
                    if not re.fullmatch(r"[0-9.]+", figure or ""):
                        fail(f"{what}: no {name} figure in: {printed}")
                    if not float(figure) <= MOST_MS:
                        fail(f"{what}: the {name} reached the sink {figure} ms late (at most {MOST_MS})")
                ok(f"{what}: the fanfare at the sink after {fanfare} ms, the gate's bang after {gate} ms")
        server.stop()


if __name__ == "__main__":
    run(main, *sys.argv[1:])
