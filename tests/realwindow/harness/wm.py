"""A window manager on the test's X server, openbox, for the tests that need windows framed
and given the keyboard as a desktop does, and a player who has only the keyboard.

    wm = Openbox.start(test)
    wm.wait_active(game.window, 10)
    press(xvfb, "Tab", "space", "Down")
"""

import os
import time

from .core import fail, wait_for


class Openbox:
    def __init__(self, test, xvfb, process):
        self.test = test
        self.xvfb = xvfb
        self.process = process

    @classmethod
    def start(cls, test, xvfb):
        """Starts openbox and waits until it manages the screen; on a machine busy with the
        rest of the suite that can take a few seconds."""
        folder = test.path("wm")
        os.makedirs(folder, exist_ok=True)
        process = test.start(["openbox", "--sm-disable"], log="wm.log",
                             env={"XDG_CONFIG_HOME": folder, "XDG_CACHE_HOME": folder})
        wm = cls(test, xvfb, process)
        wait_for(20, "openbox managing the screen", wm.manages)
        return wm

    def manages(self):
        if self.process.poll() is not None:
            with open(self.test.path("wm.log"), errors="replace") as log:
                fail(f"openbox ended at start: {log.read()}")
        found = self.test.output(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
        return bool(found) and "window id" in found

    def wait_active(self, window, seconds):
        """Waits until the window has the keyboard; fails telling who has it instead."""
        if wait_for(seconds, f"window {window} active", lambda: self.xvfb.active() == window, must=False):
            return
        active = self.xvfb.active() or "none"
        name = self.xvfb.xdotool("getwindowname", active, check=False) if active != "none" else None
        state = "gone"
        if active != "none" and (info := self.xvfb.info(active)):
            state = next((line.split(":", 1)[1].strip() for line in info.splitlines() if "Map State" in line), state)
        fail(f"window {window} did not get the keyboard within {seconds} s; {active} has it "
             f"({(name or '').strip()}, {state}); the X focus is on {self.xvfb.focus() or 'none'}")


def press(xvfb, *keys):
    """Presses keys one at a time, as a player would, a moment apart. The caller waits for what
    the last one does."""
    for n, key in enumerate(keys):
        if n:
            time.sleep(0.15)
        xvfb.key(key)
