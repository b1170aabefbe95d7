#!/usr/bin/python3
"""Ends the real game in one phase of the race, by the window's close box (the message a
window manager sends) or by SIGTERM, and checks that it ends at once: status 0 for the close
box, the signal's status for SIGTERM. Prints how long the ending took.

    ending_test.py <horserace binary> <send_close binary> close|term <phase>
    phase: choosing | fanfare | racing | message | finished
"""

import signal
import sys

from harness.core import fail, now, ok, run
from harness.game import Game
from harness.x11 import Xvfb

PHASES = ("choosing", "fanfare", "racing", "message", "finished")
# How the game is asked to end, and the status it then ends with.
HOWS = {"close": 0, "term": 128 + signal.SIGTERM}


def reach(game, phase):
    """Plays the race up to the phase."""
    if phase == "choosing":
        return
    game.click("start")
    if phase == "fanfare":
        game.wait_fanfare()
    elif phase == "racing":
        game.wait_gate_open()
    elif phase == "message":
        game.wait_box(30)
    elif phase == "finished":
        game.answer_box(game.wait_box(30))
        game.answer_box(game.wait_box(5))


def main(test, binary, send_close, how, phase):
    if phase not in PHASES:
        fail(f"unknown phase {phase}")
    if how not in HOWS:
        fail(f"unknown way to end the game: {how}")
    test.env["SDL_AUDIODRIVER"] = "dummy"
    xvfb = Xvfb.start(test)
    game = Game.start(test, xvfb, binary)
    reach(game, phase)

    asked = now()
    if how == "close":
        test.output([send_close, game.window])
    else:
        game.process.send_signal(signal.SIGTERM)
    status = game.wait_exit(5)
    took = now() - asked
    if status != HOWS[how]:
        fail(f"{how} during {phase}: status {status}, not {HOWS[how]}")
    ok(f"{how} during {phase} ends the game with status {status} after {took:.3f} s")


if __name__ == "__main__":
    run(main, *sys.argv[1:])
