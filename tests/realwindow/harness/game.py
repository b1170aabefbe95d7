"""The built game started on the test's X server, and a player who sees its screen and clicks
where the layout puts things.

    game = Game.start(test, xvfb, binary)     # its window shown, the first frame painted
    game.click("start"); game.wait_fanfare(); game.wait_gate_open()
    game.answer_box(game.wait_box(30))
    status = game.wait_exit(5)                # 0, or 128 + the signal, as a shell gives it

Places are the layout's, in the client area, whose corner is the screen's unless the test
says where a window manager has put it (`client_origin`).
"""

import glob
import os
import re
import resource
import shutil
import signal
import subprocess
import sys

from .core import fail, ok, print_log, wait_for
from .layout import Layout
from .x11 import expect_pixel


def exit_status(returncode):
    """A process's end as a shell reports it: 128 + the signal that ended it."""
    return 128 - returncode if returncode < 0 else returncode


class Game:
    def __init__(self, test, xvfb, binary, layout):
        self.test = test
        self.xvfb = xvfb
        self.binary = os.path.realpath(binary)
        self.layout = layout
        self.process = None
        self.window = None
        self.client = (0, 0)
        self.folder = test.path("game")
        self.log = test.path("game.log")
        os.makedirs(self.folder, exist_ok=True)
        test.on_failure(self.report)

    @classmethod
    def start(cls, test, xvfb, binary, layout=None, **how):
        game = cls(test, xvfb, binary, layout or Layout.of_build())
        game.launch(**how)
        return game

    def launch(self, env=None, wait=True):
        """Starts the game and, unless told wait=False, waits for its window and its first
        frame (the field painted green). Qt drops a close request that comes before it has
        settled the new window, which no player's click on the close box ever could. A game
        that ends instead fails the test at once, with what it printed."""
        # A crash leaves a core in the game's folder, where the system writes cores there.
        self.process = self.test.start([self.binary], log="game.log", env=env, cwd=self.folder,
                                       preexec_fn=allow_core, stop=signal.SIGKILL)
        self.window = None
        if not wait:
            return
        self.window = wait_for(20, "the game's window shown", self._running_and, self.find_window)
        wait_for(10, "the first frame", self._running_and, self.xvfb.shows, 300, 300, self.layout.colour("field"))
        # The sound module is opened once the first frame is on the screen; by then the window
        # has settled.
        wait_for(10, "the sound module opened after the first frame", self._running_and, self.sound_module_loaded)

    def _running_and(self, check, *args):
        if self.ended():
            fail("the game ended at start")
        return check(*args)

    def find_window(self):
        return self.xvfb.find_window(self.layout.caption)

    def sound_module_loaded(self):
        try:
            with open(f"/proc/{self.process.pid}/maps") as maps:
                return "libhorserace_sound" in maps.read()
        except OSError:
            return False

    def ended(self):
        return self.process.poll() is not None

    def printed(self):
        with open(self.log, errors="replace") as f:
            return f.read()

    @property
    def pid(self):
        return self.process.pid

    def stop(self):
        """Ends the game with SIGTERM and collects it."""
        self.test.stop(self.process)

    def wait_exit(self, seconds):
        """Waits for the game to end and gives its status as a shell would."""
        wait_for(seconds, "the game ending", self.ended)
        return exit_status(self.process.returncode)

    def expect_ended_by(self, what, seconds=5):
        """Waits for the game to end after `what` (Quit, pressed somehow), which ends it with
        status 0."""
        status = self.wait_exit(seconds)
        if status != 0:
            fail(f"{what} ended the program with status {status}")

    def report(self):
        print_log(self.log, "game")
        if self.process is None:
            return
        # A game that hangs shows where.
        if not self.ended() and shutil.which("gdb"):
            stack = subprocess.run(["gdb", "-batch", "-p", str(self.pid), "-ex", "thread apply all bt 20"],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60).stdout
            for line in stack.decode(errors="replace").splitlines():
                if line.startswith(("#", "Thread")):
                    print(f"stack: {line}", file=sys.stderr)
        for core in glob.glob(os.path.join(self.folder, "core*")):
            if shutil.which("gdb"):
                trace = subprocess.run(["gdb", "-batch", "-ex", "thread apply all bt 20", self.binary, core],
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60).stdout
                for line in trace.decode(errors="replace").splitlines():
                    print(f"core: {line}", file=sys.stderr)

    # Where things are on the screen.

    def client_origin(self):
        """Places the layout from the window's client area, where a window manager has put it."""
        self.client = self.xvfb.client_origin(self.window)
        return self.client

    def point(self, item, index=0):
        x, y = self.layout.centre(item, index)
        return self.client[0] + x, self.client[1] + y

    def shows(self, colour, item, index=0):
        """Whether the screen now shows the colour at the centre of a layout element."""
        return self.xvfb.shows(*self.point(item, index), colour)

    def changed(self, colour, item, index=0):
        return not self.shows(colour, item, index)

    def click(self, item, index=0):
        self.xvfb.click(*self.point(item, index))

    def click_option(self, runner):
        self.click("option", runner)

    def expect_point(self, shot, colour, what, item, index=0):
        expect_pixel(shot, *self.point(item, index), colour, what)

    # The choice.

    def circle(self, runner):
        x, y = self.layout.option_circle(runner)
        return self.client[0] + x, self.client[1] + y

    def chosen_in(self, shot, runner):
        """Whether a screenshot shows the option's circle filled: anything but the window's white."""
        return not shot.shows(*self.circle(runner), self.layout.colour("window"))

    def shown_chosen(self, runner):
        return self.chosen_in(self.xvfb.capture(), runner)

    def expect_chosen(self, shot, runner, what):
        """Exactly `runner` shows chosen in the screenshot."""
        for n in range(1, 10):
            if n == runner and not self.chosen_in(shot, n):
                fail(f"{what}: option {n} is not chosen")
            if n != runner and self.chosen_in(shot, n):
                fail(f"{what}: option {n} is chosen too ({shot.pixel(*self.circle(n))})")
        ok(what)

    def wait_answering(self, runner):
        """Waits until the game has handled a click on an option and shows it chosen. The sounds
        are loaded on the main thread just after the first frame, so the click is handled only
        once they are: from then on, whatever the game had to say at start is said, and it
        answers the player."""
        self.click_option(runner)
        wait_for(10, f"option {runner} chosen by a click after the start", self.shown_chosen, runner)

    # The race's phases, told by what the screen shows.

    def wait_fanfare(self):
        wait_for(5, "Start gone", self.shows, self.layout.colour("field"), "start")

    def wait_gate_open(self):
        wait_for(15, "the gate open", self.shows, self.layout.colour("field"), "gate-bar", 0)

    def wait_quit_shown(self):
        wait_for(5, "Quit shown", self.changed, self.layout.colour("field"), "quit")

    # The message boxes.

    def find_box(self):
        """The id of a message box on the screen, or None."""
        return self.xvfb.find_window(self.layout.title)

    def wait_box(self, seconds):
        return wait_for(seconds, "a message box", self.find_box)

    def next_box(self, seconds):
        """The message box on the screen, waiting up to `seconds` for one; None if none comes,
        for the caller to tell whether a box was due."""
        def mapped():
            box = self.find_box()
            return box if box and self.xvfb.viewable(box) else None
        return wait_for(seconds, "a message box", mapped, must=False)

    def wait_painted(self, window):
        """Waits until the middle of a window shows something other than the field."""
        x, y, width, height = self.xvfb.geometry(window)
        wait_for(5, f"window {window} painted", self.xvfb.changed, x + width // 2, y + height // 2,
                 self.layout.colour("field"))

    def answer_box(self, box):
        """Presses OK on the box with Return once it has the keyboard, and waits for it to go."""
        self.xvfb.xdotool("windowfocus", box)
        wait_for(5, f"the message box {box} taking the keyboard", lambda: self.xvfb.focus() == box)
        self.xvfb.key("Return")
        wait_for(5, "the message box closing", self.xvfb.gone, box)

    def answer_race(self):
        """Answers the race's message boxes with Return: the winner's and the verdict's, and
        one pair more for each further runner of a dead heat, which opens at once after the
        pair before; then waits for Quit."""
        pairs = 0
        while box := self.next_box(30 if pairs == 0 else 3):
            self.answer_box(box)
            self.answer_box(self.wait_box(5))
            pairs += 1
        if not pairs:
            fail("no message within 30 s")
        self.wait_quit_shown()
        return pairs

    # What the game has open.

    def font_files(self):
        """The font files the game has mapped."""
        fonts = set()
        with open(f"/proc/{self.pid}/maps") as maps:
            for line in maps:
                fields = line.split(None, 5)
                if len(fields) == 6 and re.search(r"\.(ttf|otf|ttc|pfb)$", fields[5].strip(), re.I):
                    fonts.add(fields[5].strip())
        return sorted(fonts)


def allow_core():
    """Lets a crash leave a core, as far as the system allows, for the failure's report."""
    _, most = resource.getrlimit(resource.RLIMIT_CORE)
    resource.setrlimit(resource.RLIMIT_CORE, (most, most))
