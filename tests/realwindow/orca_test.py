#!/usr/bin/python3
"""A whole race played by keyboard and heard through Orca, in Japanese, on a D-Bus session and
display of the test's own under a window manager. Orca has no speech server in its private
settings, so no synthesizer or sound device is needed: what it would have said is read from
its debug log and checked in order. Its speech stays on, as Orca 48 logs nothing of what it
would say as a message (an announcement) with speech off.

    orca_test.py <horserace binary> [file for the spoken lines]
"""

import fnmatch
import re
import sys

from harness.atspi import AtspiBus
from harness.core import fail, ok, run, wait_for
from harness.game import Game
from harness.orca import Orca
from harness.wm import Openbox
from harness.x11 import Xvfb

RULES = ("１番から９番のどれかを選んで「スタート」を押すと、ファンファーレの９秒後にゲートが開いて"
         "レースが始まり、一着の馬と予想の当たり外れが知らされます。")
ANNOUNCE_START = "スタート。ファンファーレが鳴っています。９秒後にゲートが開きます。それまで予想を変えられます。"
ANNOUNCE_GATE = "ゲートが開きました。レースが始まりました。"
ANNOUNCE_END = "レースが終わりました。「終了」でゲームを閉じます。"
DESCRIPTION = "９頭の競馬で一着の馬を予想するゲームです。"


def expected_lines(version, title):
    """What Orca says, whole utterances (patterns), in this order, for its version; the line it
    says of Quit, its word for a dialog and how many times it reads the window's description.
    The window is read with its one-sentence description at launch; the status line with how
    a race goes, on request; the pick; Start's and the gate's announcements as their text
    alone; each message as a dialog with its whole text, the verdict's with the pick after it;
    then the end and Quit. The window and the messages are named by the game's title."""
    if version < 48:
        # Orca 43 (Debian 12): role words from its Japanese translation, the window's
        # description at launch, the pick's state apart from its name.
        return ([f"{title} フレーム.", DESCRIPTION, "スタート プッシュボタン.", "案内 ステータスバー.", RULES, "３番.",
                 "selected ラジオボタン", "スタート プッシュボタン.", ANNOUNCE_START, ANNOUNCE_GATE,
                 f"{title} ダイアログ 一着は[１-９]番でした。",
                 f"{title} ダイアログ 予想[は的][ず中][れ！]*予想は３番でした。"],
                "終了 プッシュボタン.", "ダイアログ", 1)
    if version < 51:
        # Orca 48 (Debian 13): role words in English here, the window's help (how a race goes)
        # as its tutorial at launch in place of its description, the pick's state with its
        # name; it reads the winner's message text twice (the dialog's description and its
        # label).
        return ([f"{title} frame {RULES}", "スタート button.", "案内 status bar.", RULES, "３番 selected radio button.",
                 "スタート button.", ANNOUNCE_START, ANNOUNCE_GATE, f"{title} dialog 一着は[１-９]番でした。*",
                 f"{title} dialog 予想[は的][ず中][れ！]*予想は３番でした。"],
                "終了 button.", "dialog", 0)
    # Orca 51 (Debian testing): as 48, without the full stop after a role word, and the
    # window's name alone at launch.
    return ([title, "スタート button", "案内 status bar", RULES, "３番 selected radio button", "スタート button",
             ANNOUNCE_START, ANNOUNCE_GATE, f"{title} dialog 一着は[１-９]番でした。*",
             f"{title} dialog 予想[は的][ず中][れ！]*予想は３番でした。"],
            "終了 button", "dialog", 0)


def seconds_of_day(clock):
    hours, minutes, seconds = clock.split(":")
    return int(hours) * 3600 + int(minutes) * 60 + float(seconds)


def main(test, binary, spoken_copy=None):
    test.env["SDL_AUDIODRIVER"] = "dummy"
    xvfb = Xvfb.start(test)
    wm = Openbox.start(test, xvfb)
    AtspiBus.start(test)
    orca = Orca.start(test)
    game = Game.start(test, xvfb, binary)
    title = game.layout.title
    wm.wait_active(game.window, 10)
    # Start itself, its name and role: Orca 48 and 51 read the rules, which name Start, with
    # the window, and a key pressed before Orca has gone on to the button cuts it off.
    wait_for(10, "Orca reading Start at launch", orca.said_starting_since, 0, "スタート ")

    def press_and_hear(key, text, what):
        """Presses a key and waits until Orca says what it leads to."""
        before = orca.said_count()
        xvfb.key(key)
        orca.wait_said(10, before, text, what)

    # Tab into the runners, Space to choose the first, ask how a race goes, two Down arrows to
    # the third, Shift+Tab back to Start and Space to press it.
    press_and_hear("Tab", "１番", "the first runner's button")
    press_and_hear("space", "selected", "the first runner chosen")

    # How a race goes, on request: Orca reads the window's status line for Insert+KP_Enter
    # pressed twice. Orca 43 keeps its commands' keys from the game by answering Qt's bridge,
    # which asks it of every key and gives the key to the window anyway when no answer comes
    # within a tenth of a second, as on a busy machine; Orca 48 and 51 grab their keys, and
    # the game never sees them. So the command is given on the chosen runner's button, which
    # KP_Enter would only choose again: on Start it would start the race, on another runner's
    # button choose that one.
    before = orca.said_count()
    xvfb.key("Insert+KP_Enter", "Insert+KP_Enter")
    wait_for(10, "Orca reading the status line", orca.said_since, before, "９秒後にゲートが開いて")

    press_and_hear("Down", "２番", "the second runner")
    press_and_hear("Down", "３番", "the third runner")
    press_and_hear("shift+Tab", "スタート", "Start")
    press_and_hear("space", "ファンファーレ", "Start's announcement")

    # The winner's message and the verdict, and a pair more for each further runner in a dead
    # heat, each answered by Return once Orca has read it to its button. A box stays on the
    # screen until the next has the keyboard, and Orca may have read the next one by the time
    # the one before is seen gone: each box is heard from the Return that answered the box
    # before it.
    def answer(box, before):
        wm.wait_active(box, 5)
        wait_for(5, "Orca reading the message's button", orca.said_since, before, "OK")
        answered_at = orca.said_count()
        xvfb.key("Return")
        wait_for(5, "Return answering the message", xvfb.gone, box)
        return answered_at

    pairs = 0
    before = orca.said_count()
    while box := game.next_box(40 if pairs == 0 else 3):
        before = answer(box, before)
        box = game.next_box(3) or fail("no verdict after the winner's message")
        before = answer(box, before)
        pairs += 1
    if not pairs:
        fail("no message within 40 s")
    answered_at = before

    wm.wait_active(game.window, 5)
    wait_for(10, "Orca telling the end of the race", orca.said_since, 0, "レースが終わりました")
    # Quit took the focus as it appeared: Orca reads it, and Return presses it. Orca may read
    # it before the last box is seen gone, so what it said is counted from the last Return.
    #
    # Orca 48 hears a key after the window it went to has acted on it; when the Return that
    # answered the last box reaches it after the box has gone, it reads the window it finds
    # active and moves its focus, unsaid, to the control focused there, and says nothing when
    # the focus comes. The player hears the end (which names Quit) and asks where they are:
    # Orca's "where am I" (KP_Enter) must read Quit.
    moved_unsaid = (rf"Changing locus of focus from \[frame: '{re.escape(title)}'.* to \[button: '終了'"
                    r".*Notify: False")
    wait_for(10, "Orca reading Quit",
             lambda: orca.said_starting_since(answered_at, "終了 ") or orca.logged(moved_unsaid))
    if not orca.said_starting_since(answered_at, "終了 "):
        before = orca.said_count()
        xvfb.key("KP_Enter")
        wait_for(10, "Orca reading Quit where it has moved its focus unsaid",
                 orca.said_starting_since, before, "終了 ")
    xvfb.key("Return")
    game.expect_ended_by("Quit")
    ok("a whole race played by keyboard with Orca reading it")

    spoken = orca.spoken()
    if spoken_copy:
        with open(spoken_copy, "w") as copy:
            copy.writelines(f"{when} {text}\n" for when, text in spoken)
    print("Orca said:")
    for when, text in spoken:
        print(f"    {when} {text}")
    said = [text for _, text in spoken]

    expected, quit_line, dialog, descriptions = expected_lines(orca.version(), title)
    start_at, gate_at = expected.index(ANNOUNCE_START), expected.index(ANNOUNCE_GATE)
    winner_at = next(n for n, line in enumerate(expected) if " 一着は" in line)
    # Other things may be said between the expected lines.
    line_of = []
    for number, line in enumerate(said):
        if len(line_of) < len(expected) and fnmatch.fnmatchcase(line, expected[len(line_of)]):
            line_of.append(number)
    if len(line_of) < len(expected):
        fail(f"Orca never said, after the lines before it: {expected[len(line_of)]}")
    # After the last verdict, the end and Quit taking the focus, in whichever order the
    # announcement and the focus reach Orca.
    verdict_lines = [n for n, line in enumerate(said) if line.startswith(f"{title} {dialog} 予想")]
    for told in (ANNOUNCE_END, quit_line):
        if told not in said[verdict_lines[-1]:]:
            fail(f"Orca never said, after the verdict: {told}")
    ok("Orca said the launch, the rules on request, the pick, Start, the gate, the winner, the verdict with the "
       "pick, the end and Quit in turn")

    # Once: never again when the window comes back from a message or the focus leaves an option.
    description_count = said.count(DESCRIPTION)
    if description_count != descriptions:
        fail(f"Orca read the window's description {description_count} times")
    # No name of the announcing element after an announcement, no warning, no role word before one.
    noted = [line for line in said if re.search("実況|警告|通知|notification|alert", line)]
    if noted:
        fail(f"Orca said 実況, 警告, 通知 or a role word: {noted}")
    ok(f"the description read {descriptions} times; no 実況, no 警告, no 通知")
    # Every verdict, one for each runner of a dead heat, says the pick. Orca reads a box again
    # when it comes back to it, as a busy machine can have the main window active between two
    # boxes, so a verdict may be read more than once.
    picks = [n for n in verdict_lines if said[n].endswith("予想は３番でした。")]
    if not (len(verdict_lines) >= pairs and len(picks) == len(verdict_lines)):
        fail(f"{pairs} pairs of messages, {len(verdict_lines)} verdicts read, {len(picks)} with the pick")
    ok(f"each of the {pairs} verdicts read with the pick")

    # From Start's announcement to the winner's message, nothing long that would have the gate
    # or the winner heard late: the gate's announcement and at most a word or two besides (the
    # track taking the focus), where the window and its description once came before the gate.
    start, gate, winner = line_of[start_at], line_of[gate_at], line_of[winner_at]
    between = "".join(said[n] for n in range(start + 1, winner) if n != gate)
    if len(between) > 12:
        fail(f"besides the gate, before the winner Orca said {len(between)} characters: {between}")
    gate_to_winner = seconds_of_day(spoken[winner][0]) - seconds_of_day(spoken[gate][0])
    ok(f"gate to winner: {gate_to_winner:.2f} s; said from Start's announcement to the winner, besides the gate: "
       f"{len(between)} characters: {between}")


if __name__ == "__main__":
    run(main, *sys.argv[1:])
