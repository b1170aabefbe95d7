#!/usr/bin/python3
"""Start-up counted in instructions: what the main thread executes from exec to the first
painted frame, under valgrind's callgrind, for the game (its start-up probe) and for its floor,
the Japanese-text window, in interleaved runs under an Xvfb of its own. Both end at once at
their first frame, so the count stops there in both. On a shared machine wall-clock start-up
moves by more than the few per cent between the two; the count holds still to a fraction of a
per cent. Figures only. Given a folder, each run's main-thread profile is left there for
callgrind_annotate.

    startup-instructions.py <build dir> [runs] [folder for the profiles]
"""

import glob
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "realwindow"))

from harness.core import fail, run  # noqa: E402
from harness.x11 import Xvfb  # noqa: E402


def count(test, name, program, *args):
    """The main thread's instructions in one run of a program, to its first frame. The
    process's own profile is told by its id: callgrind follows a fork (Qt's D-Bus thread forks
    to look for a session bus) and the child writes a profile of its own under the same
    command line."""
    what = os.path.basename(program)
    env = dict(test.env, SDL_AUDIODRIVER="dummy")
    with open(test.path(f"{name}.stdout"), "wb") as out, open(test.path(f"{name}.log"), "wb") as log:
        process = subprocess.Popen(["valgrind", "--tool=callgrind", "--separate-threads=yes",
                                    f"--callgrind-out-file={test.path(name)}.%p", program, *args],
                                   env=env, stdout=out, stderr=log)
        try:
            status = process.wait(300)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            fail(f"{what} under callgrind did not reach its first frame within 300 s")
    if status != 0:
        with open(test.path(f"{name}.log"), errors="replace") as log:
            tail = "\n".join(log.read().splitlines()[-20:])
        fail(f"{what} under callgrind ended with status {status}: {tail}")
    with open(test.path(f"{name}.stdout"), errors="replace") as out:
        if "first-frame" not in out.read().splitlines():
            fail(f"{what} under callgrind printed no first frame")
    # Thread 1 is the main thread. Callgrind 3.19 and 3.24 write the whole count both as
    # "summary:" in the header and as "totals:" at the end; the format makes "totals:" the one
    # to read.
    profile = test.path(f"{name}.{process.pid}-01")
    found = {}
    try:
        with open(profile, errors="replace") as f:
            for line in f:
                fields = line.split()
                if len(fields) >= 2 and fields[0] in ("totals:", "summary:"):
                    found.setdefault(fields[0], fields[1])
    except OSError:
        pass
    total = found.get("totals:") or found.get("summary:")
    if not total:
        fail(f"no count in the callgrind profile of {what}")
    if test.keep:
        shutil.copy(profile, os.path.join(test.keep, f"{name}.callgrind"))
    for left in glob.glob(test.path(f"{name}.*")):
        os.unlink(left)
    return int(total)


def median(values):
    v = sorted(values)
    n = len(v)
    return v[n // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2


def main(test, build, runs="3", keep=""):
    runs = int(runs)
    bench = os.path.join(build, "tools", "bench")
    if not shutil.which("valgrind"):
        print("no valgrind here: skipped")
        return
    test.keep = keep
    if keep:
        os.makedirs(keep, exist_ok=True)
    Xvfb.start(test, "-screen", "0", "1280x1024x24")
    game = (os.path.join(bench, "horserace_startup_probe"), "--first-frame")
    text = (os.path.join(bench, "horserace_text_window"),)

    # One plain start of each first, so that both find the font caches written.
    env = dict(test.env, SDL_AUDIODRIVER="dummy")
    for program, why in ((text, "the Japanese-text window did not start"),
                         (game, "the start-up probe did not start")):
        try:
            if subprocess.run(program, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=30).returncode != 0:
                fail(why)
        except subprocess.TimeoutExpired:
            fail(why)

    game_counts, text_counts = [], []
    for i in range(1, runs + 1):
        # Alternating which goes first, so that neither always follows the other.
        if i % 2:
            game_counts.append(count(test, f"game.{i}", *game))
            text_counts.append(count(test, f"text.{i}", *text))
        else:
            text_counts.append(count(test, f"text.{i}", *text))
            game_counts.append(count(test, f"game.{i}", *game))

    g, t = median(game_counts), median(text_counts)
    print(f"game: median {g / 1e6:.2f} M instructions (runs: {', '.join(f'{c / 1e6:.2f}' for c in game_counts)})")
    print(f"Japanese-text window (floor): median {t / 1e6:.2f} M instructions "
          f"(runs: {', '.join(f'{c / 1e6:.2f}' for c in text_counts)})")
    print(f"game / Japanese-text window: {g / t:.3f}x, {(g - t) / 1e6:+.2f} M (goal at most 1.05x)", flush=True)


if __name__ == "__main__":
    run(main, *sys.argv[1:])
