#!/usr/bin/python3
"""The built game in a real X window under its own Xvfb, played by xdotool and photographed:
the launch scene, the open gate, the two message boxes at the finish, and Quit. The sound
goes to a sound server of the test's own; its recording is checked for the cues at their
moments, and the whole race for its levels and the stop at the finish.

    window_test.py <horserace binary> [folder for the screenshots and the recording]
                   [sound server: pulseaudio, pipewire or pipewire-alone]
"""

import os
import subprocess
import sys

from harness.core import fail, now, ok, run, wait_for
from harness.game import Game
from harness.sound import SoundServer
from harness.x11 import Xvfb, expect_pixel

MEASURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "sounds", "sound_measures.py")


def expect_sound(recording, start, end, loud, what):
    rms = recording.level(start, end)
    if rms is None:
        fail(f"{what}: nothing recorded from {start:.3f} to {end:.3f}")
    if loud and not rms > 0.005:
        fail(f"{what}: RMS {rms:.6f}, expected sound")
    if not loud and not rms < 0.0005:
        fail(f"{what}: RMS {rms:.6f}, expected silence")
    ok(f"{what} (RMS {rms:.6f})")


def main(test, binary, shots=None, kind="pulseaudio"):
    shots = shots or test.path("shots")
    os.makedirs(shots, exist_ok=True)
    xvfb = Xvfb.start(test)
    server = SoundServer.start(test, kind, recording=os.path.join(shots, "race.raw"))
    recording = server.recording
    game = Game.start(test, xvfb, binary)
    layout = game.layout
    field, gate, white = layout.colour("field"), layout.colour("gate"), layout.colour("window")
    # A second of the scene before Start goes into the recording, to be checked for silence.
    wait_for(5, "a second of the launch scene recorded", recording.reaches, now() + 1)

    launch = xvfb.shoot("launch", shots)
    expect_pixel(launch, 300, 300, field, "field green")
    expect_pixel(launch, 1200, 900, field, "the rest of a large screen is field")
    game.expect_point(launch, layout.colour("finish"), "finish line", "finish-line")
    game.expect_point(launch, gate, "gate bar", "gate-bar", 0)
    game.expect_point(launch, white, "upper rail", "upper-rail")
    _, _, width, height = xvfb.geometry(game.window)
    if (width, height) != (1280, 1024):
        fail(f"window is {width}x{height}, not maximized")
    ok("maximized")

    game.click_option(3)
    game.click("start")
    started = now()
    game.wait_fanfare()
    fanfare = xvfb.shoot("fanfare", shots)
    game.expect_point(fanfare, gate, "gate still shut during the fanfare", "gate-bar", 0)
    game.expect_point(fanfare, field, "start button gone", "start")

    game.wait_gate_open()
    racing = xvfb.shoot("racing", shots)
    game.expect_point(racing, field, "gate bar gone once the gate opens", "gate-bar", 0)
    # The runners may already be passing where the front bar stood: no pixel of its column
    # between the top and the bottom bar may still be the gate's.
    front_x, _ = layout.centre("gate-bar", 9)
    _, top = layout.centre("gate-bar", 0)
    _, bottom = layout.centre("gate-bar", 10)
    grey = launch.count_in_column(front_x, top, bottom, gate)
    if not grey > 300:
        fail(f"the front gate bar's column holds only {grey} grey pixels at launch")
    grey = racing.count_in_column(front_x, top, bottom, gate)
    if grey:
        fail(f"front gate bar gone: {grey} grey pixels remain in its column")
    ok("front gate bar gone")

    box = game.wait_box(30)
    finish = now()
    game.wait_painted(box)
    xvfb.shoot("winner", shots)
    game.answer_box(box)
    ok("winner announced")
    box = game.wait_box(5)
    game.wait_painted(box)
    xvfb.shoot("verdict", shots)
    game.answer_box(box)
    ok("verdict shown")

    game.wait_quit_shown()
    xvfb.shoot("finished", shots)
    ok("Quit shown")

    # Every caption and box is drawn, and every box's title measured, in the captions' gothic:
    # after a whole race the game has one font file open and no other.
    fonts = game.font_files()
    if len(fonts) != 1:
        fail(f"the game has {len(fonts)} font files open: {' '.join(fonts)}")
    ok(f"one font file open ({fonts[0]})")

    # The silence after the finish is checked in the recording; it must reach that far.
    wait_for(5, "the recording past the finish", recording.reaches, finish + 1.5)
    game.click("quit")
    game.expect_ended_by("Quit")
    ok("Quit ends the program with status 0")

    # The recording, now that it is complete.
    server.stop()
    expect_sound(recording, recording.started + 0.3, started - 0.3, False, "silence before Start")
    expect_sound(recording, started + 0.3, started + 3, True, "the fanfare after Start")
    expect_sound(recording, started + 9.5, started + 11, True, "the gate and hoofbeats after the gate opens")
    expect_sound(recording, finish + 1, finish + 1.5, False, "silence once the winner is announced")
    if subprocess.run([MEASURES, "race", recording.path, "--check"]).returncode != 0:
        fail("the recorded race is out of its limits")
    ok("the recorded race peaks, balances and stops within its limits")


if __name__ == "__main__":
    run(main, *sys.argv[1:])
