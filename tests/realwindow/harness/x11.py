"""An X server of the test's own, pictures of its screen, and a player's hands on it.

    xvfb = Xvfb.start(test)               # 1280x1024 unless given other Xvfb options
    shot = xvfb.capture()                 # the whole screen, once, for as many pixels as wanted
    shot.pixel(x, y) == (0, 255, 0)
    xvfb.shoot("launch", folder)          # a screenshot kept as folder/launch.png
    xvfb.click(x, y); xvfb.key("Return")
"""

import os
import sys
import re
import subprocess

import numpy as np

from .core import fail, print_log, wait_for


class Shot:
    """One capture of the screen: rows of (r, g, b) pixels."""

    def __init__(self, pixels, path=None):
        self.pixels = pixels
        self.path = path

    @classmethod
    def read_ppm(cls, data, path=None):
        # A binary PPM as ImageMagick writes it: "P6", width, height, maximum, one blank each.
        match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        if not match or int(match.group(3)) != 255:
            fail("the screen capture is no 8-bit PPM")
        width, height = int(match.group(1)), int(match.group(2))
        pixels = np.frombuffer(data, np.uint8, width * height * 3, match.end()).reshape(height, width, 3)
        return cls(pixels, path)

    @classmethod
    def load(cls, path):
        """A screenshot saved before, as a picture of its own."""
        data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], stdout=subprocess.PIPE, check=True).stdout
        return cls.read_ppm(data, path)

    @property
    def width(self):
        return self.pixels.shape[1]

    @property
    def height(self):
        return self.pixels.shape[0]

    def pixel(self, x, y):
        return tuple(int(c) for c in self.pixels[y, x])

    def shows(self, x, y, colour):
        return self.pixel(x, y) == tuple(colour)

    def count_in_column(self, x, top, bottom, colour):
        """How many pixels of column x from row top to row bottom have the colour."""
        return int((self.pixels[top:bottom + 1, x] == colour).all(axis=1).sum())

    def crop(self, x, y, width, height):
        return Shot(self.pixels[y:y + height, x:x + width])

    def save(self, path):
        header = f"P6 {self.width} {self.height} 255\n".encode()
        subprocess.run(["convert", "ppm:-", path], input=header + self.pixels.tobytes(), check=True)
        self.path = path
        return self


def expect_pixel(shot, x, y, colour, what):
    got = shot.pixel(x, y)
    if got != tuple(colour):
        fail(f"{what}: pixel ({x},{y}) is {got}, not {tuple(colour)}")
    print(f"ok: {what}", flush=True)


class Xvfb:
    """An Xvfb of the test's own; its display goes into the test's environment, so every
    client started after it uses it."""

    def __init__(self, test, process, display):
        self.test = test
        self.process = process
        self.display = display

    @classmethod
    def start(cls, test, *options):
        options = options or ("-screen", "0", "1280x1024x24")
        # -noreset: by default the server resets when its last client leaves, and a client that
        # connects just then (openbox or the game right after the check that found the server
        # answering) is refused.
        process, number = test.start_telling(["Xvfb", "-displayfd", "{fd}", "-noreset", *options, "-nolisten", "tcp"],
                                             "Xvfb", log="xvfb.log")
        display = f":{number}"
        test.env["DISPLAY"] = display
        xvfb = cls(test, process, display)
        test.on_failure(xvfb.report)
        # Every later client, the window manager first, finds a server that answers.
        wait_for(10, f"the X server on {display} answering", xvfb.answers)
        return xvfb

    def answers(self):
        if self.process.poll() is not None:
            fail("Xvfb ended at start")
        return self.test.succeeds(["xprop", "-root"])

    def report(self):
        print_log(self.test.path("xvfb.log"), "xvfb")
        state = "still running" if self.process.poll() is None else "ended"
        print(f"xvfb: {state} on {self.display}", file=sys.stderr)

    # The screen.

    def capture(self):
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.test.env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
        return Shot.read_ppm(data)

    def shows(self, x, y, colour):
        return self.capture().shows(x, y, colour)

    def changed(self, x, y, colour):
        return not self.shows(x, y, colour)

    def shoot(self, name, folder):
        """A screenshot saved as folder/name.png."""
        return self.capture().save(os.path.join(folder, f"{name}.png"))

    # A player's hands, through xdotool.

    def xdotool(self, *args, check=True):
        return self.test.output(["xdotool", *map(str, args)], check=check)

    def click(self, x, y):
        self.xdotool("mousemove", x, y, "click", "1")

    def move(self, x, y):
        self.xdotool("mousemove", x, y)

    def key(self, *keys):
        self.xdotool("key", "--delay", "0", *keys)

    # Windows.

    def find_window(self, title):
        """The id of a visible window whose title is exactly `title`, or None."""
        found = self.xdotool("search", "--onlyvisible", "--name", f"^{re.escape(title)}$", check=False)
        return found.split()[0] if found and found.split() else None

    def geometry(self, window):
        """x, y, width and height of a window on the screen."""
        shell = self.xdotool("getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in shell.splitlines() if "=" in line)
        return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def info(self, window):
        """xwininfo's description of a window, or None once it has gone."""
        return self.test.output(["xwininfo", "-id", str(window)], check=False)

    def viewable(self, window):
        """Whether the window is mapped and can be seen. Asked of the window itself: a search
        of every window can miss one that is still there."""
        info = self.info(window)
        return bool(info) and re.search(r"Map State:\s+IsViewable", info) is not None

    def gone(self, window):
        return not self.viewable(window)

    def client_origin(self, window):
        """Where the window's client area starts on the screen, below any frame of a window
        manager's."""
        info = self.info(window) or ""
        x = re.search(r"Absolute upper-left X:\s+(-?\d+)", info)
        y = re.search(r"Absolute upper-left Y:\s+(-?\d+)", info)
        if not x or not y:
            fail(f"window {window} has no place on the screen")
        return int(x.group(1)), int(y.group(1))

    def focus(self):
        """The window holding the X focus, or None."""
        found = self.xdotool("getwindowfocus", check=False)
        return found.strip() if found else None

    def active(self):
        """The window the window manager has made active, or None."""
        found = self.xdotool("getactivewindow", check=False)
        return found.strip() if found else None
