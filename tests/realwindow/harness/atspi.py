"""A D-Bus session of the test's own, and on it an accessibility bus, for the tests that read
the game as a screen reader does, with Qt's bridge always on.

    xvfb = Xvfb.start(test)
    AtspiBus.start(test)                  # after the X server: the buses are given its display
    game = Game.start(test, xvfb, binary)

Every client started after it (the game, a reader, Orca) is on that session: its address is
in the test's environment. The accessibility bus and its registry are started by the session
bus on first use, and end with it when the test ends.

A test that reads nothing still gives the game a session of its own (SessionBus.start): the
game connects to the session bus before it shows its window, and waits for it, and the bus
of whoever runs the tests may answer late or not at all.
"""

import signal

from .core import fail, print_log, wait_for


class SessionBus:
    def __init__(self, test, process, address):
        self.test = test
        self.process = process
        self.address = address

    @classmethod
    def start(cls, test):
        """Starts a session bus and puts its address in the test's environment."""
        process, address = test.start_telling(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--address=unix:path={test.path('session-bus')}",
             "--print-address={fd}"], "the session bus", log="dbus.log", stop=signal.SIGTERM)
        test.env["DBUS_SESSION_BUS_ADDRESS"] = address
        bus = cls(test, process, address)
        test.on_failure(bus.report)
        return bus

    def report(self):
        print_log(self.test.path("dbus.log"), "dbus")


class AtspiBus:
    def __init__(self, test, session):
        self.test = test
        self.session = session

    @classmethod
    def start(cls, test):
        """Starts the session bus, has it start the accessibility bus, and waits until that
        answers. Call it after Xvfb.start."""
        # A bus of the test's own, never the desktop's of whoever runs the tests: the game, its
        # registry and the readers all find one another on it, and nothing else does.
        session = SessionBus.start(test)
        test.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        # Python's GTK bindings must not try to register the reader itself as an application.
        test.env["NO_AT_BRIDGE"] = "1"
        bus = cls(test, session)
        # The bus and its registry are started by the session bus, with its environment but
        # for what this adds: the test's display and runtime folder.
        test.output(["dbus-update-activation-environment", "DISPLAY", "XDG_RUNTIME_DIR"])
        wait_for(20, "the accessibility bus answering", bus.answers)
        return bus

    def answers(self):
        if self.session.process.poll() is not None:
            fail("the session bus ended at start")
        return self.test.succeeds(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                   "/org/a11y/bus", "org.a11y.Bus.GetAddress"])
