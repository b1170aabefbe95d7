#!/usr/bin/python3
"""Measures of the race's sounds, as a player would judge them, for the tests and by hand.

  sound_measures.py files <SE folder>
      the figures of each synthesised cue, one "name value" line each
  sound_measures.py race <recording.raw>
      a whole race recorded from the game (44.1 kHz s16le stereo): where the cues begin and
      end, its peak, its clipped samples, the loudness of its parts and the stop at the finish

With --check, the figures are compared with the limits below and the script fails on any
figure outside them.
"""

import sys
import wave

import numpy as np

RATE = 44100

# name: (lowest, highest) accepted; None leaves that side open.
FILE_LIMITS = {
    "hoofbeats.stride_autocorrelation": (None, 0.4),
    "hoofbeats.quiet_frames_percent": (None, 1.0),
    "hoofbeats.opening_dips_db": (-10.0, None),
    "hoofbeats.zero_samples_percent": (None, 0.1),
    "hoofbeats.mid_vs_low_db": (-4.0, None),
    "hoofbeats.second_half_vs_first_db": (1.0, None),
    "cheer.stripe_db": (None, 4.0),
    "cheer.swell_db": (4.0, None),
    "cheer.air_vs_mid_db": (-14.0, None),
    "cheer.reverb_seconds": (1.2, 2.2),
    # The doors' weight: their thump below 150 Hz stands well above the clang and the crack,
    # as it does from the stand; with a thump a quarter as strong the gate sounds of tin.
    "gate.low_vs_rest_db": (4.0, None),
    "gate.ring_ms": (None, 450.0),
    "gate.bell_band_after_300ms_db": (None, -40.0),
}

RACE_LIMITS = {
    "race.peak_dbfs": (-3.0, -1.0),
    "race.clipped_samples": (None, 0),
    "race.loudness_spread_db": (None, 6.0),
    "race.stop_fade_ms": (2.0, 25.0),
    "race.after_stop_dbfs": (None, -70.0),
}


def db(x):
    return 10.0 * np.log10(max(x, 1e-20))


def read_wav(path):
    with wave.open(path, "rb") as w:
        assert w.getsampwidth() == 2 and w.getframerate() == RATE
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
        return data.reshape(-1, w.getnchannels()).astype(np.float64) / 32768.0


def read_raw(path):
    # pw-record writes its standard output raw up to PipeWire 1.2; unless told --raw, 1.4.0
    # and 1.4.1 put a WAV header first and 1.4.2 and later a Sun AU one, whose words would
    # pass for samples, some near full scale.
    with open(path, "rb") as f:
        if f.read(4) in (b"RIFF", b".snd", b"dns."):
            raise SystemExit("race: %s starts with a file header, not raw samples" % path)
    data = np.fromfile(path, dtype="<i2")
    return data[: len(data) // 2 * 2].reshape(-1, 2).astype(np.float64) / 32768.0


def mono(x):
    return x.mean(axis=1)


def frames_rms(x, seconds):
    n = int(round(seconds * RATE))
    count = len(x) // n
    return np.sqrt((x[: count * n].reshape(count, n) ** 2).mean(axis=1))


def band_power(x, low, high):
    spectrum = np.abs(np.fft.rfft(x)) ** 2
    freqs = np.fft.rfftfreq(len(x), 1.0 / RATE)
    return spectrum[(freqs >= low) & (freqs < high)].sum()


def band_ratio_db(x, band, reference):
    return db(band_power(x, *band) / band_power(x, *reference))


def level_db(x):
    return db((x**2).mean())


def k_weighted(x):
    """The signal through the K-weighting of loudness meters, applied by its magnitude."""
    freqs = np.fft.rfftfreq(len(x), 1.0 / RATE)
    f = np.maximum(freqs, 1e-3)
    shelf = np.sqrt((1 + (f / 1681.97) ** 4 * 10 ** (4.0 / 10)) / (1 + (f / 1681.97) ** 4))
    highpass = (f / 38.14) ** 2 / np.sqrt(1 + (f / 38.14) ** 4)
    return np.fft.irfft(np.fft.rfft(x, axis=0) * (shelf * highpass)[:, None], n=len(x), axis=0)


def loudness(x):
    """Integrated loudness in LUFS, without gating: the parts measured are all sounding."""
    weighted = k_weighted(x)
    return -0.691 + db((weighted**2).mean(axis=0).sum())


def autocorrelation_peak(envelope, frame, low, high):
    """The envelope's strongest self-similarity between two lags, against its own level at
    lag 0, once its slow swells (a second and longer) are taken out."""
    width = int(1.0 / frame)
    trend = np.convolve(envelope, np.ones(width) / width, mode="same")
    e = (envelope - trend)[width:-width]
    full = np.correlate(e, e, mode="full")[len(e) - 1 :]
    full /= np.arange(len(e), 0, -1)
    lags = range(int(low / frame), int(high / frame) + 1)
    return max(full[lag] for lag in lags) / full[0]


def welch(x, size=8192):
    window = np.hanning(size)
    segments = [x[i : i + size] * window for i in range(0, len(x) - size, size // 2)]
    power = np.mean([np.abs(np.fft.rfft(s)) ** 2 for s in segments], axis=0)
    return np.fft.rfftfreq(size, 1.0 / RATE), power


def stripe_db(x):
    """How far the strongest formant-wide band of the long-term spectrum stands above its
    surroundings between 400 Hz and 3 kHz: formants that every voice shares show as
    stripes. The spectrum is first smoothed over 60 Hz, a formant's narrowest width, so the
    thin moving lines of single voices' harmonics do not count."""
    freqs, power = welch(x)
    step = freqs[1] - freqs[0]
    width = int(60 / step)
    level = 10 * np.log10(np.convolve(power, np.ones(width) / width, mode="same") + 1e-20)
    half = int(200 / step)
    excess = []
    for i in np.nonzero((freqs >= 400) & (freqs <= 3000))[0]:
        excess.append(level[i] - np.median(level[i - half : i + half + 1]))
    return max(excess)


def decay_seconds(x, start):
    """Reverberation time (to -60 dB) from the slope of the backward-integrated energy of
    the tail after `start` seconds, fitted between -5 and -25 dB."""
    tail = x[int(start * RATE) :] ** 2
    energy = np.cumsum(tail[::-1])[::-1]
    curve = 10 * np.log10(energy / energy[0] + 1e-30)
    t = np.arange(len(curve)) / RATE
    fit = (curve <= -5) & (curve >= -25)
    slope = np.polyfit(t[fit], curve[fit], 1)[0]
    return -60.0 / slope


def opening_dips_db(m):
    """How far the quietest tenth of the first one and a half seconds after the fade-in
    falls below their median, in 10 ms frames. The horses leave the gate together, but each
    at its own point of its stride: their footfalls fill each other's moments of suspension.
    Had they all left on the same footfall, the field would fall silent together between
    strides, one giant horse, until their paces drew them apart."""
    env = frames_rms(m[int(0.1 * RATE) : int(1.6 * RATE)], 0.01)
    return 20 * np.log10(np.percentile(env, 10) / np.median(env))


def hoofbeat_figures(x):
    m = mono(x)
    body = m[int(0.5 * RATE) : int(12.5 * RATE)]
    frame = 0.01
    env = frames_rms(body, frame)
    race = m[: int(6.9 * RATE)]
    ints = np.round(x[int(0.5 * RATE) : int(12.5 * RATE)] * 32768)
    return {
        "hoofbeats.stride_autocorrelation": autocorrelation_peak(env, frame, 0.3, 0.7),
        "hoofbeats.quiet_frames_percent": 100.0 * np.mean(env < env.max() * 10 ** (-40 / 20)),
        "hoofbeats.opening_dips_db": opening_dips_db(m),
        "hoofbeats.zero_samples_percent": 100.0 * np.mean(ints == 0),
        "hoofbeats.mid_vs_low_db": band_ratio_db(race, (300, 4000), (40, 300)),
        "hoofbeats.second_half_vs_first_db": level_db(m[int(4.5 * RATE) : int(6.9 * RATE)])
        - level_db(m[int(0.5 * RATE) : int(3.5 * RATE)]),
    }


def cheer_figures(x):
    m = mono(x)
    heard = m[: int(2.0 * RATE)]
    return {
        "cheer.stripe_db": stripe_db(m[int(0.5 * RATE) :]),
        "cheer.swell_db": level_db(m[int(1.25 * RATE) : int(1.5 * RATE)])
        - level_db(m[int(0.25 * RATE) : int(0.5 * RATE)]),
        "cheer.air_vs_mid_db": band_ratio_db(heard, (4000, 8000), (500, 1500)),
        # In the file's last second the voices have stopped and only the stadium rings.
        "cheer.reverb_seconds": decay_seconds(m, len(m) / RATE - 1.0),
    }


def gate_figures(x):
    m = mono(x)
    env = frames_rms(m, 0.01)
    loudest = int(np.argmax(env))
    below = np.nonzero(env >= env[loudest] * 10 ** (-40 / 20))[0]
    late = m[int(0.3 * RATE) :]
    return {
        "gate.low_vs_rest_db": band_ratio_db(m[: int(0.3 * RATE)], (20, 150), (150, 20000)),
        "gate.ring_ms": 10.0 * (below.max() - loudest),
        "gate.bell_band_after_300ms_db": db(band_power(late, 1300, 7000) / band_power(m, 20, 20000)),
    }


def file_figures(folder):
    figures = {}
    figures.update(hoofbeat_figures(read_wav(folder + "/asioto10.wav")))
    figures.update(cheer_figures(read_wav(folder + "/kansei.wav")))
    figures.update(gate_figures(read_wav(folder + "/gate2.wav")))
    return figures


def onsets(x):
    """Start and end (seconds) of each stretch of sound in a recording, split where it is
    silent for at least 0.3 s."""
    step = int(0.005 * RATE) / RATE
    env = frames_rms(mono(x), step)
    loud = env > 10 ** (-60 / 20)
    stretches = []
    start = None
    quiet = 0
    for i, on in enumerate(loud):
        if on:
            if start is None:
                start = i
            quiet = 0
            end = i
        elif start is not None:
            quiet += 1
            if quiet * step >= 0.3:
                stretches.append((start * step, (end + 1) * step))
                start = None
    if start is not None:
        stretches.append((start * step, (end + 1) * step))
    return stretches


def stop_fade_ms(x, stop):
    """How long the sound takes at the finish to fall from its level just before to 40 dB
    below it, in 1 ms frames."""
    at = int(stop * RATE)
    before = frames_rms(mono(x[at - int(0.2 * RATE) : at - int(0.05 * RATE)]), 0.15)[0]
    window = mono(x[at - int(0.05 * RATE) : at + int(0.01 * RATE)])
    env = frames_rms(window, 0.001)
    high = np.nonzero(env >= before * 10 ** (-6 / 20))[0]
    low = np.nonzero(env >= before * 10 ** (-40 / 20))[0]
    if len(high) == 0 or len(low) == 0:
        return 0.0
    return float(low.max() - high.max())


def race_figures(x):
    stretches = [s for s in onsets(x) if s[1] - s[0] > 1.0]
    if len(stretches) < 2:
        raise SystemExit("race: expected the fanfare and then the race, found %s" % stretches)
    fanfare, race = stretches[0], stretches[1]
    gate = race[0]
    stop = race[1]
    parts = {
        "fanfare": x[int((fanfare[0] + 0.5) * RATE) : int((fanfare[1] - 1.0) * RATE)],
        "race": x[int((gate + 0.3) * RATE) : int((gate + 4.0) * RATE)],
        "cheer": x[int((stop - 0.8) * RATE) : int((stop - 0.05) * RATE)],
    }
    levels = {name: loudness(part) for name, part in parts.items()}
    after = x[int((stop + 0.03) * RATE) : int((stop + 1.0) * RATE)]
    whole = x[int(gate * RATE) : int(stop * RATE)]
    figures = {
        "race.fanfare_start_s": fanfare[0],
        "race.gate_s": gate,
        "race.stop_s": stop,
        "race.peak_dbfs": 20 * np.log10(np.abs(x).max() + 1e-12),
        "race.race_peak_dbfs": 20 * np.log10(np.abs(whole).max() + 1e-12),
        "race.clipped_samples": int(np.sum(np.abs(x) >= 32767 / 32768.0)),
        "race.loudness_spread_db": max(levels.values()) - min(levels.values()),
        "race.stop_fade_ms": stop_fade_ms(x, stop),
        "race.after_stop_dbfs": level_db(mono(after)) if len(after) else -200.0,
    }
    for name, value in levels.items():
        figures["race.%s_lufs" % name] = value
    return figures


def report(figures, limits, check):
    failed = []
    for name, value in figures.items():
        low, high = limits.get(name, (None, None))
        bad = (low is not None and value < low) or (high is not None and value > high)
        mark = "  FAIL" if bad and check else ""
        print("%s %.3f%s" % (name, value, mark))
        if bad:
            failed.append(name)
    if check and failed:
        print("outside the limits: " + ", ".join(failed), file=sys.stderr)
        return 1
    return 0


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    if len(args) >= 2 and args[0] == "files":
        return report(file_figures(args[1]), FILE_LIMITS, check)
    if len(args) >= 2 and args[0] == "race":
        return report(race_figures(read_raw(args[1])), RACE_LIMITS, check)
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
