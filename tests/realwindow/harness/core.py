"""What every real-window test stands on: failing with what was seen, waiting on what can be
seen, and the processes a test starts, each ended when the test ends however it ends.

A test is a function given a Test, run by `run(main)`:

    def main(test):
        xvfb = Xvfb.start(test)
        ...
        ok("what was checked")

    run(main)

`fail` stops the test at once; `run` then prints why, and whatever the fixtures started have
to say (their logs, a hanging game's stack), and exits 1.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback


class Failure(Exception):
    """A check that did not hold; its text says what was wanted and what was seen."""


def fail(why):
    raise Failure(why)


def ok(what):
    print(f"ok: {what}", flush=True)


def now():
    """Seconds on the monotonic clock, which the waits and the recordings' times share."""
    return time.monotonic()


def wait_for(seconds, what, check, *args, must=True, every=0.05):
    """Calls check(*args) until it returns something true, for at most `seconds`, and returns
    that. Then fails saying that `what` did not happen in time; with must=False returns None
    instead, for what may well not happen. Every wait of the tests goes through here."""
    deadline = now() + seconds
    while True:
        found = check(*args)
        if found:
            return found
        if now() > deadline:
            if must:
                fail(f"{what} within {seconds:g} s")
            return None
        time.sleep(every)


class Test:
    """One test's run: a folder of its own, removed at the end, with a private runtime folder
    for every client it starts; the processes it starts; what to tell when it fails."""

    def __init__(self):
        self.work = tempfile.mkdtemp(prefix="realwindow.")
        self.runtime = os.path.join(self.work, "runtime")
        os.mkdir(self.runtime, 0o700)
        self._processes = []
        self._teardowns = []
        self._reports = []
        self.env = dict(os.environ)
        # In a sanitizer build, leaks are checked by the in-process tests, which own the whole
        # life of the game; here Qt's D-Bus thread now and then leaves a few of its objects
        # behind at exit, which would fail a test of something else.
        asan = self.env.get("ASAN_OPTIONS")
        self.env["ASAN_OPTIONS"] = f"{asan}:detect_leaks=0" if asan else "detect_leaks=0"
        # Qt writes the windows' titles into WM_NAME, where the tests look for them, only
        # under a UTF-8 locale; a bare machine sets none.
        self.env["LC_ALL"] = "C.UTF-8"
        self.env["XDG_RUNTIME_DIR"] = self.runtime
        # Nothing of the caller's desktop: a test that wants a session bus starts its own
        # (atspi.py). The game's accessibility bridge waits on the main thread for a bus it is
        # pointed at, and one that has gone would hold the window back.
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)

    def path(self, *names):
        return os.path.join(self.work, *names)

    def start(self, args, *, log=None, env=None, stop=signal.SIGTERM, **popen):
        """Starts a process in the test's environment (with `env` over it), its output into
        the file `log` in the test's folder, or where `popen` says, or nowhere. It is stopped
        when the test ends, newest first, by `stop` and then by SIGKILL."""
        environment = dict(self.env)
        environment.update(env or {})
        if log:
            popen.setdefault("stdout", open(self.path(log), "ab"))
            popen.setdefault("stderr", subprocess.STDOUT)
        popen.setdefault("stdout", subprocess.DEVNULL)
        popen.setdefault("stderr", subprocess.DEVNULL)
        process = subprocess.Popen(args, env=environment, **popen)
        self._processes.append((process, stop))
        return process

    def start_telling(self, args, what, *, log, **popen):
        """Starts a server that tells where it listens in one line written to a file
        descriptor it is given, whose number goes where an argument holds "{fd}"; returns the
        process and that line. Fails with the server's log if it tells nothing."""
        read, write = os.pipe()
        process = self.start([a.replace("{fd}", str(write)) for a in args], log=log, pass_fds=(write,), **popen)
        os.close(write)
        with os.fdopen(read) as told:
            line = told.readline().strip()
        if not line:
            print_log(self.path(log), args[0])
            fail(f"{what} starting: it told nothing")
        return process, line

    def output(self, args, *, env=None, check=True, timeout=60, **run):
        """What a short command prints, in the test's environment; fails if it fails unless
        told check=False (then None)."""
        environment = dict(self.env)
        environment.update(env or {})
        done = subprocess.run(args, env=environment, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=timeout, **run)
        if done.returncode != 0:
            if check:
                fail(f"{' '.join(map(str, args))} ended with status {done.returncode}: "
                     f"{done.stderr.decode(errors='replace').strip()}")
            return None
        return done.stdout.decode(errors="replace")

    def succeeds(self, args, *, env=None, timeout=60):
        """Whether a short command succeeds, in the test's environment."""
        environment = dict(self.env)
        environment.update(env or {})
        try:
            return subprocess.run(args, env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  timeout=timeout).returncode == 0
        except subprocess.TimeoutExpired:
            return False

    def stop(self, process, how=signal.SIGTERM, seconds=5):
        """Stops a process the test started, and collects it."""
        if process.poll() is None:
            try:
                process.send_signal(how)
                process.wait(seconds)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self._processes = [(p, s) for p, s in self._processes if p is not process]

    def on_failure(self, report):
        """report() prints what a failure should show of a fixture: its log, its state."""
        self._reports.append(report)

    def at_end(self, teardown):
        """teardown() runs when the test ends, before the processes are stopped."""
        self._teardowns.append(teardown)

    def report(self):
        for report in self._reports:
            try:
                report()
            except Exception:  # a report must never hide the failure it explains
                traceback.print_exc()

    def close(self):
        for teardown in reversed(self._teardowns):
            try:
                teardown()
            except Exception:
                traceback.print_exc()
        for process, how in reversed(self._processes):
            if process.poll() is None:
                process.send_signal(how)
        for process, _ in reversed(self._processes):
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        shutil.rmtree(self.work, ignore_errors=True)


def print_log(path, prefix, last=None):
    """A fixture's log on stderr for a failure, each line marked with where it comes from."""
    try:
        with open(path, errors="replace") as f:
            lines = f.read().splitlines()
    except OSError:
        return
    for line in lines[-last:] if last else lines:
        print(f"{prefix}: {line}", file=sys.stderr)


def run(main, *args):
    """Runs a test's main(test, *args) and exits with its result."""
    test = Test()
    status = 0
    try:
        main(test, *args)
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr, flush=True)
        test.report()
        status = 1
    except BaseException:
        traceback.print_exc()
        test.report()
        status = 1
    finally:
        test.close()
    sys.exit(status)
