#!/usr/bin/python3
"""The built game standing still before Start and after the verdict holds nothing on its sound
server, no connection and no stream, so that it costs the server nothing; its sink never runs
from the game's launch to Start, and suspends after the verdict. The server's context switches
and CPU time (all its processes, from /proc) are counted over a few seconds with no game, and
in each phase with the game.

    server_rest_test.py <horserace binary> pulseaudio|pipewire
"""

import sys
import threading
import time

from harness.core import fail, now, ok, run, wait_for
from harness.game import Game
from harness.sound import SoundServer
from harness.x11 import Xvfb

SECONDS = 4
# What the game may add, besides as much again as the server alone, to the server's own
# figures: the odd event, and the noise of an idle PipeWire, whose own figures vary from 15
# to 70 switches a second from one count to the next. An open output costs the server 170
# (PulseAudio) to 700 (PipeWire) switches a second and 1 to 3 % of a core.
MOST_SWITCHES = 40
MOST_CPU = 0.3


class SinkWatch:
    """The sink's state every 50 ms from the game's launch until stopped, as (moment, state).
    Each look is a client of the server's, so the watch stops before the server's cost is
    counted; from then on the counts look at the sink."""

    def __init__(self, server):
        self.server = server
        self.looks = []
        self.started = now()
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._watch, daemon=True)
        self._thread.start()

    def _watch(self):
        while not self._stop.is_set():
            self.looks.append((now(), self.server.sink_state() or "unknown"))
            time.sleep(0.05)

    def stop(self):
        self._stop.set()
        self._thread.join()
        self.stopped = now()

    def states(self):
        counts = {}
        for _, state in self.looks:
            counts[state] = counts.get(state, 0) + 1
        return "".join(f" {state} {n}" for state, n in sorted(counts.items()))


def main(test, binary, kind):
    xvfb = Xvfb.start(test, "-screen", "0", "1280x1024x24")
    server = SoundServer.start(test, kind)
    server.wait_settled(1, "the sink suspended with no stream", within=10)
    alone_switches, alone_cpu = server.cost(SECONDS)
    ok(f"{kind} alone: {alone_switches:.1f} switches a second, {alone_cpu:.2f} % of a core")

    def within_rest(switches, cpu):
        return switches <= 2 * alone_switches + MOST_SWITCHES and cpu <= 2 * alone_cpu + MOST_CPU

    def expect_nothing_held(phase):
        """What the game holds on the server in a phase: nothing at all."""
        clients = server.clients(game.pid)
        stream = server.stream_properties(game.pid)
        if clients or stream:
            fail(f"{phase}: the game holds connections to the server: clients {' '.join(map(str, clients))} "
                 f"({1 if stream else 0} streams)")
        ok(f"{phase}: the game holds no connection to the server")

    def expect_resting(phase):
        """The server's cost in a phase, counted three times at most: an open output costs it
        in every count, while a busy machine can make a count of an idle PipeWire noisy. A
        count over the allowance fails the phase only if the game then holds something on
        the server."""
        server.wait_settled(1, f"the sink suspended for a second {phase}", within=12)
        expect_nothing_held(phase)
        counts = []
        for _ in range(3):
            switches, cpu = server.cost(SECONDS)
            if not server.sink_suspended():
                fail(f"{phase}: the sink woke up ({server.sink_state()})")
            counts.append(f"{switches:.1f} switches a second and {cpu:.2f} % of a core")
            if within_rest(switches, cpu):
                ok(f"{phase}: {switches:.1f} switches a second, {cpu:.2f} % of a core, the sink suspended")
                return
        # The game can cost the server only through what it holds on it. With nothing held the
        # work is the server's own: an idle PipeWire's varies from a few to a hundred and more
        # switches a second on a busy machine.
        expect_nothing_held(f"{phase}, after the counts")
        ok(f"{phase}: the server worked at {counts[0]}, then {counts[1]}, then {counts[2]} "
           f"(alone at {alone_switches:.1f} and {alone_cpu:.2f}), with nothing of the game's on it")

    watch = SinkWatch(server)
    game = Game.start(test, xvfb, binary)
    # The sounds are decoded after the first frame, which the start has waited for; the old
    # output opened for them within a second and a half of the launch. The watch runs on for
    # two seconds to see any such.
    time.sleep(2)
    watch.stop()
    states = watch.states()
    if any(state == "running" for _, state in watch.looks):
        fail(f"after the launch the sink ran: looks at it:{states}")
    # A sink woken by a stream stays running for the suspend timeout of a second after it, so
    # looks at most two seconds apart from the launch to the end of the watch see any. On a
    # busy machine each look, a client of the server's, takes longer: how many there are varies.
    last, gap = watch.started, False
    for moment, state in watch.looks:
        if state == "suspended":
            gap = gap or moment - last > 2
            last = moment
    if gap or watch.stopped - last > 2:
        fail(f"the sink was not seen suspended at least every two seconds after the launch: looks at it:{states}")
    looks = sum(1 for _, state in watch.looks if state == "suspended")
    ok(f"the sink never ran after the launch ({looks} looks, all suspended)")
    expect_resting("before Start")

    game.click("start")
    game.wait_fanfare()
    wait_for(5, "the sink running for the fanfare", lambda: server.sink_state() == "running")
    ok("the sink runs for the race")
    game.answer_race()
    expect_resting("after the verdict")

    game.click("quit")
    game.expect_ended_by("Quit")
    printed = game.printed()
    if printed:
        fail(f"the game printed: {printed}")
    ok("nothing on stderr")


if __name__ == "__main__":
    run(main, *sys.argv[1:])
