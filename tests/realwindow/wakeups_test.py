#!/usr/bin/python3
"""The built game left alone before Start and after the verdict: its threads sleep. Each
thread's context switches (voluntary and not, from /proc) are counted over a few seconds of
each phase; a clock ticking at 64 Hz would wake the main thread 64 times a second, and an
audio output mixing silence its own thread some 40 times more. While the runners gallop the
main thread wakes once a tick: it sleeps (a voluntary switch) only between ticks, unless a
frame's drawing or its way to the X server makes it wait as well.

    wakeups_test.py <horserace binary>
"""

import glob
import os
import sys
import time

from harness.core import fail, now, ok, run
from harness.game import Game
from harness.x11 import Xvfb

SECONDS = 3
# Far below the 64 Hz tick: what is left is the odd event of the window system.
MOST_A_SECOND = 8
TICK_HZ = 64


def switches(pid, kinds=("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"), tasks="*"):
    """{thread id: its context switches of the kinds} for the game's threads."""
    counts = {}
    for task in glob.glob(f"/proc/{pid}/task/{tasks}"):
        try:
            with open(os.path.join(task, "status")) as f:
                fields = dict(line.split(":", 1) for line in f if ":" in line)
        except OSError:  # a thread that has just ended
            continue
        counts[os.path.basename(task)] = sum(int(fields[kind]) for kind in kinds)
    return counts


def counted(pid, seconds, **which):
    """The switches over `seconds` of the threads alive at both ends, and the seconds that
    passed between the two counts, which a busy machine makes longer than asked for."""
    before, start = switches(pid, **which), now()
    # The phase is left alone for as long as it is measured: nothing on the screen tells when
    # a count is done.
    time.sleep(seconds)
    after, end = switches(pid, **which), now()
    return {tid: after[tid] - before[tid] for tid in before if tid in after}, end - start


def thread_name(pid, tid):
    try:
        with open(f"/proc/{pid}/task/{tid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def expect_asleep(game, phase):
    """Counts every thread's switches over a few seconds, tells them a second for the whole
    game and for each thread, and fails if the whole game passes the limit."""
    deltas, seconds = counted(game.pid, SECONDS)
    rate = sum(deltas.values()) / seconds
    threads = "".join(f" {thread_name(game.pid, tid)} {d / seconds:.1f}" for tid, d in deltas.items() if d > 0)
    report = f"{rate:.1f} a second ({threads} )"
    if not rate <= MOST_A_SECOND:
        fail(f"{phase}: {report}, more than {MOST_A_SECOND}")
    ok(f"{phase}: {report}")


def expect_one_wake_a_tick(game, phase):
    """The main thread's voluntary switches (the times it went to sleep) over 2 s of the
    race, a second, with room for the odd event of the window system; preemption by other work
    on a busy machine is not counted."""
    deltas, seconds = counted(game.pid, 2, kinds=("voluntary_ctxt_switches",), tasks=str(game.pid))
    if str(game.pid) not in deltas:
        fail(f"{phase}: the main thread's switches could not be read")
    rate = deltas[str(game.pid)] / seconds
    if not rate <= TICK_HZ + MOST_A_SECOND:
        fail(f"{phase}: the main thread slept {rate:.1f} times a second, more than once a tick ({TICK_HZ}) "
             f"and {MOST_A_SECOND}")
    ok(f"{phase}: the main thread slept {rate:.1f} times a second (a tick: {TICK_HZ} a second)")


def main(test, binary):
    test.env["SDL_AUDIODRIVER"] = "dummy"
    xvfb = Xvfb.start(test)
    game = Game.start(test, xvfb, binary)
    # The sounds load just after the first frame, before the game answers a click.
    game.wait_answering(1)
    expect_asleep(game, "choosing, before Start")

    game.click("start")
    game.wait_fanfare()
    game.wait_gate_open()
    expect_one_wake_a_tick(game, "racing")
    game.answer_box(game.wait_box(30))
    game.answer_box(game.wait_box(5))
    # Quit appears with the verdict answered.
    game.wait_quit_shown()
    expect_asleep(game, "finished, after the verdict")

    game.click("quit")
    game.expect_ended_by("Quit")


if __name__ == "__main__":
    run(main, *sys.argv[1:])
