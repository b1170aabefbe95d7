"""A whole race with only the accessibility tree as eyes and hands.

Reads the running game through AT-SPI: the named window, its buttons and the painted scene,
with their roles, descriptions, states and places at launch; chooses a runner and presses
Start through the buttons' actions; follows the announcements, the focus (to the track when
the options go) and the runners' places during the race; reads and answers both messages,
dialogs that say the whole message and, after the verdict, the pick; presses Quit. Prints what a screen
reader was told at each step, and exits non-zero at the first thing that is not as it should
be.

    atspi-race.py <runner to choose>
"""

import sys
import time

import pyatspi
from gi.repository import Atspi, GLib

RUNNER = int(sys.argv[1])
FULLWIDTH = "０１２３４５６７８９"
START_NEWS = "スタート。ファンファーレが鳴っています。９秒後にゲートが開きます。それまで予想を変えられます。"
GATE_NEWS = "ゲートが開きました。レースが始まりました。"
END_NEWS = "レースが終わりました。「終了」でゲームを閉じます。"

events = []
t0 = time.monotonic()


def fail(why):
    print(f"FAIL: {why}", file=sys.stderr)
    sys.exit(1)


def ok(what):
    print(f"ok: {what}")


def say(what):
    print(f"  {time.monotonic() - t0:6.2f} s  {what}")


def pump(seconds):
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.01)


def wait_for(predicate, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        pump(0.05)
        found = predicate()
        if found:
            return found
    fail(f"{what} within {seconds} s")


def states(acc):
    return {pyatspi.stateToString(s) for s in acc.getState().getStates()}


def extents(acc):
    e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (e.x, e.y, e.width, e.height)


def children(acc):
    return [c for c in acc if c is not None]


def find_game():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "horserace":
            for window in children(app):
                if window.getRole() == pyatspi.ROLE_FRAME:
                    return window
    return None


# Roles are compared as roles, never by their names, which change with at-spi2-core: 2.46
# names a push button "push button", 2.56 "button". The names are for the reader of the log.
def role_name(role):
    return "?" if role is None else Atspi.role_get_name(role)


def child(frame, role, name):
    for c in children(frame):
        if c.getRole() == role and c.name == name:
            return c
    fail(f"no {role_name(role)} named {name!r} in the window")


def press(acc):
    action = acc.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    for wanted in ("Press", "press", "Toggle", "toggle"):
        if wanted in names:
            action.doAction(names.index(wanted))
            return
    fail(f"{acc.name!r} has no press action, only {names}")


def on_event(event):
    try:
        source = event.source
        role, name = source.getRole(), source.name
    except Exception:
        role, name = None, "?"
    if event.type.startswith("object:announcement"):
        # The news is the event's, not its source's (the window) name.
        name = str(event.any_data)
    events.append((time.monotonic(), event.type, event.detail1, role, name))


def told_since(mark, kind=None):
    return [e for e in events if e[0] >= mark and (kind is None or e[1].startswith(kind))]


# With Qt 6.4 the game announces by showing its notification, named with the news; with Qt 6.8
# and later by an announcement event of the window, which carries the news.
def is_announcement(event):
    _, kind, detail, role, _ = event
    return kind.startswith("object:announcement") or (
        kind.startswith("object:state-changed:showing") and role == pyatspi.ROLE_NOTIFICATION and detail == 1)


def announcements_since(mark):
    return [e[4] for e in told_since(mark) if is_announcement(e)]


def report_since(mark):
    last = None
    for when, kind, detail, role, name in told_since(mark):
        if is_announcement((when, kind, detail, role, name)):
            told = f"announced: {name}"
        elif kind.startswith("object:state-changed:focused") and detail == 1:
            told = f"focus: {role_name(role)} {name!r}"
        elif kind.startswith("object:state-changed:checked") and detail == 1:
            told = f"checked: {role_name(role)} {name!r}"
        elif kind.startswith("window:activate"):
            told = f"window active: {name!r}"
        else:
            continue
        # The bridge tells some things twice over; a reader says them once.
        if told != last:
            say(told)
        last = told


def expect_states(acc, what, has=(), lacks=()):
    got = states(acc)
    missing = [s for s in has if s not in got]
    extra = [s for s in lacks if s in got]
    if missing or extra:
        fail(f"{what}: states {sorted(got)}, wanting {list(has)} and none of {list(lacks)}")


frame = wait_for(find_game, 20, "the game's window in the accessibility tree")

# Launch.
print("launch:")
if frame.name != "競馬予想":
    fail(f"the window is named {frame.name!r}")
# One sentence, heard before the player acts.
if "競馬" not in frame.description or "予想" not in frame.description or frame.description.count("。") != 1 \
        or not frame.description.endswith("。"):
    fail(f"the window's description says {frame.description!r}")
ok(f"window: frame {frame.name!r}, {frame.description!r}")
fx, fy, _, _ = extents(frame)
start = child(frame, pyatspi.ROLE_PUSH_BUTTON, "スタート")
quit_button = child(frame, pyatspi.ROLE_PUSH_BUTTON, "終了")
wait_for(lambda: "focused" in states(start), 10, "Start holding the focus at launch")
if "showing" not in states(start) or "showing" in states(quit_button):
    fail("Start should show and Quit should not")
ok(f"Start: focused and showing, {start.description!r}; Quit not showing")
for n in range(1, 10):
    option = child(frame, pyatspi.ROLE_RADIO_BUTTON, f"{FULLWIDTH[n]}番")
    if "checked" in states(option) or "showing" not in states(option):
        fail(f"option {n} at launch: {states(option)}")
    if "一着" not in option.description:
        fail(f"option {n} says {option.description!r}")
    if extents(option) != (fx + 680, fy + 80 + 40 * (n - 1), 49, 33):
        fail(f"option {n} covers {extents(option)}")
    runner = child(frame, pyatspi.ROLE_IMAGE, f"{FULLWIDTH[n]}番の馬")
    if not runner.description.startswith(f"{FULLWIDTH[n]}番、") or "毛" not in runner.description:
        fail(f"runner {n} is described as {runner.description!r}")
    if extents(runner) != (fx + 744, fy + 80 + 40 * (n - 1), 50, 39):
        fail(f"runner {n} is placed at {extents(runner)}")
    print(f"    image {runner.name}: {runner.description} at {extents(runner)}")
ok("nine option buttons, unchecked, with what choosing means, on their whole places")
ok("nine runners as images with number, coat and head gear, at their pictures' places")
gate = child(frame, pyatspi.ROLE_IMAGE, "ゲート")
for name, role in (("決勝線", pyatspi.ROLE_IMAGE), ("GOAL", pyatspi.ROLE_LABEL), ("２", pyatspi.ROLE_LABEL)):
    c = child(frame, role, name)
    print(f"    {role_name(role)} {name}: {c.description} at {extents(c)}")
# The notification stands in the window's status line, so that a reader says its text alone,
# and has no description to say after it; until the first announcement the line shows how a
# race goes, for a reader asked to read it.
status_lines = [c for c in children(frame) if c.getRole() == pyatspi.ROLE_STATUS_BAR]
notification = [n for line in status_lines for n in children(line) if n.getRole() == pyatspi.ROLE_NOTIFICATION]
rules = [n for line in status_lines for n in children(line) if n.getRole() == pyatspi.ROLE_LABEL]
if len(status_lines) != 1 or len(notification) != 1 or "showing" in states(notification[0]):
    fail("there should be one notification in the status line, silent at launch")
if notification[0].description:
    fail(f"the notification would say {notification[0].description!r} after each announcement")
if len(rules) != 1 or "showing" not in states(rules[0]) or "９秒後にゲートが開いて" not in rules[0].name:
    fail(f"the status line should show how a race goes at launch: {[(r.name, sorted(states(r))) for r in rules]}")
print(f"    status line {status_lines[0].name!r}: {rules[0].name}")
track = child(frame, pyatspi.ROLE_FILLER, "コース")
if track.description or "focusable" in states(track):
    fail(f"the track says {track.description!r} after its name, or is a Tab stop: {sorted(states(track))}")
ok("gate, finish line, GOAL and ２ are there; the notification is silent; the track is named alone")

pyatspi.Registry.registerEventListener(on_event, "object:state-changed:showing", "object:state-changed:focused",
                                       "object:state-changed:checked", "window:activate",
                                       "object:property-change:accessible-name", "object:announcement")
# The game learns of the new listener through the registry before it sends anything.
pump(1.0)

print(f"choose runner {RUNNER}:")
mark = time.monotonic()
option = child(frame, pyatspi.ROLE_RADIO_BUTTON, f"{FULLWIDTH[RUNNER]}番")
press(option)
wait_for(lambda: "checked" in states(option), 5, f"option {RUNNER} checked by its action")
pump(0.3)
report_since(mark)
ok(f"option {RUNNER} is checked")

print("Start:")
mark = started = time.monotonic()
press(start)
said = wait_for(lambda: announcements_since(mark), 5, "the Start announcement")
if said != [START_NEWS]:
    fail(f"Start announced {said}")
wait_for(lambda: "showing" not in states(start), 5, "Start going")
pump(0.3)
report_since(mark)
if frame.description:
    fail(f"the window is still described once Start is gone: {frame.description!r}")
if "showing" in states(rules[0]) or "showing" not in states(notification[0]):
    fail("the status line still shows how a race goes, not the announcement")
ok("Start announced the fanfare and the nine-second wait, and went; the window is named alone now")
# During the fanfare the choice can still change: the options stay, the gate is shut.
focused = [o for o in (child(frame, pyatspi.ROLE_RADIO_BUTTON, f"{FULLWIDTH[n]}番") for n in range(1, 10))
           if "focused" in states(o)]
if len(focused) != 1:
    fail(f"after Start {len(focused)} options hold the focus")
for n in range(1, 10):
    expect_states(child(frame, pyatspi.ROLE_RADIO_BUTTON, f"{FULLWIDTH[n]}番"), f"option {n} in the fanfare",
                  has=("showing", "enabled"))
expect_states(option, f"option {RUNNER} in the fanfare", has=("checked",))
expect_states(gate, "the gate in the fanfare", has=("showing",))
expect_states(quit_button, "Quit in the fanfare", lacks=("showing",))
ok(f"fanfare: Start gone, the focus on the visible option {focused[0].name}, the options and the gate showing")

print("gate:")
mark = time.monotonic()
said = wait_for(lambda: announcements_since(mark), 15, "the gate announcement")
if said != [GATE_NEWS]:
    fail(f"the gate announced {said}")
gate_after = time.monotonic() - started
if gate_after < 8.5:
    fail(f"the gate opened {gate_after:.1f} s after Start")
wait_for(lambda: "focused" in states(track), 5, "the track taking the focus")
pump(0.3)
report_since(mark)
if "showing" in states(gate):
    fail("the gate still shows")
for n in range(1, 10):
    if "showing" in states(child(frame, pyatspi.ROLE_RADIO_BUTTON, f"{FULLWIDTH[n]}番")):
        fail(f"option {n} still shows")
focus_moves = [e for e in told_since(mark, "object:state-changed:focused") if e[2] == 1]
if [(e[3], e[4]) for e in focus_moves] != [(pyatspi.ROLE_FILLER, "コース")]:
    fail(f"the focus went {[(role_name(e[3]), e[4]) for e in focus_moves]}")
ok(f"the gate opened {gate_after:.1f} s after Start; gate and options hidden; the track took the focus")

print("race:")
before = [extents(child(frame, pyatspi.ROLE_IMAGE, f"{FULLWIDTH[n]}番の馬"))[0] for n in range(1, 10)]
pump(1.0)
after = [extents(child(frame, pyatspi.ROLE_IMAGE, f"{FULLWIDTH[n]}番の馬"))[0] for n in range(1, 10)]
say("runners' x, from " + " ".join(map(str, before)) + " to " + " ".join(map(str, after)))
if not all(a < b for a, b in zip(after, before)):
    fail("the runners' places did not follow them")
for n in range(1, 10):
    expect_states(child(frame, pyatspi.ROLE_IMAGE, f"{FULLWIDTH[n]}番の馬"), f"runner {n} racing", has=("showing",))
expect_states(frame, "the window racing", has=("active",))
expect_states(track, "the track racing", has=("focused", "showing"))
expect_states(start, "Start racing", lacks=("showing",))
expect_states(quit_button, "Quit racing", lacks=("showing",))
ok("the runners' places follow them across the track; no button shows")


# A message box is asked about over the bus, and one that has just closed is gone from it
# between two questions, and from then on answers none ("No such object path"): what a box
# says is read in one go, and a box that cannot answer it all is not on the screen.
class Box:
    def __init__(self, window):
        self.window = window
        self.role = window.getRole()
        self.role_name = window.getRoleName()
        self.description = window.description
        self.text = box_text(window)
        self.button = box_button(window)
        self.button_name = self.button.name if self.button is not None else None


def message_box():
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is None or app.name != "horserace":
                continue
            windows = children(app)
        except GLib.GError:
            continue
        for window in windows:
            try:
                if window is not None and window.name == "競馬予想" and window.getRole() != pyatspi.ROLE_FRAME \
                        and "showing" in states(window):
                    return Box(window)
            except GLib.GError:
                continue
    return None


def box_gone(box):
    """Whether the box has closed, asked of the box itself: a look through the application's
    windows that fails half-way finds no box while this one is still there."""
    try:
        got = states(box.window)
    except GLib.GError:
        return True
    return "defunct" in got or "showing" not in got


def box_text(box):
    texts = [c.name for c in children(box) if c.getRole() == pyatspi.ROLE_LABEL and c.name]
    return texts[0] if texts else ""


def box_button(box):
    for c in children(box):
        if c.getRole() == pyatspi.ROLE_PUSH_BUTTON:
            return c
        for g in children(c):
            if g.getRole() == pyatspi.ROLE_PUSH_BUTTON:
                return g
    return None


def answer(box, said_after=""):
    text = box.text
    if box.button is None:
        fail("the message has no button")
    say(f"message ({box.role_name}): {text!r}, read as {box.description!r}, button {box.button_name!r}")
    # A message, not a warning, read whole: its text, then what the game adds after it.
    if box.role != pyatspi.ROLE_DIALOG:
        fail(f"the message {text!r} is a {box.role_name}, not a dialog")
    if not box.description.startswith(text.rstrip("。")) or not box.description.endswith(said_after):
        fail(f"the message {text!r} is read as {box.description!r}")
    press(box.button)
    wait_for(lambda: box_gone(box), 5, f"the message {text!r} closing")
    return text


def next_box(seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        pump(0.05)
        box = message_box()
        if box is not None:
            return box
    return None


# The winner's message and the verdict, and a pair more for each further runner in a dead
# heat, which opens at once after the pair before.
print("finish:")
finish_mark = time.monotonic()
winners = []
box = next_box(30)
if box is None:
    fail("no message within 30 s of the gate")
while box is not None:
    mark = time.monotonic()
    winner_text = answer(box)
    verdict_box = wait_for(message_box, 5, "the verdict after the winner's message")
    verdict = answer(verdict_box, f"予想は{FULLWIDTH[RUNNER]}番でした。")
    pump(0.2)
    report_since(mark)
    if not winner_text.startswith("一着は") or verdict not in ("予想的中！", "予想はずれ"):
        fail(f"the messages said {winner_text!r} and {verdict!r}")
    winner = FULLWIDTH.index(winner_text[3])
    if (verdict == "予想的中！") != (winner == RUNNER):
        fail(f"runner {winner} won, runner {RUNNER} was chosen, and the verdict is {verdict}")
    winners.append(winner)
    ok(f"runner {winner} won; the verdict {verdict} matches the choice of runner {RUNNER}")
    box = next_box(2)
if len(winners) > 1:
    ok(f"a dead heat of runners {winners}, each with its pair of messages")

wait_for(lambda: "showing" in states(quit_button), 5, "Quit showing")
pump(0.3)
said = announcements_since(finish_mark)
if END_NEWS not in said:
    fail(f"the end of the race announced {said}")
ok(f"announced: {END_NEWS}")
print("result:")
# Quit appeared while the window held the focus (on the track), and took it.
wait_for(lambda: "active" in states(frame) and "focused" in states(quit_button), 5,
         "Quit holding the keyboard at the result")
expect_states(frame, "the window at the result", has=("active", "showing"))
expect_states(quit_button, "Quit at the result", has=("showing", "focusable", "enabled", "focused"))
expect_states(start, "Start at the result", lacks=("showing",))
if notification[0].name != END_NEWS:
    fail(f"the notification says {notification[0].name!r} at the result")
print(f"    window: {sorted(states(frame))}")
print(f"    track: {sorted(states(track))}")
print(f"    Quit: {sorted(states(quit_button))}")
print(f"    notification: {notification[0].name!r}")
ok("the window is active, Quit shows and holds the focus, the notification tells the end")

print("Quit:")
press(quit_button)
ok("Quit pressed by its action")
