#!/usr/bin/python3
"""The game's stream as the sound server holds it while the fanfare plays: the name volume
mixers show (the messages' title), the game's icon and the role, read back from the server
itself, the PulseAudio way (pactl) and PipeWire's own (pw-dump) wherever the server speaks it.
The role is "game" to PulseAudio and "Game" to PipeWire, whose roles are capitalised. Then on
each server a race whose server ends and starts again while the runners gallop, as a
desktop's audio service restarts: the race runs on to its verdict, and the server's recording
has the race's sound again within a second of the restart.

    stream_test.py <horserace binary> <application id> [servers: pulseaudio, pipewire and
                   pipewire-alone unless named; see harness/sound.py]
"""

import sys

from harness.core import fail, ok, run, wait_for
from harness.game import Game
from harness.sound import SoundServer
from harness.x11 import Xvfb


def expect_properties(server, game, how, wanted):
    """The game's stream, seen through pactl or pw-dump, has every key=value wanted."""
    wait_for(5, f"the game's stream seen through {how}", server.stream_properties, game.pid, how)
    props = server.stream_properties(game.pid, how)
    for key, value in wanted.items():
        if props.get(key) != value:
            has = " ".join(f"{k}={v}" for k, v in props.items())
            fail(f"through {how} the stream has no {key}={value}; it has: {has}")
    ok(f"through {how} the stream has {' '.join(f'{k}={v}' for k, v in wanted.items())}")


def main(test, binary, app_id, *kinds):
    kinds = kinds or ("pulseaudio", "pipewire", "pipewire-alone")
    xvfb = Xvfb.start(test)
    for kind in kinds:
        print(f"{kind}:", flush=True)
        server = SoundServer.start(test, kind)
        game = Game.start(test, xvfb, binary)
        name = game.layout.title
        game.click("start")
        game.wait_fanfare()
        if kind != "pipewire-alone":
            expect_properties(server, game, "pactl", {"application.name": name, "media.name": name,
                                                       "application.icon_name": app_id, "media.role": "game"})
        if kind != "pulseaudio":
            # PipeWire's key for the icon; pipewire-pulse renames PulseAudio's
            # application.icon_name to it.
            expect_properties(server, game, "pw-dump", {"application.name": name, "media.name": name,
                                                         "application.icon-name": app_id, "media.role": "Game"})
        game.stop()
        server.stop()

    for kind in kinds:
        print(f"{kind}, restarted in the race:", flush=True)
        server = SoundServer.start(test, kind, recording=test.path("before.raw"))
        game = Game.start(test, xvfb, binary)
        game.click("start")
        game.wait_fanfare()
        game.wait_gate_open()
        # The hoofbeats sound from the gate to the finish, some six seconds on: the server goes
        # down once the recording has them, early in the race, so that a server slow to come
        # back on a busy machine still has the runners to be heard.
        recording = server.recording
        gate = recording.seconds()
        wait_for(5, "the race heard in the recording after the gate opened",
                 lambda: (recording.level_in(gate, recording.seconds()) or 0) > 0.005)
        server.restart(recording=test.path("after.raw"))
        game.answer_race()
        ok("the race ran on to its verdict")
        back = server.recording.first_sound()
        if back is None:
            fail("no sound in the recording after the server restarted")
        if back > 1.0:
            fail(f"the sound came back {back:.3f} s after the restart")
        ok(f"the sound came back {back:.3f} s after the server restarted")
        game.click("quit")
        game.expect_ended_by("Quit")
        server.stop()


if __name__ == "__main__":
    run(main, *sys.argv[1:])
