"""Orca, the screen reader, on the test's own D-Bus session and display, with settings of its
own: no speech server, Braille off, its Japanese translation. What it would have said is read
from its debug log, the lines "SPEECH OUTPUT: '…'".

    AtspiBus.start(test)
    orca = Orca.start(test)
    mark = orca.said_count()
    xvfb.key("Tab")
    orca.wait_said(10, mark, "１番", "the first runner's button")
"""

import json
import os
import re
import signal
import subprocess
import sys

from .core import fail, wait_for

SETTINGS = {
    "general": {"enableSpeech": True, "speechServerFactory": "none", "speechFactoryModules": [],
                "enableBraille": False},
    "profiles": {"default": {"profile": ["Default", "default"]}},
    "pronunciations": {},
    "keybindings": {},
}

SPEECH = re.compile(r"^([0-9:.]*) - SPEECH OUTPUT: '(.*)' *\{.*\}$")


class Orca:
    def __init__(self, test, process):
        self.test = test
        self.process = process
        self.log = test.path("orca.log")
        self.pid = None

    @classmethod
    def start(cls, test):
        """Starts Orca and waits until it listens to the accessibility bus. Orca opens its
        debug file like any other file, buffered; a terminal is line-buffered, so the file is
        the terminal `script` gives it, and every line reaches the log as it is written. Orca
        refuses to start while another Orca of the same user runs (a desktop's own, or another
        test's); this one has a session bus and a display of its own, so its look for others
        is answered with none."""
        data, config, bin_folder = test.path("orca-data"), test.path("orca-config"), test.path("orca-bin")
        for folder in (os.path.join(data, "orca"), config, bin_folder):
            os.makedirs(folder, exist_ok=True)
        with open(os.path.join(data, "orca", "user-settings.conf"), "w") as settings:
            json.dump(SETTINGS, settings, indent=4)
        pgrep = os.path.join(bin_folder, "pgrep")
        with open(pgrep, "w") as stand_in:
            stand_in.write("#!/bin/sh\nexit 1\n")
        os.chmod(pgrep, 0o755)
        pid_file = test.path("orca.pid")
        # C.UTF-8 is the only UTF-8 locale a bare machine has; gettext honours LANGUAGE under
        # it, so Orca's own words are its Japanese ones.
        env = {"XDG_DATA_HOME": data, "XDG_CONFIG_HOME": config, "LANGUAGE": "ja",
               "PATH": f"{bin_folder}:{test.env.get('PATH', '')}", "ORCA_PID_FILE": pid_file}
        process = test.start(["script", "-qfec", 'echo $$ >"$ORCA_PID_FILE"; exec orca --debug-file=/dev/stdout',
                              "/dev/null"], log="orca.log", env=env, stdin=subprocess.DEVNULL)
        orca = cls(test, process)
        test.on_failure(orca.report)
        test.at_end(orca.stop)
        wait_for(20, "Orca listening", orca.listening)
        with open(pid_file) as f:
            orca.pid = int(f.read().strip())
        return orca

    def listening(self):
        if self.process.poll() is not None:
            fail(f"Orca ended at start: {' | '.join(self.lines()[-20:])}")
        # Orca 43 says "Starting registry" as it starts listening; 48 and 51 "Starting Atspi
        # main event loop".
        return re.search(r"ORCA: Starting (registry|Atspi main event loop)", self.text()) is not None

    def stop(self):
        # Orca asked to leave with SIGTERM is still there seconds later, and so is its terminal,
        # which then gives it two more before it ends; the test has heard all it wanted of it,
        # and its terminal ends by itself once Orca has gone.
        if self.pid is not None:
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            pass

    def report(self):
        # What Orca had said by then, and the end of its debug log: what it was doing when the
        # test gave up on it.
        for when, said in self.spoken():
            print(f"orca said: {when} {said}", file=sys.stderr)
        for line in [line for line in self.lines() if line.strip()][-120:]:
            print(f"orca log: {line[:240]}", file=sys.stderr)

    # The debug log.

    def text(self):
        try:
            with open(self.log, "rb") as f:
                return f.read().decode(errors="replace").replace("\r", "")
        except OSError:
            return ""

    def lines(self):
        return self.text().splitlines()

    def version(self):
        """Orca's major version, from the start of its log; 0 if it has not said."""
        found = re.search(r"Orca version (\d+)", self.text())
        return int(found.group(1)) if found else 0

    def logged(self, pattern):
        """Whether a line of the log matches the pattern."""
        return re.search(pattern, self.text(), re.M) is not None

    # What it said.

    def spoken(self):
        """What Orca has said so far, one (time of day "HH:MM:SS.ffffff", text) an utterance."""
        return [m.groups() for m in map(SPEECH.match, self.lines()) if m]

    def said(self):
        return [text for _, text in self.spoken()]

    def said_count(self):
        return len(self.spoken())

    def said_since(self, count, text):
        """Whether Orca has said, since its utterance number `count`, something containing `text`."""
        return any(text in said for said in self.said()[count:])

    def said_starting_since(self, count, pattern):
        """Whether Orca has said, since its utterance number `count`, an utterance that starts
        with `pattern` (a regular expression)."""
        return any(re.match(pattern, said) for said in self.said()[count:])

    def wait_said(self, seconds, count, text, what):
        wait_for(seconds, f"Orca saying {what}", self.said_since, count, text)

