#!/usr/bin/python3
"""The memory part of scripts/bench alone, repeated: peak RSS (VmHWM) of the game after a whole
race against the Japanese-text window (the floor), under an Xvfb of its own. Given more than
one build, each run measures every build's game and floor, in an order that rotates from run
to run, so that a change is measured against the same load as the tree before it. With
SMAPS_DIR set, each process's /proc/<pid>/smaps is kept there (game-<build number>-<run>,
text-<build number>-<run>), taken where its peak is read, for tools/bench/smaps-diff.awk.

    tools/bench/memory.py <runs> <build dir>...
"""

import os
import re
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "realwindow"))

from harness.core import run, wait_for  # noqa: E402
from harness.game import Game  # noqa: E402
from harness.layout import Layout  # noqa: E402
from harness.x11 import Xvfb  # noqa: E402


def status_kb(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(f"{field}:"):
                return int(line.split()[1])
    return 0


def mapped_sounds_kb(pid):
    """Resident kB of the process's mappings of sound files. How much of a mapped file is
    resident follows the page cache as much as what was played: two copies of one file can come
    out a good part of it apart, so builds compared with one another are best given one SE
    folder (a link to one build's)."""
    kb, sound = 0, False
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
                sound = re.search(r"\.(wav|mid|sf2)$", line.split()[-1].lower()) is not None
            elif sound and line.startswith("Rss:"):
                kb += int(line.split()[1])
    return kb


def keep_smaps(pid, name):
    folder = os.environ.get("SMAPS_DIR")
    if folder:
        shutil.copyfile(f"/proc/{pid}/smaps", os.path.join(folder, name))


def game_run(test, xvfb, layout, build, name):
    """The game as the bench races it: a runner chosen, Start, every box answered, then Quit."""
    game = Game.start(test, xvfb, os.path.join(build, "bin", "horserace"), layout, env={"SDL_AUDIODRIVER": "dummy"})
    game.wait_answering(1)
    game.click("start")
    game.wait_gate_open()
    box = game.wait_box(20)
    field = layout.colour("field")
    while box:
        game.answer_box(box)
        box = wait_for(5, "a message box or Quit", lambda: game.find_box() or (game.changed(field, "quit") and "quit"))
        box = None if box == "quit" else box
    figures = status_kb(game.pid, "VmHWM"), status_kb(game.pid, "VmRSS"), mapped_sounds_kb(game.pid)
    keep_smaps(game.pid, name)
    game.click("quit")
    game.wait_exit(5)
    return figures


def text_run(test, build, name):
    stay = test.path("text-stay.txt")
    with open(stay, "wb") as out:
        text = test.start([os.path.join(build, "tools", "bench", "horserace_text_window"), "--stay"], stdout=out)
        wait_for(10, "the Japanese-text window painted", lambda: os.path.getsize(stay) > 0)
        kb = status_kb(text.pid, "VmHWM")
        keep_smaps(text.pid, name)
        test.stop(text)
    os.unlink(stay)
    return kb


def mb(kb):
    return f"{kb * 1024 / 1e6:.1f}"


def main(test, runs, *builds):
    builds = [os.path.realpath(b) for b in builds]
    os.environ.setdefault("LAYOUT_FACTS", os.path.join(builds[0], "tests", "layout_facts"))
    layout = Layout.of_build()
    xvfb = Xvfb.start(test)
    for i, build in enumerate(builds):
        print(f"build {i}: {build}")
    # The game's resident set at the end as well (below the peak, the peak was passing), and how
    # much of it is sound files mapped.
    print("run build game-MB floor-MB over-MB game-at-end-MB mapped-sounds-MB (MB = 10^6 bytes)", flush=True)
    for r in range(1, int(runs) + 1):
        for k in range(len(builds)):
            b = (r + k) % len(builds)
            # Which of the two goes first alternates as well.
            if r % 2:
                game_kb, game_now_kb, sounds_kb = game_run(test, xvfb, layout, builds[b], f"game-{b}-{r}")
                text_kb = text_run(test, builds[b], f"text-{b}-{r}")
            else:
                text_kb = text_run(test, builds[b], f"text-{b}-{r}")
                game_kb, game_now_kb, sounds_kb = game_run(test, xvfb, layout, builds[b], f"game-{b}-{r}")
            print(f"{r} {b} {mb(game_kb)} {mb(text_kb)} {mb(game_kb - text_kb)} {mb(game_now_kb)} {mb(sounds_kb)}",
                  flush=True)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        print(f"usage: {sys.argv[0]} <runs> <build dir>...", file=sys.stderr)
        sys.exit(2)
    run(main, *sys.argv[1:])
