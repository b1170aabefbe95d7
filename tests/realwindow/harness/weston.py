r"""A Wayland compositor of the test's own: weston, nested in the test's Xvfb as one X window
at the screen's corner, so that xdotool's keys reach it as a player's would; and the game as
its client, every request it makes written to a protocol log of its own.

    weston = Weston.start(test, xvfb, 1280, 1024)
    game = WaylandGame.start(test, xvfb, binary, weston=weston)
    game.requests(request("xdg_toplevel", r"set_maximized\(\)"))    # how many it made

Weston's own log goes into the test's folder, and whatever it logged is shown when a test
fails.
"""

import os
import re
import signal
import stat
import sys

from .core import fail, print_log, wait_for
from .game import Game, allow_core
from .layout import Layout

# What the desktop shell draws where no window is: a colour of its own, as the X server's
# empty screen is black already and the scene has no such blue.
BACKGROUND = (0x20, 0x40, 0x80)

CONFIG = f"""\
[core]
idle-time=0
[shell]
panel-position=none
background-color=0xff{BACKGROUND[0]:02x}{BACKGROUND[1]:02x}{BACKGROUND[2]:02x}
locking=false
animation=none
startup-animation=none
close-animation=none
"""

# Weston loads its backend, opens its window on the X server and only then makes its socket;
# its shell then starts the desktop client that draws the background. A machine busy with
# other work slows each step, so the waits leave it room; they end as soon as weston is up.
START_SECONDS = 60

# The log names an object by its interface and its id, which libwayland 1.21 joins with "@"
# and 1.23 and 1.26 with "#": the patterns take either.
OBJECT_ID = "[@#][0-9]+"


def request(interface, call):
    """A pattern for a protocol log line of a request on an object of `interface`."""
    return re.compile(re.escape(interface) + OBJECT_ID + r"\." + call)


class Weston:
    def __init__(self, test, xvfb, process, socket, width, height):
        self.test = test
        self.xvfb = xvfb
        self.process = process
        self.socket = socket
        self.width = width
        self.height = height
        self.log = test.path("weston.log")

    @classmethod
    def start(cls, test, xvfb, width, height, socket="game-wayland"):
        """Starts weston with an output of width x height and waits until its desktop is on
        the screen."""
        config = test.path("weston.ini")
        with open(config, "w") as f:
            f.write(CONFIG)
        # What weston prints before its log is open (a module it cannot load) goes to a file
        # of its own, shown as well.
        process = test.start(["weston", "--backend=x11-backend.so", "--use-pixman", f"--width={width}",
                              f"--height={height}", f"--socket={socket}", f"--config={config}",
                              f"--log={test.path('weston.log')}"], log="weston.out")
        weston = cls(test, xvfb, process, socket, width, height)
        test.on_failure(weston.report)
        wait_for(START_SECONDS, "weston's socket", weston._running_and, weston.listening)
        # Its desktop shell has drawn the background once the screen shows it where no pointer
        # is: weston 10 draws its pointer at the output's top-left corner from the start,
        # weston 14 and 16 at its centre.
        wait_for(START_SECONDS, "weston's desktop", weston._running_and, xvfb.shows, width // 4, height // 4,
                 BACKGROUND)
        return weston

    def listening(self):
        try:
            return stat.S_ISSOCK(os.stat(os.path.join(self.test.runtime, self.socket)).st_mode)
        except OSError:
            return False

    def _running_and(self, check, *args):
        if self.process.poll() is not None:
            fail(f"weston ended at start with status {self.process.returncode}")
        return check(*args)

    def report(self):
        print_log(self.test.path("weston.out"), "weston")
        print_log(self.log, "weston log")
        state = "still running" if self.process.poll() is None else f"ended ({self.process.returncode})"
        print(f"weston: {state}, socket {self.socket} {'made' if self.listening() else 'not made'}",
              file=sys.stderr)


class WaylandGame(Game):
    """The game as weston's client. What it prints on stdout goes to its own log and its
    stderr, with WAYLAND_DEBUG=client, to the protocol log: every line of the protocol there
    starts with its time in brackets, anything else is the game's own."""

    def __init__(self, test, xvfb, binary, layout, weston):
        super().__init__(test, xvfb, binary, layout)
        self.weston = weston
        # Apart from any game the test ran on X11 before.
        self.log = test.path("wayland-game.log")
        self.protocol = test.path("protocol.log")

    @classmethod
    def start(cls, test, xvfb, binary, layout=None, *, weston):
        game = cls(test, xvfb, binary, layout or Layout.of_build(), weston)
        game.launch()
        return game

    def launch(self, env=None, wait=True):
        """Starts the game on weston and waits for its first frame: the field where the game's
        window goes, below weston's title bar. A game that ends instead fails the test."""
        environment = {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": self.weston.socket,
                       "WAYLAND_DEBUG": "client"}
        environment.update(env or {})
        self.process = self.test.start([self.binary], env=environment, cwd=self.folder, preexec_fn=allow_core,
                                       stop=signal.SIGKILL, stdout=open(self.log, "ab"),
                                       stderr=open(self.protocol, "ab"))
        if not wait:
            return
        wait_for(10, "the first frame on Wayland", self._running_and, self.xvfb.shows, 300, 300,
                 self.layout.colour("field"))
        wait_for(10, "the sound module opened after the first frame", self._running_and, self.sound_module_loaded)

    def protocol_lines(self):
        with open(self.protocol, errors="replace") as f:
            return f.read().splitlines()

    def said(self):
        """What the game wrote to stderr besides the protocol."""
        return [line for line in self.protocol_lines() if not line.startswith("[")]

    def requests(self, pattern):
        """How many lines of the protocol log match a pattern (a str or one of request())."""
        pattern = re.compile(pattern) if isinstance(pattern, str) else pattern
        return sum(1 for line in self.protocol_lines() if pattern.search(line))

    def report(self):
        super().report()
        print_log(self.protocol, "protocol", last=40)
