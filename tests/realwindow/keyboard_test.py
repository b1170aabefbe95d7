#!/usr/bin/python3
"""A whole race played with the keyboard alone, under a real window manager: the focus frame
on Start from launch, Tab into the option buttons, Space and the arrows to choose, Start
pressed by Return or keypad Enter, a change of choice during the fanfare, the two messages
answered by their own keys, Quit taking the focus as it appears and pressed. No mouse event
is sent.

    keyboard_test.py <horserace binary> <return|enter> [folder for the screenshots] [listen]

"return" presses Start with Return, answers the messages with Return and Space, and Quit
with keypad Enter; "enter" the other way round, with Escape for the first message.
"listen" has a screen reader's listener hear the race through AT-SPI (atspi-listen.py), on
the test's own D-Bus session with an accessibility bus, and checks what it was told.
"""

import fnmatch
import os
import sys

from harness.atspi import AtspiBus, SessionBus
from harness.core import fail, now, ok, print_log, run, wait_for
from harness.game import Game
from harness.wm import Openbox, press
from harness.x11 import expect_pixel, Xvfb

LISTEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi-listen.py")

WAYS = {
    "return": ("Return", "KP_Enter", ("Return", "space")),
    "enter": ("KP_Enter", "Return", ("Escape", "KP_Enter")),
}

# What the listener must hear, each of these patterns in this order; other things may be told
# between them. A moment is announced after the focus has settled, so the reader's focus speech
# cannot cut it. The focus goes to the track when the options go, and to Quit when it appears;
# the verdict says the pick, changed to runner 2 during the fanfare, after its own text.
HEARD = (
    "checked: radio button '３番'",
    "focus: push button 'スタート'",
    "focus: radio button '３番'",
    "announced: スタート。ファンファーレが鳴っています。９秒後にゲートが開きます。",
    "checked: radio button '２番'",
    "focus: filler 'コース'",
    "announced: ゲートが開きました。",
    "message: dialog '{title}': 一着は",
    "message: dialog '{title}': 予想[は的][ず中][れ！]*予想は２番でした。",
)
# After the verdict, in whichever order the window's coming back and the announcement reach
# the reader.
HEARD_AFTER_VERDICT = ("focus: push button '終了'", "announced: レースが終わりました。")


class Buttons:
    """The push buttons' place (Start's, which Quit shares) in the game's client area, and the
    focus frame round it."""

    def __init__(self, game, xvfb, shots, how):
        self.game, self.xvfb, self.shots, self.how = game, xvfb, shots, how
        x, y, width, height = game.layout.rect("start")
        cx, cy = game.client
        self.left, self.right = cx + x, cx + x + width - 1
        self.middle = (cx + x + width // 2, cy + y + height // 2)
        self.frame = game.layout.colour("text")
        self.field = game.layout.colour("field")

    def expect_frame(self, shot, what):
        # Two dark pixels on each side, field outside.
        y = self.middle[1]
        expect_pixel(shot, self.left, y, self.frame, f"{what}: frame on the left")
        expect_pixel(shot, self.left + 1, y, self.frame, f"{what}: frame two pixels deep")
        expect_pixel(shot, self.right, y, self.frame, f"{what}: frame on the right")
        expect_pixel(shot, self.left - 1, y, self.field, f"{what}: field outside the frame")

    def frame_shown(self):
        # The frame's second pixel on the left, where an unfocused button has none.
        return self.xvfb.shows(self.left + 1, self.middle[1], self.frame)

    def wait_frame(self, what, name):
        wait_for(5, f"the focus frame: {what}", self.frame_shown)
        self.expect_frame(self.shoot(name), what)

    def place_shows(self, colour):
        return self.xvfb.shows(*self.middle, colour)

    def shoot(self, name):
        return self.xvfb.shoot(f"keyboard-{self.how}-{name}", self.shots)


def main(test, binary, how, shots=None, listen=None):
    if how not in WAYS:
        fail(f"unknown way to play: {how}")
    if listen not in (None, "listen"):
        fail(f"unknown fourth argument: {listen}")
    start_key, quit_key, box_keys = WAYS[how]
    shots = shots or test.path("shots")
    os.makedirs(shots, exist_ok=True)
    test.env["SDL_AUDIODRIVER"] = "dummy"

    xvfb = Xvfb.start(test)
    wm = Openbox.start(test, xvfb)
    # The game waits for the session bus before it shows its window: without a listener it is
    # given one of its own all the same, never that of whoever runs the tests.
    if listen:
        AtspiBus.start(test)
    else:
        SessionBus.start(test)
    game = Game.start(test, xvfb, binary)
    layout = game.layout
    heard_log = test.path("heard.log")
    if listen:
        listener = test.start(["/usr/bin/python3", LISTEN], log="heard.log")
        test.on_failure(lambda: print_log(heard_log, "heard"))

        def listener_ready():
            if listener.poll() is not None:
                with open(heard_log, errors="replace") as log:
                    fail(f"the listener stopped: {log.read()}")
            with open(heard_log, errors="replace") as log:
                return any(line.startswith("ready") for line in log)
        wait_for(20, "the listener ready", listener_ready)
    wm.wait_active(game.window, 10)
    game.client_origin()
    buttons = Buttons(game, xvfb, shots, how)
    field = layout.colour("field")
    buttons.wait_frame("Start holds the focus at launch", "launch")

    # Tab enters the option buttons (one stop for the group), Space chooses the focused one,
    # the arrows move the choice; Shift+Tab goes back to Start.
    press(xvfb, "Tab", "space", "Down", "Down")
    wait_for(5, "runner 3 chosen by the keys", game.shown_chosen, 3)
    game.expect_chosen(buttons.shoot("chosen"), 3, "Tab, Space and two Down arrows choose runner 3")
    press(xvfb, "shift+Tab")
    buttons.wait_frame("Shift+Tab brings the focus back to Start", "back")

    press(xvfb, start_key)
    started = now()
    wait_for(5, f"Start gone after {start_key}", buttons.place_shows, field)
    expect_pixel(buttons.shoot("fanfare"), *buttons.middle, field, f"{start_key} pressed Start")

    # Start is gone and the focus went on to the chosen option: the choice still counts.
    press(xvfb, "Up")
    wait_for(5, "runner 2 chosen by Up", game.shown_chosen, 2)
    game.expect_chosen(buttons.shoot("changed"), 2, "Up during the fanfare chooses runner 2")

    def answer_with(box, key):
        wm.wait_active(box, 5)
        game.wait_painted(box)
        buttons.shoot(f"box-{key}")
        press(xvfb, key)
        wait_for(2.5, f"{key} answering the message (window {box})", xvfb.gone, box)
        ok(f"{key} answers the message (window {box})")

    # The winner's message and the verdict, and one pair more for each further runner in a
    # dead heat, which opens at once after the pair before.
    pairs = 0
    while box := game.next_box(40 if pairs == 0 else 3):
        answer_with(box, box_keys[0])
        box = game.next_box(3) or fail("no verdict after the winner's message")
        answer_with(box, box_keys[1])
        pairs += 1
    if not pairs:
        fail("no message within 40 s")
    if pairs > 1:
        ok(f"a dead heat of {pairs} runners, each with its pair of messages")
    if not now() - started > 9:
        fail("the race ended before the gate opened")

    wm.wait_active(game.window, 5)
    wait_for(5, "Quit shown", lambda: not buttons.place_shows(field))
    buttons.wait_frame("Quit taking the focus as it appears", "quit")
    press(xvfb, quit_key)
    game.expect_ended_by("Quit")
    ok(f"{quit_key} pressed Quit")

    if listen:
        wait_for(10, "the listener ending once the game has gone", lambda: listener.poll() is not None)
        with open(heard_log, errors="replace") as log:
            heard = log.read().splitlines()
        if listener.returncode != 0:
            fail(f"the listener failed: {chr(10).join(heard)}")
        print("heard:")
        for line in heard:
            print(f"    {line}")
        patterns = [p.format(title=layout.title) for p in HEARD]
        following = 0
        for told in heard:
            if following < len(patterns) and fnmatch.fnmatchcase(told, f"*{patterns[following]}*"):
                following += 1
        if following < len(patterns):
            fail(f"the reader never heard, after the others: {patterns[following]}")
        verdict = next(n for n, told in enumerate(heard) if "予想は２番でした。" in told)
        after = "\n".join(heard[verdict:])
        for told in HEARD_AFTER_VERDICT:
            if told not in after:
                fail(f"the reader never heard, after the verdict: {told}")
        ok("the reader heard the choice, Start, the gate, the messages with the pick, the end and Quit")
        # Messages are no warnings, and the window is not read again when the options go.
        warned = [told for told in heard if "alert: " in told or "focus: frame" in told]
        if warned:
            fail(f"the reader was told of a warning or the frame: {warned}")
        ok("no alert, and the focus never fell to the frame")


if __name__ == "__main__":
    run(main, *sys.argv[1:])
