"""Listens to what the game tells a screen reader until the game has gone.

Prints "ready" once its listeners are registered, then one line per announcement, focus
move, check and message (a dialog, or an alert, which a reader would call a warning), with
the time since it started.

    atspi-listen.py
"""

import sys
import time

import pyatspi
from gi.repository import Atspi, GLib

t0 = time.monotonic()

# What the listener calls the roles it tells of, the same whichever at-spi2-core names them:
# 2.46 names a push button "push button", 2.56 "button". Other roles go by the library's name.
ROLE_WORDS = {
    pyatspi.ROLE_PUSH_BUTTON: "push button",
    pyatspi.ROLE_RADIO_BUTTON: "radio button",
    pyatspi.ROLE_FILLER: "filler",
    pyatspi.ROLE_FRAME: "frame",
    pyatspi.ROLE_DIALOG: "dialog",
    pyatspi.ROLE_ALERT: "alert",
    pyatspi.ROLE_NOTIFICATION: "notification",
}


def role_word(role):
    return ROLE_WORDS.get(role) or Atspi.role_get_name(role)


def line(text):
    print(f"{time.monotonic() - t0:6.2f} s  {text}", flush=True)


def on_event(event):
    try:
        role, name = event.source.getRole(), event.source.name
    except Exception:
        return
    kind = event.type
    # With Qt 6.4 the game announces by showing its notification, named with the news; with
    # Qt 6.8 and later by an announcement event of the window, which carries the news.
    if kind.startswith("object:announcement"):
        line(f"announced: {event.any_data}")
    elif kind.startswith("object:state-changed:showing") and event.detail1 == 1:
        if role == pyatspi.ROLE_NOTIFICATION:
            line(f"announced: {name}")
        elif role == pyatspi.ROLE_DIALOG:
            # What a reader says of a message: its name, then its description.
            line(f"message: {role_word(role)} {name!r}: {event.source.description}")
        elif role == pyatspi.ROLE_ALERT:
            # A reader would call it a warning.
            texts = [c.name for c in event.source if c is not None and c.getRole() == pyatspi.ROLE_LABEL and c.name]
            line(f"alert: {name!r}: {' '.join(texts)}")
    elif kind.startswith("object:state-changed:focused") and event.detail1 == 1:
        line(f"focus: {role_word(role)} {name!r}")
    elif kind.startswith("object:state-changed:checked") and event.detail1 == 1:
        line(f"checked: {role_word(role)} {name!r}")


def is_game(app):
    try:
        return app is not None and app.name == "horserace"
    except GLib.GError:
        # An application leaving the bus while it is asked its name.
        return False


def game_running():
    return any(is_game(app) for app in pyatspi.Registry.getDesktop(0))


end = time.monotonic() + 20
while not game_running():
    if time.monotonic() > end:
        sys.exit("the game never appeared in the accessibility tree")
    time.sleep(0.1)
pyatspi.Registry.registerEventListener(on_event, "object:state-changed:showing", "object:state-changed:focused",
                                       "object:state-changed:checked", "object:announcement")
context = GLib.MainContext.default()
settle = time.monotonic() + 1
while time.monotonic() < settle:
    context.iteration(False) or time.sleep(0.01)
print("ready", flush=True)

end = time.monotonic() + 120
last_check = 0
while time.monotonic() < end:
    while context.pending():
        context.iteration(False)
    if time.monotonic() - last_check > 0.5:
        last_check = time.monotonic()
        if not game_running():
            line("the game has gone")
            sys.exit(0)
    time.sleep(0.01)
sys.exit("the game was still running after 120 s")
