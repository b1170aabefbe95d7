#!/usr/bin/python3
"""On each server a race whose server ends and starts again during the fanfare, as a desktop's
audio service restarts: the fanfare goes on where it would be by then, so the server's
recording has it again within a second of the restart, long before the gate, and the race
runs on to its verdict.

    fanfare_restart_test.py <horserace binary> [servers: pulseaudio, pipewire and
                            pipewire-alone unless named; see harness/sound.py]
"""

import sys

from harness.core import fail, ok, run, wait_for
from harness.game import Game
from harness.sound import SoundServer
from harness.x11 import Xvfb


def main(test, binary, *kinds):
    kinds = kinds or ("pulseaudio", "pipewire", "pipewire-alone")
    xvfb = Xvfb.start(test)
    for kind in kinds:
        print(f"{kind}, restarted in the fanfare:", flush=True)
        server = SoundServer.start(test, kind, recording=test.path("before.raw"))
        game = Game.start(test, xvfb, binary)
        recording = server.recording
        before_start = recording.seconds()
        game.click("start")
        game.wait_fanfare()
        # The fanfare plays for some nine seconds, up to the gate: the server goes down once
        # the recording has it, early on, so that the rest of it is still to come.
        wait_for(5, "the fanfare heard in the recording",
                 lambda: (recording.level_in(before_start, recording.seconds()) or 0) > 0.005)
        server.restart(recording=test.path("after.raw"))
        after = server.recording
        wait_for(5, "a second and a half recorded after the restart", lambda: after.seconds() >= 1.5)
        # Nothing else sounds before the gate.
        if not game.shows(game.layout.colour("gate"), "gate-bar", 0):
            fail("the gate opened before the fanfare was heard again")
        back = after.first_sound()
        if back is None:
            fail("no fanfare in the recording after the server restarted")
        if back > 1.0:
            fail(f"the fanfare came back {back:.3f} s after the restart")
        ok(f"the fanfare came back {back:.3f} s after the server restarted")
        game.answer_race()
        game.click("quit")
        game.expect_ended_by("Quit")
        server.stop()


if __name__ == "__main__":
    run(main, *sys.argv[1:])
