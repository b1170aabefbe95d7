#!/usr/bin/python3
"""The game read and played through AT-SPI, as a screen reader would: on a D-Bus session of
the test's own with its own accessibility bus, under a window manager, with Qt's bridge
always on. atspi-race.py reads the tree at launch, during the race and at the result, and
plays the race through the buttons' actions alone.

    accessibility_test.py <horserace binary> [runner to choose]
"""

import os
import sys

from harness.atspi import AtspiBus
from harness.core import fail, ok, run, wait_for
from harness.game import Game
from harness.wm import Openbox
from harness.x11 import Xvfb

RACE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi-race.py")


def main(test, binary, runner="7"):
    test.env["SDL_AUDIODRIVER"] = "dummy"
    xvfb = Xvfb.start(test)
    Openbox.start(test, xvfb)
    AtspiBus.start(test)
    game = Game.start(test, xvfb, binary)
    # What the reader was told is the test's own output, step by step as it goes.
    race = test.start(["/usr/bin/python3", RACE, runner], stdout=None, stderr=None)
    # The race bounds each of its own waits; this one only keeps a hung reader from hanging the test.
    wait_for(120, "the race through the accessibility tree ending", lambda: race.poll() is not None)
    if race.returncode != 0:
        fail("the race through the accessibility tree")
    game.expect_ended_by("Quit")
    ok("the game ended with status 0")


if __name__ == "__main__":
    run(main, *sys.argv[1:])
