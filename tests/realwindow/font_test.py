#!/usr/bin/python3
"""The game on a system whose only font is a Latin one: it names on stderr, once, the font it
wanted and the Debian package that has one, and plays on. With the usual fonts it says
nothing of the kind.

    font_test.py <horserace binary>
"""

import os
import sys

from harness.core import fail, ok, run
from harness.game import Game
from harness.x11 import Xvfb

LINE = "no installed font has the Japanese characters of the captions"

FONTS_CONF = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
    <dir>/usr/share/fonts/truetype/dejavu</dir>
    <cachedir>{cache}</cachedir>
</fontconfig>
"""


def main(test, binary):
    test.env["SDL_AUDIODRIVER"] = "dummy"
    xvfb = Xvfb.start(test)

    folder = test.path("fontconfig")
    os.makedirs(folder)
    conf = os.path.join(folder, "fonts.conf")
    with open(conf, "w") as f:
        f.write(FONTS_CONF.format(cache=os.path.join(folder, "cache")))
    game = Game.start(test, xvfb, binary, env={"FONTCONFIG_FILE": conf})
    # The line is printed before the window is shown; the game answering a click shows it plays on.
    game.wait_answering(3)
    printed = game.printed()
    said = [line for line in printed.splitlines() if LINE in line]
    if len(said) != 1:
        fail(f"the missing-font line was printed {len(said)} times")
    if '"ＭＳ Ｐゴシック"' not in printed:
        fail("the line does not name the font the game wanted")
    if "fonts-ipafont-gothic" not in printed:
        fail("the line does not name the Debian package")
    ok(said[0])
    game.stop()

    # The same log goes on; only what the second game prints counts.
    before = len(printed)
    game.launch()
    game.wait_answering(3)
    if LINE in game.printed()[before:]:
        fail("the line was printed although a Japanese font is installed")
    ok("nothing said with the usual fonts")


if __name__ == "__main__":
    run(main, *sys.argv[1:])
