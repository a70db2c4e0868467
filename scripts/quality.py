"""Clip-quality figures of Brevalon, measured through the offline render tool (brevalon-render).

Run through `bash scripts/quality.sh`, which installs numpy and scipy, builds the tool and makes
the work folder. Generates the test signals (32-bit float WAV), renders them with every setting
that a table needs (at most two renders at a time, on a 2-core machine shared with others) and
prints:
  - aliasing: the strongest component below 20 kHz that is neither the fundamental, a harmonic
    below half the sample rate nor DC, relative to the fundamental, for clipped sines; beside it
    the same figure for a plain hard clip at the same drive (see MODEL_TAPS) and the difference;
  - peaks: sample peak and BS.1770 true peak (the render tool's report) of the output above the
    ceiling, for sines, noise, saw, square and the tool's two demos;
  - alignment: the mix-50 % response with the wet gain matched to the dry, and the low-protect
    response of each oversampling choice against the direct path, both at small signal levels;
  - exact true peak (with truePeak=On): the output's peak over the ceiling after a 16x
    band-limited reconstruction far longer than a meter's (see TP_UP), for material driven past
    the ceiling at 44.1 to 192 kHz, every choice and mode, beside the BS.1770 meter's reading;
  - Level Match: Delta with Level Match on the two demos, the drums with a loud burst or a single
    huge sample, and the drums after five seconds of silence; short-term loudness of output
    against input (BS.1770 K-weighting over 3 s, computed here) and the output's sample peaks.
Extra `--set ID=VALUE` arguments go to every render. When the plug-in has a "truePeak" parameter
and no --set names it, everything is measured a second time with truePeak=On.

Exit status: 0 with the figures printed, whatever they are; 1 when a render or the tool fails;
2 for a bad command line.
"""

import argparse
import concurrent.futures
import functools
import json
import os
import platform
import shutil
import subprocess
import sys
import time
import warnings

import numpy as np
from scipy.io import wavfile
from scipy.signal import fftconvolve, firwin, lfilter, resample_poly
from scipy.signal.windows import kaiser

OVERSAMPLING = ["Off", "2x", "4x", "8x"]
MODES = ["Soft", "Hard", "Punch"]
TRUE_PEAK_ID = "truePeak"

# Sines 0.7 of full scale (-3.1 dBFS), off the grid of either sample rate.
SINE_LEVEL = 0.7
SINE_FREQUENCIES = [4999.3, 9001.7, 12503.1]
ALIAS_RATES = [44100, 48000]
PEAK_RATES = [44100, 48000, 96000]
MIX_RATES = [44100, 48000, 96000, 192000]
LOW_PROTECT_RATES = [44100, 48000]

# The driven setting of the aliasing and peak tables; the rest stays at its default (mix 100,
# master 0, lowProtect 50, edge 0, shape 10).
CLIP_INPUT_DB = 9.0
CEILING_DB = -1.0
CLIP_SETTINGS = [f"input={CLIP_INPUT_DB:g}", f"ceiling={CEILING_DB:g}", "output=0", "mix=100", "master=0"]

# The plain model printed beside the aliasing table: a brick-wall hard clip at the ceiling of the
# same sine, driven by the input gain times the Hard curve's small-signal gain (measured by the
# mix-50 renders), up- and down-sampled through long Kaiser-windowed filters with nothing at the
# base rate. Harmonics that fold inside the oversampled band itself are what it keeps; no filter
# removes them, so no plain hard clip at that drive gets under it.
MODEL_TAPS = 511
MODEL_KAISER_BETA = 14.0

# Small-signal setting of the alignment figures: the curve's linear region, the band split neutral.
SMALL_SIGNAL_SETTINGS = ["mode=Hard", "input=0", "ceiling=0", "output=0", "master=0", "edge=0"]
SMALL_SIGNAL_DBFS = -30.0

SYNTH_SECONDS = 2.6  # 0.5 s to settle, 2 s analysed, a little to spare
FADE_SECONDS = 0.01  # raised-cosine ends, so no file starts or stops with a step
ALIAS_SKIP_SECONDS = 0.5
ALIAS_ANALYSIS_SECONDS = 2.0
# Kaiser beta 20: sidelobes at -155 dB, main lobe +-6.5 bins (+-3.2 Hz over 2 s).
ALIAS_KAISER_BETA = 20.0
ALIAS_ZERO_PAD = 4  # against scalloping: peak heights within a few hundredths of a dB
ALIAS_EXCLUDE_HZ = 20.0  # around the fundamental and each true harmonic
ALIAS_DC_HZ = 30.0
ALIAS_TOP_HZ = 20000.0

SWEEP_SECONDS = 3.0
SWEEP_PAD_SECONDS = 0.3  # silence before (pre-ringing of the linear-phase filters) and after
SWEEP_START_HZ = 10.0
SWEEP_TOP_FRACTION = 0.48  # of the sample rate: past 20 kHz even at 44.1 kHz
MIX_BAND_HZ = (1000.0, 20000.0)
LOW_PROTECT_BAND_HZ = (20.0, 500.0)

# Exact true peak. Every material is scaled so that the clip setting's input gain drives its
# sample peak (a sine's amplitude) TP_OVER_DB past the ceiling: -4 dBFS in the file, +5 dBFS at
# the curve. The demos keep their own level (peaks at -0.2 dBFS) and get TP_DEMO_INPUTS_DB.
TP_RATES = [44100, 48000, 96000, 192000]
TP_OVER_DB = 6.0
TP_SECONDS = 1.5
TP_DEMO_SECONDS = 2.0  # the stretch of each demo around its highest sample
TP_DEMO_INPUTS_DB = [9.0, 12.0]
TP_SQUARE_HZ = 997.0  # a plain sign wave, not band-limited: every edge a full-scale step
TP_CLICK_SECONDS = 0.05  # single-sample impulses of alternating sign, this far apart
TP_STEP_LEVELS = [0.0, 1.0, 0.0, -1.0, 1.0, -1.0, 0.0]  # DC held TP_STEP_SECONDS each, times the level
TP_STEP_SECONDS = 0.2
TP_BAND_HZ = (15000.0, 20000.0)
TP_LEAD_SECONDS = 0.02  # silence before the clicks and steps
# The reconstruction: zero-stuffed by 16 and filtered by a Kaiser-windowed sinc reaching 256
# base-rate samples either side (8193 taps), cut off at half the base rate: flat within 1e-5 dB
# up to 0.4925 of the rate, more than 120 dB down from 0.5075 on. The first and last few ms of
# each output are left out.
TP_UP = 16
TP_HALF_SPAN = 256
TP_KAISER_BETA = 12.0
TP_EDGE_SECONDS = 0.005

# Level Match, at the plug-in's defaults (input 0, ceiling -1, output -4, ...) with levelMatch=On;
# the built-in demos at their own rate and level.
LM_SHORT_TERM_SECONDS = 3.0
LM_STEP_SECONDS = 0.01  # short-term loudness every 10 ms
LM_LOOPS = 2  # the drums looped twice (12 s) for the events
LM_EVENT_SECONDS = 6.0
LM_BURST_DBFS = 20.0
LM_BURST_HZ = 1000.0
LM_BURST_SECONDS = 0.01  # ten whole cycles
LM_SAMPLE_DBFS = 60.0
LM_EVENT_WINDOW = (6.0, 9.0)  # short-term windows ending here
LM_PEAK_WINDOW = (6.0, 12.0)
LM_SILENCE_SECONDS = 5.0
LM_SILENCE_INPUT_DB = 9.0
LM_AFTER_START_SECONDS = 3.0  # a whole short-term window of music

PEER_TRUE_PEAK_BUNDLE = "/usr/lib/lv2/x42-dpl.lv2"  # x42-plugins, one of scripts/bench-peers.sh's peers


class ToolFailure(Exception):
    """The render tool failed or wrote something unreadable: no figure can be trusted."""


def db(value):
    return 20.0 * np.log10(max(float(value), 1e-30))


def faded(x, rate, seconds=FADE_SECONDS):
    n = int(round(seconds * rate))
    ramp = 0.5 - 0.5 * np.cos(np.pi * np.arange(n) / n)
    x = x.copy()
    x[:n] *= ramp
    x[-n:] *= ramp[::-1]
    return x


def additive(frequency, rate, seconds, amplitude_of):
    """A band-limited periodic wave: harmonics up to 20 kHz (and 0.45 of the rate), so that every
    rate gets the same material; normalised to the sines' sample peak."""
    t = np.arange(int(round(seconds * rate))) / rate
    x = np.zeros_like(t)
    top = min(ALIAS_TOP_HZ, 0.45 * rate)
    for k in range(1, int(top // frequency) + 1):
        a = amplitude_of(k)
        if a != 0.0:
            x += a * np.sin(2.0 * np.pi * k * frequency * t)
    return faded(SINE_LEVEL * x / np.max(np.abs(x)), rate)


def write_wav(path, rate, x):
    wavfile.write(path, rate, np.asarray(x, dtype=np.float32))


def read_wav(path):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", wavfile.WavFileWarning)  # JUCE's JUNK chunk
        rate, x = wavfile.read(path)
    x = np.asarray(x, dtype=np.float64)
    return rate, x.reshape(len(x), -1)


def rate_tag(rate):
    return f"{rate / 1000:g}k"


class Signals:
    """Every test signal, written once per run into `folder`; names carry the sample rate."""

    def __init__(self, folder, tool):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        self.clip = []  # (name, rate, material, path) for the aliasing and peak renders
        self.sweeps = {}  # rate -> path
        self.sweep_data = {}  # rate -> samples
        self.demos = {}  # demo -> (path, rate, samples), as the tool writes it
        self.exact = []  # (name, rate, material, path) for the exact true-peak renders
        self.exact_demos = []  # the same for the demo stretches, rendered at each TP_DEMO_INPUTS_DB
        self.level_match = {}  # what -> path, all at the demos' rate
        self._write_clip_material(tool)
        self._write_sweeps()
        self._write_exact_material()
        self._write_level_match()

    def _add(self, material, rate, x):
        name = f"{material}_{rate}"
        path = os.path.join(self.folder, name + ".wav")
        write_wav(path, rate, x)
        self.clip.append((name, rate, material, path))

    def _write_clip_material(self, tool):
        rng = np.random.default_rng(1770)
        demos = {}
        for demo in ("drums", "chords"):
            path = os.path.join(self.folder, f"demo-{demo}.wav")
            run_tool([tool, "--demo", demo, "--write-demo", path], "write the built-in demo " + demo)
            demos[demo] = read_wav(path)
            self.demos[demo] = (path,) + demos[demo]
        for rate in PEAK_RATES:
            t = np.arange(int(round(SYNTH_SECONDS * rate))) / rate
            for f in SINE_FREQUENCIES:
                self._add(f"sine{f:g}", rate, faded(SINE_LEVEL * np.sin(2.0 * np.pi * f * t), rate))
            self._add("noise", rate, faded(rng.uniform(-SINE_LEVEL, SINE_LEVEL, len(t)), rate))
            for f in (110.0, 1000.0):
                self._add(f"saw{f:g}", rate, additive(f, rate, SYNTH_SECONDS, lambda k: (-1.0) ** (k + 1) / k))
                self._add(f"square{f:g}", rate, additive(f, rate, SYNTH_SECONDS, lambda k: 1.0 / k if k % 2 else 0.0))
            for demo, (demo_rate, x) in demos.items():
                if rate != demo_rate:
                    g = np.gcd(rate, demo_rate)
                    x = resample_poly(x, rate // g, demo_rate // g, axis=0)
                # The demos start on a hit. A file cut at the latency would lose the pre-ringing of
                # the linear-phase filters in front of it, and a meter would read the bare step
                # from silence as an inter-sample peak; 10 ms of silence in front keeps it.
                lead = np.zeros((int(round(0.01 * rate)),) + x.shape[1:], dtype=x.dtype)
                self._add(f"demo-{demo}", rate, np.concatenate([lead, x]))

    def _write_sweeps(self):
        amplitude = 10.0 ** (SMALL_SIGNAL_DBFS / 20.0)
        for rate in MIX_RATES:
            n = int(round(SWEEP_SECONDS * rate))
            t = np.arange(n) / rate
            f1, f2 = SWEEP_START_HZ, SWEEP_TOP_FRACTION * rate
            k = np.log(f2 / f1)
            sweep = amplitude * np.sin(2.0 * np.pi * f1 * SWEEP_SECONDS / k * (np.exp(t * k / SWEEP_SECONDS) - 1.0))
            n_in, n_out = int(round(0.05 * rate)), int(round(0.005 * rate))
            sweep[:n_in] *= 0.5 - 0.5 * np.cos(np.pi * np.arange(n_in) / n_in)
            sweep[-n_out:] *= 0.5 + 0.5 * np.cos(np.pi * np.arange(n_out) / n_out)
            pad = np.zeros(int(round(SWEEP_PAD_SECONDS * rate)))
            x = np.concatenate([pad, sweep, pad]).astype(np.float32)
            path = os.path.join(self.folder, f"sweep_{rate}.wav")
            write_wav(path, rate, x)
            self.sweeps[rate] = path
            self.sweep_data[rate] = x.astype(np.float64)

    def _write(self, name, rate, x):
        path = os.path.join(self.folder, name + ".wav")
        write_wav(path, rate, x)
        return path

    def _write_exact_material(self):
        rng = np.random.default_rng(4096)
        level = 10.0 ** ((CEILING_DB + TP_OVER_DB - CLIP_INPUT_DB) / 20.0)
        for rate in TP_RATES:
            n = int(round(TP_SECONDS * rate))
            t = np.arange(n) / rate
            lead = int(round(TP_LEAD_SECONDS * rate))
            material = {}
            material["noise"] = faded(rng.uniform(-1.0, 1.0, n), rate)
            # Brick-wall band of Gaussian noise, cut in the spectrum of the whole stretch.
            spectrum = np.fft.rfft(rng.standard_normal(n))
            spectrum[~band(np.fft.rfftfreq(n, 1.0 / rate), *TP_BAND_HZ)] = 0.0
            material["noise15-20k"] = faded(np.fft.irfft(spectrum, n), rate)
            material[f"square{TP_SQUARE_HZ:g}"] = faded(np.where(np.sin(2.0 * np.pi * TP_SQUARE_HZ * t) >= 0.0, 1.0, -1.0), rate)
            clicks = np.zeros(n)
            every = int(round(TP_CLICK_SECONDS * rate))
            clicks[lead:n - lead:every] = 1.0
            clicks[lead + every:n - lead:2 * every] = -1.0
            material["clicks"] = clicks
            hold = int(round(TP_STEP_SECONDS * rate))
            material["dc-steps"] = np.concatenate([np.zeros(lead)] + [np.full(hold, v) for v in TP_STEP_LEVELS] + [np.zeros(lead)])
            # Amplitude, not sample peak: samples this near half the rate seldom land on a crest.
            for name, f in (("sine0.45fs", 0.45 * rate), ("sine20k", 20000.0)):
                if f < rate / 2.0:
                    material[name] = faded(np.sin(2.0 * np.pi * f * t), rate)
            for name, x in material.items():
                if not name.startswith("sine"):
                    x = x / np.max(np.abs(x))
                self.exact.append((f"tp-{name}_{rate}", rate, name, self._write(f"tp-{name}_{rate}", rate, level * x)))
            for demo, (_, demo_rate, x) in self.demos.items():
                # The stretch around the demo's highest sample, faded at both ends and with 10 ms
                # of silence in front, as in the peaks table.
                length = int(round(TP_DEMO_SECONDS * demo_rate))
                top = int(np.argmax(np.max(np.abs(x), axis=1)))
                start = min(max(0, top - length // 2), max(0, len(x) - length))
                stretch = np.stack([faded(x[start:start + length, ch], demo_rate) for ch in range(x.shape[1])], axis=1)
                if rate != demo_rate:
                    g = np.gcd(rate, demo_rate)
                    stretch = resample_poly(stretch, rate // g, demo_rate // g, axis=0)
                stretch = np.concatenate([np.zeros((int(round(0.01 * rate)), stretch.shape[1])), stretch])
                self.exact_demos.append((f"tp-demo-{demo}_{rate}", rate, f"demo-{demo}",
                                         self._write(f"tp-demo-{demo}_{rate}", rate, stretch)))

    def _write_level_match(self):
        for demo, (path, _, _) in self.demos.items():
            self.level_match[demo] = path
        _, rate, drums = self.demos["drums"]
        loop = np.concatenate([drums] * LM_LOOPS)
        self.level_match["loop"] = self._write("lm-drums-loop", rate, loop)
        at = int(round(LM_EVENT_SECONDS * rate))
        burst = loop.copy()
        n = int(round(LM_BURST_SECONDS * rate))
        burst[at:at + n] += (10.0 ** (LM_BURST_DBFS / 20.0) * np.sin(2.0 * np.pi * LM_BURST_HZ * np.arange(n) / rate))[:, None]
        self.level_match["burst"] = self._write("lm-drums-burst", rate, burst)
        single = loop.copy()
        single[at] = 10.0 ** (LM_SAMPLE_DBFS / 20.0)
        self.level_match["sample"] = self._write("lm-drums-sample", rate, single)
        silence = np.zeros((int(round(LM_SILENCE_SECONDS * rate)), drums.shape[1]))
        self.level_match["silence"] = self._write("lm-silence-drums", rate, np.concatenate([silence, drums]))


def run_tool(command, what):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        message = (result.stderr.strip() or result.stdout.strip() or "no message").splitlines()
        raise ToolFailure(f"{what}: brevalon-render exit status {result.returncode}: " + " | ".join(message[:3]))
    return result.stdout


def render(tool, inputs, out_folder, settings, what):
    """One tool run for several inputs with one setting; returns {input path: report}."""
    os.makedirs(out_folder, exist_ok=True)
    command = [tool, "--no-progress", "--json", "-o", out_folder + "/"]
    for s in settings:
        command += ["--set", s]
    stdout = run_tool(command + list(inputs), what)
    try:
        document = json.loads(stdout)
        # One input prints its report alone, several a list of them.
        reports = document["renders"] if "renders" in document else [dict(document, error=None)]
    except (ValueError, KeyError, TypeError) as error:
        raise ToolFailure(f"{what}: unreadable JSON report ({error})") from error
    by_input = {r["input"]: r for r in reports}
    for path in inputs:
        r = by_input.get(os.path.abspath(path))
        if r is None or r.get("error"):
            raise ToolFailure(f"{what}: {path}: {r.get('error') if r else 'no report'}")
    return {path: by_input[os.path.abspath(path)] for path in inputs}


def worst_alias(y, rate, f0):
    """Strongest component in 30 Hz ... 20 kHz away from f0 and its harmonics below rate/2, in dB
    relative to the fundamental, and its frequency. Aliased harmonics are what it is after."""
    start = int(round(ALIAS_SKIP_SECONDS * rate))
    n = int(round(ALIAS_ANALYSIS_SECONDS * rate))
    seg = y[start:start + n]
    if len(seg) < n:
        raise ToolFailure(f"output too short for the aliasing analysis ({len(y)} samples)")
    spectrum = np.abs(np.fft.rfft(seg * kaiser(n, ALIAS_KAISER_BETA), ALIAS_ZERO_PAD * n))
    freqs = np.fft.rfftfreq(ALIAS_ZERO_PAD * n, 1.0 / rate)
    near_f0 = np.abs(freqs - f0) < ALIAS_EXCLUDE_HZ
    fundamental = spectrum[near_f0].max()
    keep = (freqs >= ALIAS_DC_HZ) & (freqs < ALIAS_TOP_HZ)
    k = 1
    while k * f0 < rate / 2.0:
        keep &= np.abs(freqs - k * f0) >= ALIAS_EXCLUDE_HZ
        k += 1
    i = np.argmax(np.where(keep, spectrum, 0.0))
    return db(spectrum[i] / fundamental), float(freqs[i])


def plain_clip_model(f0, rate, factor, drive_db):
    """Worst aliasing of the plain model (see MODEL_TAPS) for one sine, rate and factor, in dB."""
    # Pass band to 20 kHz, stop band from half the rate: the cut-off halfway between.
    cutoff = (ALIAS_TOP_HZ + rate / 2.0) / 2.0 / (factor * rate / 2.0)
    h = firwin(MODEL_TAPS, cutoff, window=("kaiser", MODEL_KAISER_BETA))
    delay = (MODEL_TAPS - 1) // 2
    t = np.arange(int(round(SYNTH_SECONDS * rate))) / rate
    x = SINE_LEVEL * 10.0 ** (drive_db / 20.0) * np.sin(2.0 * np.pi * f0 * t)
    stuffed = np.zeros(len(x) * factor)
    stuffed[::factor] = x * factor
    up = fftconvolve(stuffed, h)[delay:delay + len(stuffed)]
    clipped = np.clip(up, -10.0 ** (CEILING_DB / 20.0), 10.0 ** (CEILING_DB / 20.0))
    down = fftconvolve(clipped, h)[delay:delay + len(clipped)][::factor]
    return worst_alias(down, rate, f0)[0]


def plain_clip_models(curve_gain_db):
    """The plain model for every sine, rate and oversampling factor."""
    rows = []
    for f in SINE_FREQUENCIES:
        for rate in ALIAS_RATES:
            for os_ in OVERSAMPLING[1:]:
                worst = plain_clip_model(f, rate, int(os_.rstrip("x")), CLIP_INPUT_DB + curve_gain_db)
                rows.append({"frequencyHz": f, "sampleRate": rate, "oversampling": os_, "worstDb": round(worst, 2)})
    return rows


def response(x, y):
    """Transfer function of a linear, latency-compensated render: FFT(out) / FFT(in) over the
    output's length (the tail included), so nothing wraps around."""
    n = len(y)
    x = np.pad(x, (0, max(0, n - len(x))))[:n]
    X, Y = np.fft.rfft(x), np.fft.rfft(y)
    return Y / np.where(np.abs(X) > 0, X, 1.0)


def band(freqs, lo, hi):
    return (freqs >= lo) & (freqs <= hi)


def gain_at(h, freqs, f, width=50.0):
    return db(np.median(np.abs(h[band(freqs, f - width, f + width)])))


@functools.lru_cache(maxsize=None)
def reconstruction_filter():
    """The interpolation filter of TP_UP, made once: unity gain at DC after zero-stuffing."""
    return TP_UP * firwin(2 * TP_HALF_SPAN * TP_UP + 1, 1.0 / TP_UP, window=("kaiser", TP_KAISER_BETA))


def exact_true_peak(y, rate):
    """Highest magnitude of the band-limited reconstruction of y (samples x channels), linear,
    leaving out TP_EDGE_SECONDS at either end."""
    # One phase of the filter per position between two samples: the zero-stuffed convolution
    # without the zeros. The filter's centre sits TP_HALF_SPAN samples into every phase's output.
    h = reconstruction_filter()
    edge = int(round(TP_EDGE_SECONDS * rate))
    peak = 0.0
    for ch in range(y.shape[1]):
        for phase in range(TP_UP):
            up = fftconvolve(y[:, ch], h[phase::TP_UP])[TP_HALF_SPAN + edge:TP_HALF_SPAN + len(y) - edge]
            peak = max(peak, float(np.max(np.abs(up))))
    return peak


def k_weighting(rate):
    """BS.1770's two K-weighting stages as (b, a) pairs for this rate: the head's high shelf and
    the RLB high-pass, by the bilinear transform of the analogue prototypes behind the
    standard's 48 kHz coefficients (which they reproduce to about 1e-8)."""
    f0, gain_db, q = 1681.974450955533, 3.999843853973347, 0.7071752369554196
    k = np.tan(np.pi * f0 / rate)
    vh = 10.0 ** (gain_db / 20.0)
    vb = vh ** 0.4996667741545416
    a0 = 1.0 + k / q + k * k
    shelf = ([(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0],
             [1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0])
    f0, q = 38.13547087602444, 0.5003270373238773
    k = np.tan(np.pi * f0 / rate)
    a0 = 1.0 + k / q + k * k
    high_pass = ([1.0, -2.0, 1.0], [1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0])
    return shelf, high_pass


def short_term(x, rate):
    """Short-term loudness (LUFS, 3 s windows, every channel weighted 1) of x (samples x
    channels) every LM_STEP_SECONDS: (window end times in s, loudness). Windows reaching before
    the start are left out; a silent window reads -inf."""
    energy = np.zeros(len(x))
    for ch in range(x.shape[1]):
        z = x[:, ch]
        for b, a in k_weighting(rate):
            z = lfilter(b, a, z)
        energy += z * z
    summed = np.concatenate([[0.0], np.cumsum(energy)])
    window = int(round(LM_SHORT_TERM_SECONDS * rate))
    ends = np.arange(window, len(x) + 1, int(round(LM_STEP_SECONDS * rate)))
    mean = (summed[ends] - summed[ends - window]) / window
    with np.errstate(divide="ignore"):
        return ends / rate, -0.691 + 10.0 * np.log10(np.maximum(mean, 0.0))


def finite(value, decimals=2):
    """A figure for the report: rounded, or None for the -inf of silence (and NaN)."""
    return round(float(value), decimals) if np.isfinite(value) else None


def loudness_at(times, lufs, t):
    return float(lufs[np.argmin(np.abs(times - t))])


class Measurement:
    """All figures of one configuration (the extra --set arguments of every render)."""

    def __init__(self, tool, signals, work, extra, jobs, exact_true_peak=False):
        self.tool, self.signals, self.work, self.extra, self.jobs = tool, signals, work, extra, jobs
        self.aliasing = []
        self.peaks = []
        self.mix = []
        self.low_protect = []
        self.exact_true_peak = [] if exact_true_peak else None
        self.level_match = {"demos": [], "events": [], "afterSilence": None}
        # Small-signal responses per oversampling choice: rate -> (frequencies, response).
        self._dry, self._wet, self._lp = {}, {}, {}

    def run(self):
        pool = concurrent.futures.ThreadPoolExecutor(max_workers=self.jobs)
        try:
            tasks = [pool.submit(self._clip, mode, os_) for mode in MODES for os_ in OVERSAMPLING]
            tasks += [pool.submit(self._small_signal, os_) for os_ in OVERSAMPLING]
            if self.exact_true_peak is not None:
                tasks += [pool.submit(self._exact, mode, os_) for mode in MODES for os_ in OVERSAMPLING]
            tasks += [pool.submit(self._level_match, which) for which in ("levelMatch", "delta", "silence")]
            for task in tasks:
                task.result()
            # The matched mix-50 renders need each wet gain measured above.
            tasks = [pool.submit(self._mix50, os_, rate) for os_ in OVERSAMPLING for rate in MIX_RATES]
            for task in tasks:
                task.result()
        finally:
            # After a failure, the renders not yet started are dropped; the running ones finish.
            pool.shutdown(wait=True, cancel_futures=True)
        return self

    def _folder(self, name):
        return os.path.join(self.work, name)

    def _clip(self, mode, os_):
        folder = self._folder(f"clip-{mode}-{os_}")
        settings = CLIP_SETTINGS + [f"mode={mode}", f"oversampling={os_}"] + self.extra
        inputs = [path for _, _, _, path in self.signals.clip]
        reports = render(self.tool, inputs, folder, settings, f"clip render {mode} {os_}")
        for name, rate, material, path in self.signals.clip:
            levels = reports[path]["outputLevels"]
            sp, tp = levels["samplePeakDbfs"], levels["truePeakDbtp"]
            self.peaks.append({"material": material, "sampleRate": rate, "oversampling": os_, "mode": mode,
                               "samplePeakOverCeilingDb": None if sp is None else round(sp - CEILING_DB, 3),
                               "truePeakOverCeilingDb": None if tp is None else round(tp - CEILING_DB, 3)})
            if material.startswith("sine") and rate in ALIAS_RATES:
                f0 = float(material[4:])
                _, y = read_wav(reports[path]["output"])
                worst, at = max(worst_alias(y[:, ch], rate, f0) for ch in range(y.shape[1]))
                self.aliasing.append({"frequencyHz": f0, "sampleRate": rate, "oversampling": os_, "mode": mode,
                                      "worstDb": round(worst, 2), "atHz": round(at, 1)})
        shutil.rmtree(folder)

    def _exact(self, mode, os_):
        """Exact true peak of every material for one mode and choice: one render at the clip
        setting's input gain, one more per other input gain of the demos."""
        base = [c for c in CLIP_SETTINGS if not c.startswith("input=")] + [f"mode={mode}", f"oversampling={os_}"]
        batches = {CLIP_INPUT_DB: list(self.signals.exact)}
        for gain in TP_DEMO_INPUTS_DB:
            batches.setdefault(gain, []).extend(self.signals.exact_demos)
        for gain, signals in batches.items():
            folder = self._folder(f"exact-{mode}-{os_}-{gain:g}")
            reports = render(self.tool, [path for *_, path in signals], folder, base + [f"input={gain:g}"] + self.extra,
                             f"exact true-peak render {mode} {os_} input {gain:+g} dB")
            for name, rate, material, path in signals:
                levels = reports[path]["outputLevels"]
                sp, tp = levels["samplePeakDbfs"], levels["truePeakDbtp"]
                _, y = read_wav(reports[path]["output"])
                self.exact_true_peak.append({
                    "material": material + (f" {gain:+g}" if material.startswith("demo-") else ""), "sampleRate": rate,
                    "oversampling": os_, "mode": mode, "inputDb": gain,
                    "exactOverCeilingDb": round(db(exact_true_peak(y, rate)) - CEILING_DB, 3),
                    "bs1770OverCeilingDb": None if tp is None else round(tp - CEILING_DB, 3),
                    "samplePeakOverCeilingDb": None if sp is None else round(sp - CEILING_DB, 3)})
            shutil.rmtree(folder)

    def _level_match(self, which):
        """One of the Level Match renders: "levelMatch" (the demos, the looped drums and their
        events), "delta" (the demos with Delta on as well) or "silence" (silence, then the drums)."""
        lm = self.signals.level_match
        keys, settings = {"levelMatch": (["drums", "chords", "loop", "burst", "sample"], ["levelMatch=On"]),
                          "delta": (["drums", "chords"], ["levelMatch=On", "delta=On"]),
                          "silence": (["silence"], [f"input={LM_SILENCE_INPUT_DB:g}", "levelMatch=On"])}[which]
        folder = self._folder(f"levelmatch-{which}")
        reports = render(self.tool, [lm[k] for k in keys], folder, settings + self.extra, f"level-match render {which}")
        curves = {}
        for k in keys:
            report = reports[lm[k]]
            rate, x = read_wav(lm[k])
            _, y = read_wav(report["output"])
            y = y[:len(x)]  # latency compensated: sample for sample against the input; no tail
            curves[k] = (rate, x, y, short_term(x, rate), short_term(y, rate))
            if k in ("drums", "chords"):
                if which == "levelMatch":
                    self.level_match["demos"].append(dict(self._levels(report["inputLevels"], curves[k][3]), demo=k, render="input"))
                self.level_match["demos"].append(dict(self._levels(report["outputLevels"], curves[k][4]), demo=k,
                                                      render="levelMatch" if which == "levelMatch" else "delta+levelMatch"))
        if which == "levelMatch":
            _, _, _, (times, music), (_, plain) = curves["loop"]
            inside = (times >= LM_EVENT_WINDOW[0] - 1e-9) & (times <= LM_EVENT_WINDOW[1] + 1e-9)
            burst = f"{LM_BURST_SECONDS * 1000:g} ms {LM_BURST_HZ / 1000:g} kHz sine at {LM_BURST_DBFS:+g} dBFS"
            for k, event in (("loop", "none"), ("burst", burst), ("sample", f"one sample at {LM_SAMPLE_DBFS:+g} dBFS")):
                rate, _, y, _, (_, out) = curves[k]
                span = y[int(round(LM_PEAK_WINDOW[0] * rate)):int(round(LM_PEAK_WINDOW[1] * rate))]
                row = {"event": event, "samplePeakDbfs": round(db(np.max(np.abs(span))), 2)}
                for field, reference in (("versusInputMusic", music), ("versusNoEvent", plain if k != "loop" else None)):
                    if reference is None:
                        row[field] = None
                        continue
                    deviation = out[inside] - reference[inside]
                    i = int(np.argmax(np.abs(np.nan_to_num(deviation, nan=np.inf, posinf=np.inf, neginf=np.inf))))
                    row[field] = {"db": finite(deviation[i]), "atSeconds": round(float(times[inside][i]), 2)}
                self.level_match["events"].append(row)
        if which == "silence":
            rate, x, _, (times, before), (_, after) = curves["silence"]
            at = LM_SILENCE_SECONDS + LM_AFTER_START_SECONDS
            later = times >= at - 1e-9
            deviation = after[later] - before[later]
            i = int(np.argmax(np.abs(np.nan_to_num(deviation, nan=np.inf, posinf=np.inf, neginf=np.inf))))
            self.level_match["afterSilence"] = {
                "atSeconds": at, "inputLufs": finite(loudness_at(times, before, at)), "outputLufs": finite(loudness_at(times, after, at)),
                "differenceDb": finite(loudness_at(times, after, at) - loudness_at(times, before, at)),
                "largestLaterDifferenceDb": finite(deviation[i]), "largestLaterAtSeconds": round(float(times[later][i]), 2),
                "endSeconds": round(len(x) / rate, 2)}
        shutil.rmtree(folder)

    @staticmethod
    def _levels(levels, loudness):
        _, lufs = loudness
        return {"samplePeakDbfs": levels["samplePeakDbfs"], "integratedLufs": levels["integratedLufs"],
                "shortTermMaxLufs": finite(np.max(lufs)) if len(lufs) else None}

    def _responses(self, folder, settings, rates, what):
        inputs = [self.signals.sweeps[r] for r in rates]
        reports = render(self.tool, inputs, folder, settings, what)
        result = {}
        for rate in rates:
            _, y = read_wav(reports[self.signals.sweeps[rate]]["output"])
            h = response(self.signals.sweep_data[rate], y[:, 0])
            result[rate] = (np.fft.rfftfreq(len(y), 1.0 / rate), h)
        shutil.rmtree(folder)
        return result

    def _small_signal(self, os_):
        base = SMALL_SIGNAL_SETTINGS + [f"oversampling={os_}"]
        self._dry[os_] = self._responses(self._folder(f"dry-{os_}"), base + ["lowProtect=0", "mix=0"] + self.extra,
                                         MIX_RATES, f"dry render {os_}")
        self._wet[os_] = self._responses(self._folder(f"wet-{os_}"), base + ["lowProtect=0", "mix=100"] + self.extra,
                                         MIX_RATES, f"wet render {os_}")
        self._lp[os_] = self._responses(self._folder(f"lowprotect-{os_}"), base + ["lowProtect=100", "mix=100"] + self.extra,
                                        LOW_PROTECT_RATES, f"low-protect render {os_}")

    def _mix50(self, os_, rate):
        freqs, dry = self._dry[os_][rate]
        _, wet = self._wet[os_][rate]
        dry_db, wet_db = gain_at(dry, freqs, 1000.0), gain_at(wet, freqs, 1000.0)
        output = float(np.clip(round(dry_db - wet_db, 2), -24.0, 24.0))
        settings = SMALL_SIGNAL_SETTINGS + [f"oversampling={os_}", "lowProtect=0", "mix=50", f"output={output:.2f}"] + self.extra
        freqs, h = self._responses(self._folder(f"mix50-{os_}-{rate}"), settings, [rate], f"mix-50 render {os_} {rate}")[rate]
        in_band = band(freqs, *MIX_BAND_HZ)
        deviation = 20.0 * np.log10(np.maximum(np.abs(h[in_band]), 1e-30)) - dry_db
        i = np.argmax(np.abs(deviation))
        self.mix.append({"sampleRate": rate, "oversampling": os_, "wetGainAt1kHzDb": round(wet_db - dry_db, 3),
                         "outputDb": output, "maxDeviationDb": round(float(deviation[i]), 3),
                         "atHz": round(float(freqs[in_band][i]), 1)})

    def finish_low_protect(self):
        for rate in LOW_PROTECT_RATES:
            freqs, off = self._lp["Off"][rate]
            in_band = band(freqs, *LOW_PROTECT_BAND_HZ)
            off_db = 20.0 * np.log10(np.maximum(np.abs(off[in_band]), 1e-30))
            for os_ in OVERSAMPLING[1:]:
                f2, h = self._lp[os_][rate]
                if len(f2) != len(freqs):  # a different tail length: compare on the same grid
                    h = np.interp(freqs, f2, np.abs(h))
                difference = 20.0 * np.log10(np.maximum(np.abs(h[in_band]), 1e-30)) - off_db
                i = np.argmax(np.abs(difference))
                self.low_protect.append({"sampleRate": rate, "oversampling": os_, "maxDifferenceDb": round(float(difference[i]), 3),
                                         "atHz": round(float(freqs[in_band][i]), 1)})
        return self

    def as_dict(self, name):
        order = {o: i for i, o in enumerate(OVERSAMPLING)}
        key = lambda r: (r.get("material", ""), r["sampleRate"], order[r["oversampling"]], r.get("mode", ""))
        return {"name": name, "sets": self.extra, "aliasing": sorted(self.aliasing, key=lambda r: (r["frequencyHz"],) + key(r)),
                "peaks": sorted(self.peaks, key=key), "mix50Flatness": sorted(self.mix, key=key),
                "lowProtectVersusOff": sorted(self.low_protect, key=key),
                "exactTruePeak": None if self.exact_true_peak is None else sorted(self.exact_true_peak, key=key),
                "levelMatch": dict(self.level_match, demos=sorted(self.level_match["demos"], key=lambda r: (
                    r["demo"], ["input", "levelMatch", "delta+levelMatch"].index(r["render"]))))}


# ---------------------------------------------------------------------------------------------
# Tables


def signed(value, decimals):
    """Rounded, without the "-0.00" that a tiny negative number would print."""
    return f"{round(value, decimals) + 0.0:+.{decimals}f}"


def cell(value, width=7, decimals=1):
    return (signed(value, decimals) if value is not None else "-").rjust(width)


def worst_of(rows, field):
    values = [r for r in rows if r[field] is not None]
    return max(values, key=lambda r: r[field]) if values else None


def print_aliasing(rows):
    print("Aliasing: strongest non-harmonic component below 20 kHz relative to the fundamental, dB")
    print(f"(sine {SINE_LEVEL} FS = {db(SINE_LEVEL):.1f} dBFS, input {CLIP_INPUT_DB:+g} dB, ceiling {CEILING_DB:g} dB, output 0 dB, "
          "other parameters default; worst of Soft/Hard/Punch)")
    print(f"{'sine Hz':>9} {'rate':>6} " + "".join(o.rjust(7) for o in OVERSAMPLING) + "   worst mode per column")
    for f in SINE_FREQUENCIES:
        for rate in ALIAS_RATES:
            worst = [worst_of([r for r in rows if r["frequencyHz"] == f and r["sampleRate"] == rate and r["oversampling"] == o], "worstDb")
                     for o in OVERSAMPLING]
            print(f"{f:>9g} {rate_tag(rate):>6} " + "".join(cell(w["worstDb"] if w else None) for w in worst)
                  + "   " + " ".join(f"{w['mode']}@{w['atHz'] / 1000:.2f}k" if w else "-" for w in worst))
    print()


def print_plain_model(rows, model, curve_gain_db):
    print(f"Plain model: a brick-wall hard clip at the ceiling of the same sine, driven by input {CLIP_INPUT_DB:+g} dB and the")
    print(f"Hard curve's small-signal gain ({curve_gain_db:+.2f} dB, measured below), through {MODEL_TAPS}-tap Kaiser filters with")
    print("nothing at the base rate: what folds inside the oversampled band. Then the table above minus the model, dB")
    choices = OVERSAMPLING[1:]
    print(f"{'sine Hz':>9} {'rate':>6} " + "".join(o.rjust(7) for o in choices) + "   " + "".join(o.rjust(7) for o in choices))
    for f in SINE_FREQUENCIES:
        for rate in ALIAS_RATES:
            ideal, difference = [], []
            for o in choices:
                m = next((r for r in model if r["frequencyHz"] == f and r["sampleRate"] == rate and r["oversampling"] == o), None)
                w = worst_of([r for r in rows if r["frequencyHz"] == f and r["sampleRate"] == rate and r["oversampling"] == o], "worstDb")
                ideal.append(cell(m["worstDb"] if m else None))
                difference.append(cell(w["worstDb"] - m["worstDb"] if m and w else None))
            print(f"{f:>9g} {rate_tag(rate):>6} " + "".join(ideal) + "   " + "".join(difference))
    print()


def print_peaks(rows):
    materials = list(dict.fromkeys(r["material"] for r in rows))
    print(f"Peaks: output peak minus the ceiling, dB (input {CLIP_INPUT_DB:+g} dB, ceiling {CEILING_DB:g} dB, output 0 dB, mix 100 %, master 0 dB;")
    print("worst of Soft/Hard/Punch; true peak = BS.1770 as the render tool reports it)")
    print(f"{'material':<15} {'rate':>5}  {'sample peak':^28}  {'true peak':^28}")
    print(f"{'':<15} {'':>5}  " + "".join(o.rjust(7) for o in OVERSAMPLING) + "  " + "".join(o.rjust(7) for o in OVERSAMPLING))
    for m in materials:
        for rate in PEAK_RATES:
            line = f"{m:<15} {rate_tag(rate):>5}  "
            for field in ("samplePeakOverCeilingDb", "truePeakOverCeilingDb"):
                for o in OVERSAMPLING:
                    w = worst_of([r for r in rows if r["material"] == m and r["sampleRate"] == rate and r["oversampling"] == o], field)
                    line += cell(w[field] if w else None, decimals=2)
                line += "  "
            print(line.rstrip())
    print()
    for field, label in (("samplePeakOverCeilingDb", "sample peak"), ("truePeakOverCeilingDb", "true peak")):
        print(f"Worst {label} over the ceiling per oversampling choice:")
        for o in OVERSAMPLING:
            w = worst_of([r for r in rows if r["oversampling"] == o], field)
            if w:
                print(f"  {o:>3}: {signed(w[field], 2)} dB  ({w['material']}, {rate_tag(w['sampleRate'])}, {w['mode']})")
    print()


def print_mix(rows):
    print("Mix 50 %: largest deviation from flat, 1-20 kHz, dB, wet gain matched to the dry at 1 kHz with output")
    print(f"(sweep at {SMALL_SIGNAL_DBFS:g} dBFS, mode Hard, ceiling 0 dB, edge 0, lowProtect 0; value @ frequency)")
    print(f"{'rate':>6} " + "".join(o.rjust(16) for o in OVERSAMPLING))
    for rate in MIX_RATES:
        cells = []
        for o in OVERSAMPLING:
            r = next((r for r in rows if r["sampleRate"] == rate and r["oversampling"] == o), None)
            cells.append((f"{signed(r['maxDeviationDb'], 2)} @{r['atHz'] / 1000:5.2f}k" if r else "-").rjust(16))
        print(f"{rate_tag(rate):>6} " + "".join(cells))
    gains = sorted({r["wetGainAt1kHzDb"] for r in rows})
    if gains:
        print(f"  (wet small-signal gain at 1 kHz against the dry: {gains[0]:+.3f} ... {gains[-1]:+.3f} dB, compensated by output)")
    print()


def print_low_protect(rows):
    print("Low Protect 100 %: response 20-500 Hz of each choice minus that of Off, largest difference, dB")
    print(f"(sweep at {SMALL_SIGNAL_DBFS:g} dBFS, mode Hard, ceiling 0 dB, edge 0, mix 100 %; value @ frequency)")
    print(f"{'rate':>6} " + "".join(o.rjust(16) for o in OVERSAMPLING[1:]))
    for rate in LOW_PROTECT_RATES:
        cells = []
        for o in OVERSAMPLING[1:]:
            r = next((r for r in rows if r["sampleRate"] == rate and r["oversampling"] == o), None)
            cells.append((f"{signed(r['maxDifferenceDb'], 3)} @{r['atHz']:5.0f}" if r else "-").rjust(16))
        print(f"{rate_tag(rate):>6} " + "".join(cells))
    print()


def print_exact_true_peak(rows, label):
    print("True peak against an exact reconstruction: output peak minus the ceiling, dB" + (f" ({label})" if label else ""))
    print(f"({TP_UP}x band-limited reconstruction, {2 * TP_HALF_SPAN * TP_UP + 1}-tap Kaiser-windowed sinc (beta {TP_KAISER_BETA:g}) "
          f"cut off at half the rate, the first and last {TP_EDGE_SECONDS * 1000:g} ms left out;")
    print(f"{TP_SECONDS:g} s of each material, its sample peak (a sine's amplitude) driven {TP_OVER_DB:g} dB past the ceiling by input "
          f"{CLIP_INPUT_DB:+g} dB; {TP_DEMO_SECONDS:g} s of each demo")
    print(f"around its highest sample at its own level, input as named; ceiling {CEILING_DB:g} dB, output 0 dB, mix 100 %, master 0 dB;")
    print("columns: worst of Soft/Hard/Punch; then the worst of the row, where it is, and the BS.1770 meter (the render tool's)")
    print("on that same render)")
    materials = list(dict.fromkeys(r["material"] for r in rows))
    print(f"{'material':<17} {'rate':>5}  " + "".join(o.rjust(7) for o in OVERSAMPLING) + f"  {'worst':>7}  {'where':<11} {'BS.1770 meter':>13}")
    for m in materials:
        for rate in TP_RATES:
            cells = [r for r in rows if r["material"] == m and r["sampleRate"] == rate]
            if not cells:
                continue
            line = f"{m:<17} {rate_tag(rate):>5}  "
            for o in OVERSAMPLING:
                w = worst_of([r for r in cells if r["oversampling"] == o], "exactOverCeilingDb")
                line += cell(w["exactOverCeilingDb"] if w else None, decimals=2)
            w = worst_of(cells, "exactOverCeilingDb")
            print(line + f"  {cell(w['exactOverCeilingDb'], decimals=2)}  {w['oversampling'] + ' ' + w['mode']:<11} "
                  + cell(w["bs1770OverCeilingDb"], width=13, decimals=2))
    w = worst_of(rows, "exactOverCeilingDb")
    if w:
        print(f"Worst cell: {signed(w['exactOverCeilingDb'], 2)} dB over the ceiling ({w['material']}, {rate_tag(w['sampleRate'])}, "
              f"{w['oversampling']}, {w['mode']}); BS.1770 meter: "
              + (f"{signed(w['bs1770OverCeilingDb'], 2)} dB" if w["bs1770OverCeilingDb"] is not None else "-")
              + (f"; sample peak: {signed(w['samplePeakOverCeilingDb'], 2)} dB" if w["samplePeakOverCeilingDb"] is not None else ""))
    print()


def print_level_match(lm):
    def figure(value, width=8, decimals=2):
        return (f"{value:.{decimals}f}" if value is not None else "-inf").rjust(width)

    def minus(a, b, width=8):
        return cell(a - b if a is not None and b is not None else None, width=width, decimals=2)

    print("Level Match: levelMatch=On, every other parameter at its default (input 0 dB, ceiling -1 dB, output -4 dB, ...);")
    print(f"short-term loudness: BS.1770 over {LM_SHORT_TERM_SECONDS:g} s windows every {LM_STEP_SECONDS * 1000:g} ms (computed here), "
          "integrated and sample peak: the render tool's")
    print("(a) Delta with Level Match, built-in demos (6 s, 48 kHz): sample peak dBFS, integrated LUFS, largest short-term LUFS;")
    print("    then each render minus the input, and Delta minus the render without it")
    fields = ("samplePeakDbfs", "integratedLufs", "shortTermMaxLufs")
    print(f"  {'demo':<7} {'render':<17} {'peak':>8}{'integr.':>8}{'st max':>8}   {'minus input':^24}   {'minus levelMatch':^24}")
    for demo in ("drums", "chords"):
        rows = {r["render"]: r for r in lm["demos"] if r["demo"] == demo}
        reference = rows.get("input")
        for render_name in ("input", "levelMatch", "delta+levelMatch"):
            r = rows.get(render_name)
            if r is None:
                continue
            line = f"  {demo if render_name == 'input' else '':<7} {render_name:<17} " + "".join(figure(r[f]) for f in fields)
            if render_name != "input" and reference:
                line += "   " + "".join(minus(r[f], reference[f]) for f in fields)
            if render_name == "delta+levelMatch" and "levelMatch" in rows:
                line += "   " + "".join(minus(r[f], rows["levelMatch"][f]) for f in fields)
            print(line)
    print(f"(b, c) The drums looped to {LM_LOOPS * 6:g} s with an event at {LM_EVENT_SECONDS:g} s: the output's short-term loudness minus the")
    print(f"    input's music (without the event) and minus the render without the event, largest over windows ending "
          f"{LM_EVENT_WINDOW[0]:g}-{LM_EVENT_WINDOW[1]:g} s, LU @ s;")
    print(f"    the output's sample peak {LM_PEAK_WINDOW[0]:g}-{LM_PEAK_WINDOW[1]:g} s, dBFS")
    print(f"  {'event':<32} {'minus input music':>18} {'minus no event':>18} {'sample peak':>12}")

    def deviation(d):
        if d is None:
            return "-"
        return "output silent" if d["db"] is None else f"{signed(d['db'], 2)} @{d['atSeconds']:5.2f}"

    for r in lm["events"]:
        print(f"  {r['event']:<32} {deviation(r['versusInputMusic']):>18} {deviation(r['versusNoEvent']):>18} {figure(r['samplePeakDbfs'], 12)}")
    a = lm["afterSilence"]
    if a:
        print(f"(d) {LM_SILENCE_SECONDS:g} s of silence, then the drums (6 s) at input {LM_SILENCE_INPUT_DB:+g} dB: short-term loudness "
              f"{LM_AFTER_START_SECONDS:g} s after the music starts")
        print(f"    (window {LM_SILENCE_SECONDS:g}-{a['atSeconds']:g} s): input (the file, without input gain) {figure(a['inputLufs'], 0)} LUFS, "
              f"output {figure(a['outputLufs'], 0)} LUFS, output minus input {cell(a['differenceDb'], 0, 2).strip()} LU;")
        print(f"    largest output minus input from there to the end ({a['atSeconds']:g}-{a['endSeconds']:g} s): "
              f"{cell(a['largestLaterDifferenceDb'], 0, 2).strip()} LU @{a['largestLaterAtSeconds']:5.2f} s")
    print()


# ---------------------------------------------------------------------------------------------


def machine_header():
    cpu = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    commit = ""
    try:
        root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        commit = subprocess.run(["git", "-C", root, "rev-parse", "--short", "HEAD"], capture_output=True, text=True).stdout.strip()
        dirty = subprocess.run(["git", "-C", root, "status", "--porcelain", "--untracked-files=no"], capture_output=True, text=True).stdout.strip()
        if commit and dirty:
            commit += " with uncommitted changes"
    except OSError:
        pass
    return {"date": time.strftime("%Y-%m-%d %H:%M %Z"), "machine": platform.machine(), "cpu": cpu, "cores": os.cpu_count(),
            "system": f"{platform.system()} {platform.release()}", "commit": commit}


def parameter_ids(tool):
    """The ids the tool accepts, from its parameter listing."""
    text = run_tool([tool, "--list-parameters"], "list the parameters")
    return [line.split()[0] for line in text.splitlines()[1:] if line.strip()]


def peers_note(tool, work, signals):
    """A true-peak figure of a peer would need the render tool to host it; try, and say why not."""
    if not os.path.isdir(PEER_TRUE_PEAK_BUNDLE):
        return ("skipped: no peer with a true-peak mode is installed (x42-plugins' x42-dpl.lv2 is one of the "
                "processors of scripts/bench-peers.sh), and brevalon-render --plugin hosts only Brevalon bundles "
                "(it maps Brevalon's parameters by name and refuses any other plug-in)")
    sine = next(path for _, rate, m, path in signals.clip if rate == 48000 and m.startswith("sine"))
    result = subprocess.run([tool, "--no-progress", "--plugin", PEER_TRUE_PEAK_BUNDLE, "-o", os.path.join(work, "peer.wav"), sine],
                            capture_output=True, text=True)
    if result.returncode != 0:
        message = (result.stderr.strip() or "no message").splitlines()[0]
        return f"skipped: brevalon-render cannot render {PEER_TRUE_PEAK_BUNDLE}: {message}"
    return ("skipped: brevalon-render loaded the peer bundle, but it sets only Brevalon's parameters, so the "
            "peer's true-peak mode cannot be chosen")


def main():
    parser = argparse.ArgumentParser(description="Clip-quality figures of Brevalon through brevalon-render.")
    parser.add_argument("--render", required=True, help="the brevalon-render binary")
    parser.add_argument("--work", required=True, help="an empty folder for signals and renders")
    parser.add_argument("--json", metavar="FILE", help="also write every figure as JSON")
    parser.add_argument("--set", dest="sets", action="append", default=[], metavar="ID=VALUE",
                        help="a parameter for every render, repeatable")
    parser.add_argument("--jobs", type=int, default=2, help="renders at a time (default 2)")
    args = parser.parse_args()

    started = time.time()
    header = machine_header()
    print(f"Brevalon clip quality, measured {header['date']} on {header['machine']} {header['cpu']}, "
          f"{header['cores']} cores, {header['system']}")
    print(f"build: {args.render}" + (f" (commit {header['commit']})" if header["commit"] else ""))
    print()

    try:
        ids = parameter_ids(args.render)
        extra, notes = [], []
        for s in args.sets:
            pid = s.split("=", 1)[0].strip()
            if "=" not in s:
                print(f"quality: --set expects ID=VALUE, got '{s}'", file=sys.stderr)
                return 2
            if pid not in ids:
                if pid == TRUE_PEAK_ID:
                    notes.append(f"--set {s}: this build has no {TRUE_PEAK_ID} parameter; measured without it")
                    continue
                print(f"quality: unknown parameter '{pid}'; valid: {', '.join(ids)}", file=sys.stderr)
                return 2
            extra.append(s)

        configurations = [("default" if not extra else " ".join(extra), extra)]
        if TRUE_PEAK_ID in ids and not any(s.split("=", 1)[0].strip() == TRUE_PEAK_ID for s in extra):
            configurations.append(((" ".join(extra) + " " if extra else "") + f"{TRUE_PEAK_ID}=On", extra + [f"{TRUE_PEAK_ID}=On"]))
        elif TRUE_PEAK_ID not in ids:
            notes.append(f"this build has no {TRUE_PEAK_ID} parameter: only the tables without it")
        for note in notes:
            print("note: " + note)
        if notes:
            print()

        signals = Signals(os.path.join(args.work, "signals"), args.render)
        results = []
        model, curve_gain_db = None, None
        for index, (name, sets) in enumerate(configurations):
            # The exact true peak only where the ceiling holds true peaks (and always in a build
            # without the parameter): with truePeak off the ceiling holds sample peaks, and the peaks
            # table already shows how far the meter's true peak goes past it.
            true_peak = [v.strip().lower() for i, _, v in (c.partition("=") for c in sets) if i.strip() == TRUE_PEAK_ID]
            exact = TRUE_PEAK_ID not in ids or bool(true_peak and true_peak[-1] == "on")
            m = Measurement(args.render, signals, os.path.join(args.work, f"config{index}"), sets, max(1, args.jobs),
                            exact_true_peak=exact).run().finish_low_protect()
            results.append(m.as_dict(name))
            if model is None:
                # The Hard curve's gain as the first configuration's direct path measures it.
                curve_gain_db = next(r["wetGainAt1kHzDb"] for r in m.mix if r["oversampling"] == "Off")
                model = plain_clip_models(curve_gain_db)
            print("=" * 100)
            print(f"Settings: {name}" + ("" if sets else " (no extra --set)"))
            print("=" * 100)
            print()
            print_aliasing(m.aliasing)
            print_plain_model(m.aliasing, model, curve_gain_db)
            print_peaks(m.peaks)
            print_mix(m.mix)
            print_low_protect(m.low_protect)
            if m.exact_true_peak is not None:
                print_exact_true_peak(m.exact_true_peak, "" if TRUE_PEAK_ID in ids else f"this build has no {TRUE_PEAK_ID} parameter")
            else:
                print(f"True peak against an exact reconstruction: measured with {TRUE_PEAK_ID}=On only")
                print()
            print_level_match(m.level_match)
        peers = peers_note(args.render, args.work, signals)
    except ToolFailure as failure:
        print(f"quality: {failure}", file=sys.stderr)
        return 1

    print(f"Peers: {peers}")
    print()
    print(f"{len(results)} setting(s) measured in {time.time() - started:.0f} s")
    if args.json:
        document = dict(header, renderTool=args.render, notes=notes, configurations=results, peers=peers,
                        aliasingPlainModel={"curveGainDb": curve_gain_db, "rows": model})
        with open(args.json, "w") as out:
            json.dump(document, out, indent=1)
            out.write("\n")
        print(f"figures written to {args.json}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
