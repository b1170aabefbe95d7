"""The bench's sound probe (tools/bench/sound_probe.cpp) on a sound server of the test's own:
the real game pressed Start by Return or by a click, recording the sink's monitor, and printing
how long the fanfare and the gate's bang took to reach the sink.

    printed = run_probe(test, probe, "pipewire", "return")   # None if it failed; probe_log(test)
    fanfare, gate = figures(printed)                         # "12.3", "8.1", or None
"""

import subprocess

LOG = "probe.log"


def run_probe(test, probe, driver, press, hold_ms=0, seconds=120):
    """What the probe printed, through SDL's `driver` with the press given, the mouse held
    hold_ms where it clicks; None if it failed. What it says on stderr goes into the test's
    probe.log, each run's after the one before."""
    env = dict(test.env, SDL_AUDIODRIVER=driver, BENCH_PULSE_MONITOR="game.monitor", BENCH_PRESS=press)
    if hold_ms:
        env["BENCH_HOLD_MS"] = str(hold_ms)
    with open(test.path(LOG), "ab") as log:
        try:
            done = subprocess.run([probe], env=env, stdout=subprocess.PIPE, stderr=log, timeout=seconds)
        except subprocess.TimeoutExpired:
            log.write(f"the probe did not end within {seconds} s\n".encode())
            return None
    return done.stdout.decode(errors="replace") if done.returncode == 0 else None


def probe_log(test):
    try:
        with open(test.path(LOG), errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def figures(printed):
    """The milliseconds the probe gives for the fanfare after the Start click and for the gate's
    sound after its tick, as it wrote them ("<what>: <ms> ms to the sink ..."); None for one it
    gives none of."""
    fanfare = gate = None
    for line in printed.splitlines():
        words = line.split()
        if line.startswith("fanfare after the Start click") and len(words) > 5:
            fanfare = words[5]
        elif line.startswith("gate sound after the gate tick") and len(words) > 6:
            gate = words[6]
    return fanfare, gate
