#!/usr/bin/python3
"""The built game in a real X window on a desktop of another density, photographed beside the
same game at scale 1: the field where the gate stood is plain green once it opens, the
captions keep their proportion to their boxes, the GOAL text is centred, and at a
whole-number scale the gate and the runners are the scale-1 pixels repeated.

    scale_test.py <horserace binary> <desktop> [folder for the screenshots]
    desktop: a scale factor (1, 1.25, 1.5, 2, 3 ...: QT_SCALE_FACTOR), dpi<n> (Xft.dpi: n),
             or dpi<n>-round (the same desktop with Qt rounding its scale to a whole number)
"""

import math
import os
import re
import sys

import numpy as np

from harness.core import fail, ok, run, wait_for
from harness.game import Game
from harness.x11 import Xvfb


def desktop_scale(test, desktop):
    """The scale the scene takes on the desktop, and its dpi (None for a scale factor): the
    desktop's own, or the one QT_SCALE_FACTOR asks for; a desktop that asks for whole numbers
    (QT_SCALE_FACTOR_ROUNDING_POLICY=Round) rounds half up."""
    match = re.fullmatch(r"dpi(\d+)(-round)?", desktop)
    if not match:
        try:
            return float(desktop), None
        except ValueError:
            fail(f"unknown desktop {desktop}")
    dpi = int(match.group(1))
    if match.group(2):
        test.env["QT_SCALE_FACTOR_ROUNDING_POLICY"] = "Round"
        return float(math.floor(dpi / 96 + 0.5)), dpi
    return dpi / 96, dpi


def inset(r, left, top=None, right=None, bottom=None):
    top = left if top is None else top
    right = left if right is None else right
    bottom = top if bottom is None else bottom
    x, y, w, h = r
    return x + left, y + top, w - left - right, h - top - bottom


def box(s, x, y, w, h):
    """A rectangle of logical pixels as device rows and columns."""
    return slice(round(y * s), round((y + h) * s)), slice(round(x * s), round((x + w) * s))


def dark(a):
    return a.max(axis=2) < 96


def red(a):
    return (a[..., 0] > 160) & (a[..., 0] - a[..., 1] > 60)


class Scene:
    """The measures of the scene's screenshots, in device pixels, at a scale."""

    def __init__(self, layout, scale):
        self.layout = layout
        self.scale = scale
        self.field = layout.colour("field")
        self.gate_bars = [layout.rect("gate-bar", k) for k in range(11)]

    def point(self, item, index=0):
        """A point of the layout on the screen at the scale."""
        x, y = self.layout.centre(item, index)
        return int(x * self.scale), int(y * self.scale)

    def runners_clear(self, shot):
        """Whether every runner's picture has left the place the gate stood on: the leftmost
        pixel of its lane that is not field, between the finish line and the gate, is its
        nose."""
        scale, rect = self.scale, self.layout.rect
        gate_left = round(min(b[0] for b in self.gate_bars) * scale) - 2
        past_finish = round((rect("finish-line")[0] + 1) * scale) + 1
        for n in range(1, 10):
            x, y, w, h = rect("runner", n)
            lane = shot.pixels[round(y * scale):round((y + h) * scale), past_finish:gate_left]
            painted = np.nonzero((lane != self.field).any(axis=2).any(axis=0))[0]
            if not len(painted) or past_finish + painted[0] + round(w * scale) > gate_left:
                return False
        return True

    def ink_rows(self, img, s, r, ink):
        rows, cols = box(s, *r)
        hit = np.nonzero(ink(img[rows, cols]).any(axis=1))[0]
        return hit[-1] - hit[0] + 1 if len(hit) else 0

    def captions(self, img, s):
        """Caption height over box height: Start, option 3, GOAL and the stretch marker."""
        rect = self.layout.rect
        # Inside the borders; the option's caption right of its circle.
        boxes = {
            "Start": (rect("start"), (3, 3, 3, 3), dark),
            "option 3": (rect("option", 3), (20, 0, 0, 0), dark),
            "GOAL": (rect("goal-sign"), (1, 1, 1, 1), red),
            "2": (rect("stretch-marker"), (1, 1, 1, 1), red),
        }
        return {what: self.ink_rows(img, s, inset(r, *sides), ink) / (r[3] * s)
                for what, (r, sides, ink) in boxes.items()}

    def goal_margins(self, img, s):
        """Device pixels between the GOAL text and the inside of its border, left and right."""
        rows, cols = box(s, *self.layout.rect("goal-sign"))
        label = img[rows, cols]
        black = (label.max(axis=2) == 0)[label.shape[0] // 2]
        left = np.argmax(black)
        left += np.argmin(black[left:])
        right = len(black) - 1 - np.argmax(black[::-1])
        right -= np.argmin(black[right::-1])
        hit = np.nonzero(red(label[:, left:right + 1]).any(axis=0))[0]
        return hit[0], right - left - hit[-1]

    def matches(self, one, launch, opened):
        """The comparison of the scene at the scale with the scene at scale 1, each measure
        printed; whether all of them hold."""
        # Signed, for the differences of the captions' channels.
        one, launch, opened = (shot.pixels.astype(int) for shot in (one, launch, opened))
        scale, rect, field = self.scale, self.layout.rect, self.field
        good = True

        # The upper rail, which runs from the window's left edge, shows the scale drawn at.
        rail = rect("upper-rail")
        row = launch[round((rail[1] + rail[3] // 2) * scale)]
        width = int(np.argmax((row == field).all(axis=1)))
        print(f"upper rail: {width} device pixels (at scale {scale:g}: {round(rail[2] * scale)})")
        if abs(width - rail[2] * scale) > 1:
            return False

        # Where the gate stood (two device pixels more on each side but the lower rail's), less
        # the last post of the upper rail (and a logical pixel or two round it) that stands in it.
        top = min(b[1] for b in self.gate_bars)
        left = min(b[0] for b in self.gate_bars)
        bottom = max(b[1] + b[3] for b in self.gate_bars)
        right = max(b[0] + b[2] for b in self.gate_bars)
        rows = slice(round(top * scale) - 2, round((bottom - 1) * scale))
        cols = slice(round(left * scale) - 2, round((right + 1) * scale) + 2)
        stood = opened[rows, cols].copy()
        post = box(scale, *inset(rect("rail-post", 15), -1, -1, -2, -1))
        stood[:post[0].stop - rows.start, post[1].start - cols.start:post[1].stop - cols.start] = field
        ghosts = int((stood != field).any(axis=2).sum())
        print(f"ghost pixels where the gate stood: {ghosts}")
        good &= ghosts == 0

        wanted = self.captions(one, 1)
        for what, ratio in self.captions(launch, scale).items():
            want = wanted[what]
            print(f"caption {what}: {ratio:.3f} of its box (scale 1: {want:.3f})")
            good &= abs(ratio / want - 1) <= 0.10

        for s, img, name in ((1, one, "scale 1"), (scale, launch, "this scale")):
            left_margin, right_margin = self.goal_margins(img, s)
            print(f"GOAL margins at {name}: {left_margin} left, {right_margin} right")
            good &= abs(left_margin - right_margin) <= 1

        if scale == int(scale):
            k = int(scale)

            def differ(picture):
                rows, cols = box(1, *picture)
                want = one[rows, cols].repeat(k, axis=0).repeat(k, axis=1)
                rows, cols = box(scale, *picture)
                return int((launch[rows, cols] != want).any(axis=2).sum())

            for n in range(1, 10):
                pixels = differ(rect("runner", n))
                if pixels:
                    print(f"runner {n}: {pixels} device pixels differ from scale 1 repeated")
                    good = False
            # From the upper rail's top to the lower rail's bottom, across the gate.
            low = rect("lower-rail")
            pixels = differ((left, rail[1], right + 1 - left, low[1] + low[3] - rail[1]))
            print(f"gate and runners: {pixels} device pixels differ from scale 1 repeated")
            good &= pixels == 0
        return good


def main(test, binary, desktop, shots=None):
    shots = os.path.join(shots or test.path("shots"), desktop)
    os.makedirs(shots, exist_ok=True)
    test.env["SDL_AUDIODRIVER"] = "dummy"
    scale, dpi = desktop_scale(test, desktop)

    # The server keeps the resources xrdb sets (it never resets); the screen is large enough
    # for the whole scene at scale 3.
    xvfb = Xvfb.start(test, "-screen", "0", "2400x1700x24")
    # The field's pixel (300, 300) in logical pixels is what the game's start waits for; at
    # another scale it is still field.
    game = Game.start(test, xvfb, binary)
    layout = game.layout
    field, gate = layout.colour("field"), layout.colour("gate")
    at_one, scene = Scene(layout, 1), Scene(layout, scale)
    wait_for(5, "the gate drawn at scale 1", xvfb.shows, *at_one.point("gate-bar", 0), gate)
    one = xvfb.shoot("launch-1x", shots)
    game.stop()

    if dpi is not None:
        test.output(["xrdb", "-merge"], input=f"Xft.dpi: {dpi}\n".encode())
        env = {}
    else:
        env = {"QT_SCALE_FACTOR": desktop}
    game.launch(env=env)
    wait_for(5, f"the gate drawn at scale {scale:g}", xvfb.shows, *scene.point("gate-bar", 0), gate)
    launch = xvfb.shoot("launch", shots)
    xvfb.click(*scene.point("start"))
    # The fanfare, then the race until every runner has left the stalls.
    wait_for(15, "the gate open", xvfb.shows, *scene.point("gate-bar", 0), field)

    def runners_clear():
        shot = xvfb.capture()
        return shot if scene.runners_clear(shot) else None

    opened = wait_for(10, "every runner clear of the gate's place", runners_clear)
    opened.save(os.path.join(shots, "open.png"))
    game.stop()

    if not scene.matches(one, launch, opened):
        fail(f"the scene at {desktop} is not as at scale 1")
    ok(f"the scene at {desktop} (scale {scale:g})")


if __name__ == "__main__":
    run(main, *sys.argv[1:])
