"""Sound servers of the test's own, each in a private runtime folder, as players hear the game
through on a machine with no sound card, with one sink named "game" that the game plays into.

    server = SoundServer.start(test, "pulseaudio")     # or "pipewire" (with its PulseAudio
                                                       # layer) or "pipewire-alone"
    server.sink_state()                                # running, idle or suspended
    server.cost(4)                                     # (switches a second, % of a core)
    server.clients(game.pid); server.stream_properties(game.pid, "pactl")

    server = SoundServer.start(test, "pulseaudio", recording=path)
    server.recording.started                           # when its first frame was output

Unrecorded, the sink suspends a second after its last stream, as a desktop's does. Recorded,
everything the server outputs goes into the file (44.1 kHz s16le stereo, raw) in real time,
silence included: PulseAudio's sink writes into a pipe clocked by the system clock (a null
sink's monitor would do in principle, but parec drops the stretches where nothing plays,
which loses the timing of the cues); PipeWire's sink is recorded from its monitor, which runs
on without a pause while it is recorded.

SDL_AUDIODRIVER is left unset for the game: it finds the server as it would on a desktop.
"""

import json
import os
import re
import shutil
import subprocess
import tempfile
import time

import numpy as np

from .core import fail, now, ok, print_log, wait_for

RATE = 44100
FRAME_BYTES = 4

PULSEAUDIO_NULL_SINK = """load-module module-null-sink sink_name=game rate=44100
set-default-sink game
load-module module-native-protocol-unix auth-anonymous=1
load-module module-suspend-on-idle timeout=1
"""

PULSEAUDIO_PIPE_SINK = """load-module module-pipe-sink sink_name=game file={pipe} format=s16le rate=44100 channels=2 use_system_clock_for_timing=yes
set-default-sink game
load-module module-native-protocol-unix auth-anonymous=1
"""

PIPEWIRE_SINK = """context.properties = { default.clock.rate = 44100 }
context.objects = [
    { factory = adapter
        args = {
            factory.name = support.null-audio-sink
            node.name = game
            node.description = "Game sink"
            media.class = Audio/Sink
            audio.position = [ FL FR ]
            audio.rate = 44100
            monitor.channel-volumes = true
            # Rests a second after its last stream, as PulseAudio's is told to.
            session.suspend-timeout-seconds = 1
        }
    }
]
"""


class Recording:
    """A file the server's output grows in real time."""

    def __init__(self, path):
        self.path = path
        self.started = None

    def seconds(self):
        try:
            return os.path.getsize(self.path) / (RATE * FRAME_BYTES)
        except OSError:
            return 0.0

    def note_start(self):
        """The recording's length tells how long the sink has been playing into it."""
        self.started = now() - self.seconds()

    def reaches(self, moment):
        """Whether the recording holds the moment (on the tests' clock)."""
        return self.started + self.seconds() >= moment

    def level(self, start, end):
        """RMS of the recording between two moments on the tests' clock, of full scale 1; None
        where it holds nothing of them."""
        return self.level_in(start - self.started, end - self.started)

    def level_in(self, first, last):
        """RMS between two places in the recording (seconds from its start, as seconds() gives
        them), of full scale 1; None where it holds nothing of them. What the recording held at
        a moment was all output before it, however the recorder kept up."""
        samples = np.fromfile(self.path, "<i2")
        first, last = (max(0, round(t * RATE) * 2) for t in (first, last))
        part = samples[first:last].astype(np.float64) / 32768
        return float(np.sqrt(np.mean(part * part))) if len(part) else None

    def first_sound(self, loud=0.005):
        """Seconds from the recording's start to its first 10 ms louder than silence; None if
        it has none."""
        samples = np.fromfile(self.path, "<i2").astype(np.float64) / 32768
        window = RATE // 100 * 2
        for at in range(0, len(samples) - window, window):
            part = samples[at:at + window]
            if np.sqrt(np.mean(part * part)) > loud:
                return at / 2 / RATE
        return None


class SoundServer:
    def __init__(self, test, kind, recording):
        self.test = test
        self.kind = kind
        self.recording = Recording(recording) if recording else None
        self.folder = tempfile.mkdtemp(prefix="sound.", dir=test.work)
        self.runtime = os.path.join(self.folder, "runtime")
        self.processes = []
        self.bus = None
        self.recorder = None
        self._saved_env = {k: test.env.get(k) for k in ("XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "PULSE_SERVER",
                                                       "PULSE_COOKIE", "SDL_AUDIODRIVER")}
        test.on_failure(self.report)
        test.at_end(self.stop)

    @classmethod
    def start(cls, test, kind, recording=None):
        if kind not in ("pulseaudio", "pipewire", "pipewire-alone"):
            fail(f"no such sound server: {kind}")
        server = cls(test, kind, recording)
        # The PulseAudio folder is made before anything can race for it: the pactl that waits
        # for the server makes it too, and pipewire-pulse gives up when the folder it found
        # missing exists by the time it makes it.
        os.makedirs(os.path.join(server.runtime, "pulse"), 0o700)
        os.chmod(server.runtime, 0o700)
        # Clients find the server through these; its own files stay in its folder.
        for name in ("PULSE_SERVER", "PULSE_COOKIE", "SDL_AUDIODRIVER"):
            test.env.pop(name, None)
        test.env["XDG_RUNTIME_DIR"] = server.runtime
        test.env["PULSE_RUNTIME_PATH"] = os.path.join(server.runtime, "pulse")
        server._launch()
        return server

    @property
    def tool(self):
        """How the server lists its clients and streams: PulseAudio's protocol where it speaks it."""
        return "pw-dump" if self.kind == "pipewire-alone" else "pactl"

    def _launch(self):
        if self.kind == "pulseaudio":
            self._launch_pulseaudio()
        else:
            self._launch_pipewire()
        if self.recording:
            self.recording.note_start()

    # PulseAudio.

    def _launch_pulseaudio(self):
        script = os.path.join(self.folder, "server.pa")
        if self.recording:
            pipe = os.path.join(self.folder, "output")
            if not os.path.exists(pipe):
                os.mkfifo(pipe)
            with open(script, "w") as f:
                f.write(PULSEAUDIO_PIPE_SINK.format(pipe=pipe))
            # The sink closes the pipe as the server ends, and the copy then finishes.
            self.recorder = self.test.start(["cat", pipe], stdout=open(self.recording.path, "wb"))
            self.test.env["SDL_AUDIODRIVER"] = "pulseaudio"
        else:
            with open(script, "w") as f:
                f.write(PULSEAUDIO_NULL_SINK)
        # -n skips the system's startup script, which would look for sound cards.
        self.processes = [self.test.start(
            ["pulseaudio", "-n", "-F", script, "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--realtime=no", "--high-priority=no", "--disallow-module-loading",
             f"--log-target=file:{self.folder}/server.log"],
            env={"HOME": self.folder, "PULSE_STATE_PATH": os.path.join(self.folder, "state")})]
        wait_for(10, "PulseAudio answering", self.answers)
        if self.recording:
            wait_for(5, "the sound server playing", lambda: self.recording.seconds() > 0)

    # PipeWire.

    def _launch_pipewire(self):
        config = os.path.join(self.folder, "config")
        os.makedirs(os.path.join(config, "pipewire", "pipewire.conf.d"), exist_ok=True)
        with open(os.path.join(config, "pipewire", "pipewire.conf.d", "game-sink.conf"), "w") as f:
            f.write(PIPEWIRE_SINK)
        bus = os.path.join(self.runtime, "bus")
        # WirePlumber wants a session bus; it gets one of its own, which is no part of the
        # server's cost.
        self.bus = self.test.start(["dbus-daemon", "--session", "--nofork", f"--address=unix:path={bus}"])
        self.processes = []
        wait_for(10, "the sound server's session bus", os.path.exists, bus)
        env = {"HOME": self.folder, "XDG_CONFIG_HOME": config, "XDG_STATE_HOME": os.path.join(self.folder, "state"),
               "PIPEWIRE_RUNTIME_DIR": self.runtime, "DBUS_SESSION_BUS_ADDRESS": f"unix:path={bus}"}
        log = os.path.relpath(self.folder, self.test.work)
        self.processes.append(self.test.start(["pipewire"], env=env, log=f"{log}/pipewire.log"))
        wait_for(10, "PipeWire's socket", os.path.exists, os.path.join(self.runtime, "pipewire-0"))
        self.processes.append(self.test.start(["wireplumber"], env=env, log=f"{log}/wireplumber.log"))
        if self.kind == "pipewire":
            self.processes.append(self.test.start(["pipewire-pulse"], env=env, log=f"{log}/pipewire-pulse.log"))
        wait_for(10, "the game sink in PipeWire", self.answers)
        if self.recording:
            self._record_pipewire()

    def _record_pipewire(self):
        # PipeWire 0.3 writes the recording to standard output raw and knows no --raw; 1.4 and
        # 1.6 put a file header before the samples unless told --raw.
        helptext = subprocess.run(["pw-record", "--help"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  env=self.test.env).stdout.decode(errors="replace")
        raw = ["--raw"] if "--raw" in helptext else []
        asked = now()
        log = os.path.relpath(self.folder, self.test.work)
        self.recorder = self.test.start(
            ["pw-record", *raw, "--target", "game", "-P", "{ stream.capture.sink = true }", "--rate", str(RATE),
             "--channels", "2", "--format", "s16", "-"],
            stdout=open(self.recording.path, "wb"), stderr=open(self.test.path(log, "recorder.log"), "ab"),
            preexec_fn=_keep_up)
        # The recorder records once WirePlumber has linked it to the sink; on a busy machine
        # that has once taken over 10 s.
        wait_for(30, "the recording of PipeWire's sink", lambda: self.recording.seconds() > 0)
        ok(f"PipeWire's sink recorded {now() - asked:.2f} s after the recorder started")

    def answers(self):
        for process in self.processes:
            if process.poll() is not None:
                self.report()
                fail(f"the sound server ({self.kind}) ended at start")
        if self.kind == "pipewire-alone":
            nodes = self.test.output(["pw-cli", "ls", "Node"], check=False) or ""
            return 'node.name = "game"' in nodes
        sinks = self.test.output(["pactl", "list", "short", "sinks"], check=False) or ""
        return any(line.split("\t")[1:2] == ["game"] for line in sinks.splitlines())

    def report(self):
        for log in sorted(os.listdir(self.folder)) if os.path.isdir(self.folder) else []:
            if log.endswith(".log"):
                print_log(os.path.join(self.folder, log), f"sound server {log[:-4]}", last=20)

    # What the server does.

    def pids(self):
        return [p.pid for p in self.processes if p.poll() is None]

    def sink_state(self):
        if self.kind == "pipewire-alone":
            # pw-cli names the node's state in its info.
            info = self.test.output(["pw-cli", "info", "game"], check=False) or ""
            match = re.search(r'state: "([a-z]+)"', info)
            return match.group(1) if match else None
        sinks = self.test.output(["pactl", "list", "short", "sinks"], check=False) or ""
        for line in sinks.splitlines():
            fields = line.split("\t")
            if len(fields) >= 5 and fields[1] == "game":
                return fields[4].lower()
        return None

    def sink_suspended(self):
        return self.sink_state() == "suspended"

    def wait_settled(self, seconds, what, within=None, must=True):
        """Waits until the sink has stayed suspended for `seconds` (for at most `within`, ten
        seconds more unless told): the server settles for a moment after suspending."""
        since = [None]

        def settled():
            if not self.sink_suspended():
                since[0] = None
                return False
            since[0] = since[0] or now()
            return now() - since[0] >= seconds
        return wait_for(10 + seconds if within is None else within, what, settled, must=must)

    def _counters(self):
        """Context switches (voluntary and not) and CPU nanoseconds of every thread of the
        server's processes, summed."""
        switches = ns = 0
        for pid in self.pids():
            for task in _listdir(f"/proc/{pid}/task"):
                try:
                    with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                        cpu = int(f.read().split()[0])
                    with open(f"/proc/{pid}/task/{task}/status") as f:
                        counts = sum(int(line.split()[1]) for line in f if "ctxt_switches:" in line)
                except (OSError, ValueError, IndexError):
                    continue
                switches += counts
                ns += cpu
        return switches, ns

    def cost(self, seconds):
        """(context switches a second, % of a core) of all the server's processes over `seconds`."""
        s0, ns0 = self._counters()
        t0 = now()
        time.sleep(seconds)
        s1, ns1 = self._counters()
        span = now() - t0
        return round((s1 - s0) / span, 1), round((ns1 - ns0) / span / 1e7, 2)

    def clients(self, pid, tool=None):
        """The ids of the server's clients that are the process: its connections to the server."""
        tool = tool or self.tool
        if tool == "pactl":
            # pactl writes each client as "Client #n" with its properties indented twice, in
            # PulseAudio 16 and 17 and through pipewire-pulse 0.3 to 1.6, which lists PipeWire's
            # native clients too.
            found, client = [], None
            for line in (self.test.output(["pactl", "list", "clients"], check=False) or "").splitlines():
                if line.startswith("Client #"):
                    client = line.split("#", 1)[1].strip()
                elif line.startswith("\t\tapplication.process.id = ") and line.split(" = ", 1)[1] == f'"{pid}"':
                    found.append(client)
            return found
        # A PipeWire client's process is in its properties, as the client says it and as the
        # server saw it on the socket, since PipeWire 0.3.
        return [o["id"] for o in self._graph() if o.get("type") == "PipeWire:Interface:Client"
                and str(pid) in {str(_props(o).get("application.process.id")), str(_props(o).get("pipewire.sec.pid"))}]

    def _graph(self):
        # pw-dump writes the graph as JSON, a node's properties under info.props, since PipeWire 0.3.
        dump = self.test.output(["pw-dump"], check=False)
        try:
            return json.loads(dump) if dump else []
        except json.JSONDecodeError:
            return []

    def stream_properties(self, pid, tool=None):
        """The properties of the process's playback stream as the server holds them, through the
        PulseAudio protocol (pactl, not on pipewire-alone) or from PipeWire's own graph (pw-dump,
        not on pulseaudio); empty while it has none."""
        tool = tool or self.tool
        if tool == "pactl":
            return self._pactl_stream(pid)
        objects = self._graph()
        # A native client names its process on its client object; pipewire-pulse copies it onto the node.
        clients = {o["id"]: _props(o) for o in objects if o.get("type") == "PipeWire:Interface:Client"}
        for o in objects:
            p = _props(o)
            owner = clients.get(p.get("client.id"), {})
            if (o.get("type") == "PipeWire:Interface:Node" and p.get("media.class") == "Stream/Output/Audio"
                    and str(p.get("application.process.id", owner.get("application.process.id"))) == str(pid)):
                return {k: str(v) for k, v in p.items()}
        return {}

    def _pactl_stream(self, pid):
        # pactl writes each sink input as "Sink Input #n", its client as "Client: n", and its
        # properties indented twice as key = "value", in PulseAudio 16 and 17 and through
        # pipewire-pulse 0.3 to 1.6 alike. A stream made through libpulse has the process on
        # the sink input itself; one made natively on PipeWire (SDL 3 prefers PipeWire), on its
        # client alone.
        clients = set(self.clients(pid, "pactl"))
        listing = self.test.output(["pactl", "list", "sink-inputs"], check=False) or ""
        for block in re.split(r"^Sink Input #", listing, flags=re.M)[1:]:
            props = dict(re.findall(r'^\t\t([a-z][a-z0-9_.-]*) = "(.*)"$', block, flags=re.M))
            client = re.search(r"^\tClient: (\S+)", block, flags=re.M)
            if props.get("application.process.id") == str(pid) or (client and client.group(1) in clients):
                return props
        return {}

    # The server's life.

    def _kill(self):
        for process in self.processes + ([self.bus] if self.bus else []):
            self.test.stop(process)
        self.processes = []
        self.bus = None

    def restart(self, recording=None):
        """Ends every process of the server and starts it again at once in its own folder, as a
        desktop's audio service restarts; a recorded server records from then on into
        `recording`, whose start its `recording.started` then tells."""
        self._stop_recorder()
        self._kill()
        # The sockets left behind would answer the waits at start before the new server listens.
        for name in ("bus", "pipewire-0", "pipewire-0.lock", "pipewire-0-manager", "pipewire-0-manager.lock",
                     "pulse/native"):
            try:
                os.unlink(os.path.join(self.runtime, name))
            except OSError:
                pass
        if recording:
            self.recording = Recording(recording)
        self._launch()

    def _stop_recorder(self):
        if not self.recorder:
            return
        if self.kind == "pulseaudio":
            # The pipe sink closes the pipe as the server ends: the copy finishes by itself.
            self._kill()
            try:
                self.recorder.wait(5)
            except subprocess.TimeoutExpired:
                pass
        self.test.stop(self.recorder)
        self.recorder = None

    def stop(self):
        """Stops the server; a recording is then complete. The clients' environment is as it
        was before the server started."""
        self._stop_recorder()
        self._kill()
        for name, value in self._saved_env.items():
            if value is None:
                self.test.env.pop(name, None)
            else:
                self.test.env[name] = value
        shutil.rmtree(self.folder, ignore_errors=True)


def _keep_up():
    """Runs the recorder ahead of ordinary work where the system lets it. pw-record takes each
    buffer of the sink's monitor and writes it out on its main thread, which PipeWire leaves at
    normal priority; on a busy machine that thread came too late for one buffer after another,
    and the recording fell further and further behind the sink, which put every moment looked
    up in it by the clock too late. Without the right to real time, a raised priority (as
    PipeWire gives its own main threads) keeps up with most of that."""
    try:
        os.sched_setscheduler(0, os.SCHED_FIFO, os.sched_param(10))
    except OSError:
        try:
            os.setpriority(os.PRIO_PROCESS, 0, -11)
        except OSError:
            pass


def _props(o):
    return (o.get("info") or {}).get("props") or {}


def _listdir(path):
    try:
        return os.listdir(path)
    except OSError:
        return []
