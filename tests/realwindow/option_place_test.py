#!/usr/bin/python3
"""Real mouse clicks on the option buttons' places: a click on any corner of an option's place
in the layout (well beyond its circle and caption) selects it, and a click one pixel outside
selects nothing. Each click goes to another option than the last, so every one of them has to
change the choice.

    option_place_test.py <horserace binary> [folder for the screenshots]
"""

import os
import sys

from harness.core import run, wait_for
from harness.game import Game
from harness.x11 import Xvfb


def main(test, binary, shots=None):
    shots = shots or test.path("shots")
    os.makedirs(shots, exist_ok=True)
    test.env["SDL_AUDIODRIVER"] = "dummy"
    xvfb = Xvfb.start(test)
    game = Game.start(test, xvfb, binary)
    layout = game.layout

    # The options' places in the window, which sits at the screen's corner without a window
    # manager: one column, one lane apart.
    left, _, width, height = layout.rect("option", 1)
    right = left + width - 1
    for corner in ("top-left", "top-right", "bottom-left", "bottom-right"):
        for n in range(1, 10):
            _, top, _, _ = layout.rect("option", n)
            bottom = top + height - 1
            x = left if corner.endswith("left") else right
            y = top if corner.startswith("top") else bottom
            xvfb.click(x, y)
            wait_for(5, f"option {n} chosen by the click at ({x},{y})", game.shown_chosen, n)
            game.expect_chosen(xvfb.shoot(f"option-{n}-{corner}", shots), n,
                               f"a click on the {corner} corner ({x},{y}) selects option {n}")

    # Option 9 is chosen now; clicks just right of and just below option 4's place, and just
    # left of it, choose nothing. Start, pressed after them, leaves the choice as it is: once
    # the fanfare shows, the game has handled the clicks before it.
    _, top, _, _ = layout.rect("option", 4)
    middle = top + height // 2
    xvfb.click(right + 1, middle)
    xvfb.click(left + width // 2, top + height)
    xvfb.click(left - 1, middle)
    game.click("start")
    game.wait_fanfare()
    game.expect_chosen(xvfb.shoot("option-outside", shots), 9,
                       "clicks one pixel outside option 4's place select nothing")


if __name__ == "__main__":
    run(main, *sys.argv[1:])
