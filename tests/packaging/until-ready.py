#!/usr/bin/python3
"""Runs a program in an X server of its own until it has loaded its sounds, then ends it; what
it printed goes into a file. The sounds are loaded just after the first frame, and the program
answers a click only once they are: by then it has said all it had to say. With the real-window
tests' harness, which fails it saying what went wrong.

    until-ready.py <program> <file for what it printed>
"""

import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "realwindow"))

from harness.core import run  # noqa: E402
from harness.game import Game  # noqa: E402
from harness.x11 import Xvfb  # noqa: E402


def main(test, program, printed):
    xvfb = Xvfb.start(test)
    game = Game.start(test, xvfb, program)
    game.wait_answering(1)
    game.stop()
    shutil.copyfile(game.log, printed)


if __name__ == "__main__":
    run(main, *sys.argv[1:])
