#!/usr/bin/python3
"""The built game on a Wayland compositor of the test's own: weston, nested in the test's
Xvfb so that xdotool's keys reach it as a player's would. The game starts with nothing on
stderr, asks to be maximized under its desktop file's app id (the client's protocol log,
WAYLAND_DEBUG=client), fills the output, paints the scene exactly as it does on X11, and
plays a race through to Quit.

    wayland_test.py <horserace binary> <app id> [folder for the screenshots]
"""

import os
import re
import sys

import numpy as np

from harness.core import fail, ok, run, wait_for
from harness.game import Game
from harness.weston import OBJECT_ID, WaylandGame, Weston, request
from harness.x11 import Xvfb

WIDTH, HEIGHT = 1280, 1024


def scene_corner(shot, field, row=300):
    """The scene's corner in a screenshot: the first field pixel of a row and of the column
    400 pixels in from there (clear of the title bar's icon and the scene's signs), or None."""
    xs = np.nonzero((shot.pixels[row] == field).all(axis=1))[0]
    if not len(xs) or xs[0] + 400 >= shot.width:
        return None
    x = int(xs[0])
    ys = np.nonzero((shot.pixels[:, x + 400] == field).all(axis=1))[0]
    return (x, int(ys[0])) if len(ys) else None


def frame_point(layout, item, corner=(0, 0)):
    """A point of a focused button's frame, which the style draws on the edge of its place:
    the left edge, halfway down."""
    x, _, _, _ = layout.rect(item)
    _, y = layout.centre(item)
    return corner[0] + x, corner[1] + y


def main(test, binary, app_id, shots=None):
    shots = shots or test.path("shots")
    os.makedirs(shots, exist_ok=True)
    # No sound server here; the dummy output says nothing.
    test.env["SDL_AUDIODRIVER"] = "dummy"
    xvfb = Xvfb.start(test, "-screen", "0", f"{WIDTH}x{HEIGHT}x24")

    # The scene on X11 first, the window at the screen's corner with no window manager, given
    # the keyboard as a desktop would: the focused Start shows its frame.
    game = Game.start(test, xvfb, binary)
    layout = game.layout
    field, text = layout.colour("field"), layout.colour("text")
    xvfb.xdotool("windowfocus", "--sync", game.window)
    wait_for(5, "the focused Start's frame", xvfb.shows, *frame_point(layout, "start"), text)
    x11 = xvfb.shoot("wayland-x11-scene", shots)
    game.stop()

    weston = Weston.start(test, xvfb, WIDTH, HEIGHT)
    game = WaylandGame.start(test, xvfb, binary, layout, weston=weston)

    said = game.said()
    printed = game.printed()
    if said or printed:
        fail(f"the game printed: {' '.join(said)} {printed}")
    ok("nothing on stderr")
    if not game.requests(request("xdg_toplevel", r"set_maximized\(\)")):
        fail("the window never asked to be maximized")
    ok("asks to be maximized")
    if not game.requests(request("xdg_toplevel", re.escape(f'set_app_id("{app_id}")'))):
        asked = next((m.group(0) for line in game.protocol_lines() if (m := re.search(r"set_app_id\(.*\)", line))), "")
        fail(f"the app id is not {app_id}: {asked}")
    ok(f"app id {app_id}")

    shot = xvfb.shoot("wayland-scene", shots)
    corner = scene_corner(shot, field)
    if not corner:
        fail("no scene found on Wayland")
    ok(f"the scene at ({corner[0]},{corner[1]}) below the window's title bar")
    x11_corner = scene_corner(x11, field)
    if not x11_corner:
        fail("no scene found on X11")
    # The scene as the layout draws it, with the focused Start's frame, on both; weston draws
    # the pointer into its output, so it goes out of the way first.
    width, height = layout.client
    x11_scene = x11.crop(*x11_corner, width, height).pixels

    def scenes_equal():
        scene = xvfb.capture()
        differ = int((scene.crop(*corner, width, height).pixels != x11_scene).any(axis=2).sum())
        return scene if differ == 0 else None

    xvfb.move(WIDTH - 10, HEIGHT - 10)
    wait_for(5, "the Wayland scene equal to the X11 one", scenes_equal).save(os.path.join(shots, "wayland-scene.png"))
    ok("the scene on Wayland equals the one on X11")

    # The maximized window fills the output. (Restored, it would keep its design size; the
    # window test checks the size it asks for.)
    geometries = [m.group(1) for line in game.protocol_lines() if (m := re.search(r"set_window_geometry\(([0-9, ]+)\)", line))]
    w, h = (int(v) for v in geometries[-1].split(",")[2:4]) if geometries else (0, 0)
    if (w, h) != (WIDTH, HEIGHT):
        fail(f"maximized, the window is {w}x{h}, not the output's {WIDTH}x{HEIGHT}")
    ok("maximized to the output")

    box_made = re.compile(re.escape(f'set_title("{layout.title}")'))
    keyboard_entered = re.compile(r"wl_keyboard" + OBJECT_ID + r"\.enter\(")
    toplevel_destroyed = request("xdg_toplevel", r"destroy\(\)")

    def box_within(number, seconds):
        """Whether message box `number` has come, within `seconds`."""
        return wait_for(seconds, f"message box {number}", lambda: game.requests(box_made) >= number, must=False)

    def keyboard_after_box(number):
        """Whether the keyboard came to a window after message box `number` was made."""
        boxes = 0
        for line in game.protocol_lines():
            boxes += bool(box_made.search(line))
            if boxes >= number and keyboard_entered.search(line):
                return True
        return False

    def answer(number):
        """Answers message box `number` with Return once it has the keyboard."""
        wait_for(5, f"message box {number} taking the keyboard", keyboard_after_box, number)
        xvfb.shoot(f"wayland-box-{number}", shots)
        xvfb.key("Return")
        wait_for(5, f"message box {number} answered", lambda: game.requests(toplevel_destroyed) > number - 1)

    def at(item):
        x, y = layout.centre(item)
        return corner[0] + x, corner[1] + y

    # A race by real keys: Start has the focus at launch. (xdotool's pointer warps reach weston
    # as the pointer leaving its window and coming back at the corner, so clicks cannot be
    # aimed through it.)
    xvfb.key("Return")
    wait_for(5, "Start gone", xvfb.shows, *at("start"), field)
    ok("Return pressed Start")
    # Each message box is a window of its own: the winner's and the verdict's, and a pair more
    # for each further runner of a dead heat, which opens at once after the pair before.
    boxes = 0
    while box_within(boxes + 1, 30 if boxes == 0 else 3):
        answer(boxes + 1)
        wait_for(5, f"the verdict after message {boxes + 1}", lambda: game.requests(box_made) >= boxes + 2)
        answer(boxes + 2)
        boxes += 2
    if boxes < 2:
        fail("no message box within 30 s")
    ok(f"{boxes} message boxes answered with Return")
    wait_for(5, "Quit shown", xvfb.changed, *at("quit"), field)
    # Quit took the focus when it appeared; its frame shows once the compositor has given the
    # keyboard back to the game's window, after the last box closed. A key pressed before then
    # goes to no window.
    wait_for(5, "the focused Quit's frame", xvfb.shows, *frame_point(layout, "quit", corner), text)
    xvfb.shoot("wayland-finished", shots)
    xvfb.key("Return")
    game.expect_ended_by("Return on Quit")
    ok("Return on the focused Quit ends the program on Wayland")


if __name__ == "__main__":
    run(main, *sys.argv[1:])
