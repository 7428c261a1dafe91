#!/usr/bin/env python3
"""The kit's velocity layers heard through the real executable, headless: MIDI strikes on a snare, a crash and
every tom of every kit from soft to hard grow louder and brighter at every step; a snare roll at one velocity never repeats the
recording of the hit before; a grabbed crash falls silent whichever layers it rang with; and an asset folder
without the layers still plays, saying so once.

The layers are made by the test set-up (tools/setup, which ./test runs); without them this test fails.

usage: layers_test.py PULVANO_BINARY SOURCE_DIR SCRATCH_DIR
"""
import cmath, math, os, shutil, sqlite3, subprocess, sys, unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import read_capture, run_headless  # noqa: E402

BINARY, SOURCE, SCRATCH = sys.argv[1:4]
ASSETS = os.path.join(SOURCE, "assets")
FPS, RATE = 60, 48000
FRAME = RATE // FPS
SWEEP = [20, 40, 60, 80, 100, 127]
GAP = 200  # frames between the sweep's strikes: longer than the longest sample (3 s), so no tail overlaps
TOM_GAP = 80  # the same for toms, whose samples last at most 1.2 s
# Each kit's toms by the MIDI note of their own (General MIDI: high tom 50 down to low floor tom 41).
TOMS = {
    "ROCK": {"tom1": 50, "tom2": 45},
    "JAZZ": {"tom1": 50, "tom2": 48, "tom3": 47, "tom4": 43, "tom5": 41},
    "METAL": {"tom1": 50, "tom2": 48, "tom3": 45, "tom4": 43},
}


def mono(capture):
    left, right = capture
    return [0.5 * (a + b) for a, b in zip(left, right)]


def onset(signal, frame):
    """The first sample of the strike made at `frame`: within 40 dB of its peak in the next 0.2 s."""
    start = frame * FRAME
    window = signal[start:start + RATE // 5]
    peak = max((abs(v) for v in window), default=0.0)
    if peak <= 0.0:
        raise AssertionError(f"no sound after frame {frame}")
    return start + next(i for i, v in enumerate(window) if abs(v) > 0.01 * peak)


def fft(x):
    n = len(x)
    if n == 1:
        return x
    even, odd = fft(x[0::2]), fft(x[1::2])
    twiddled = [cmath.exp(-2j * math.pi * k / n) * odd[k] for k in range(n // 2)]
    return [even[k] + twiddled[k] for k in range(n // 2)] + [even[k] - twiddled[k] for k in range(n // 2)]


def centroid(segment):
    """Magnitude-weighted mean frequency of the segment, averaged over Hann-windowed 2048-sample frames."""
    size = 2048
    window = [0.5 - 0.5 * math.cos(2 * math.pi * i / (size - 1)) for i in range(size)]
    spectrum = [0.0] * (size // 2)
    for start in range(0, len(segment), size):
        frame = [complex(segment[start + i] * window[i]) if start + i < len(segment) else 0j
                 for i in range(size)]
        for k, value in enumerate(fft(frame)[: size // 2]):
            spectrum[k] += abs(value)
    return sum(k * RATE / size * m for k, m in enumerate(spectrum)) / sum(spectrum)


def loudness_db(segment):
    return 10 * math.log10(sum(v * v for v in segment) / len(segment))


def correlation(a, b):
    ab = sum(x * y for x, y in zip(a, b))
    aa = sum(x * x for x in a)
    bb = sum(y * y for y in b)
    return ab / math.sqrt(aa * bb)


class VelocityLayers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for kit in ("Rock", "Jazz", "Metal"):
            manifest = os.path.join(ASSETS, "Audio", "Layers", kit + ".json")
            assert os.path.isfile(manifest), f"{manifest} is missing: tools/setup makes the layers"
        cls.dir = SCRATCH
        shutil.rmtree(cls.dir, ignore_errors=True)
        os.makedirs(cls.dir)
        cls.acknowledged = None
        cls.acknowledged = run_headless(BINARY, ASSETS, cls.dir, "acknowledged", ["5 key-down Enter"],
                                        frames=30)["db"]

    def run_app(self, name, events, frames, assets=ASSETS, seed_db=None):
        return run_headless(BINARY, assets, self.dir, name, events, frames, seed_db=seed_db or self.acknowledged)

    def seed_for(self, kit):
        """The acknowledged store with `kit` as the remembered kit."""
        seed = os.path.join(self.dir, f"seed-{kit}.db")
        shutil.copyfile(self.acknowledged, seed)
        with sqlite3.connect(seed) as c:
            c.execute("UPDATE prefs SET value = ? WHERE key = 'drumset'", (kit,))
        return seed

    def assert_sweeps(self, name, notes, gap, seed_db=None, overall=1.0):
        """Plays the velocity sweep on each note in turn, in one run, and checks that every step is louder
        and brighter than the one before, and the hardest at least `overall` times as bright as the
        softest."""
        frames = {note: [10 + (k * len(SWEEP) + i) * gap for i in range(len(SWEEP))] for k, note in
                  enumerate(notes.values())}
        events = [f"{f} midi-note {note} {v}" for note in notes.values() for f, v in zip(frames[note], SWEEP)]
        run = self.run_app("sweep-" + name, events, frames=10 + len(notes) * len(SWEEP) * gap, seed_db=seed_db)
        signal = mono(read_capture(run["capture"]))
        for pad, note in notes.items():
            with self.subTest(f"{name} {pad}"):
                levels, tones = [], []
                for f in frames[note]:
                    at = onset(signal, f)
                    levels.append(loudness_db(signal[at:at + RATE // 5]))
                    tones.append(centroid(signal[at:at + RATE // 20]))
                shown = ", ".join(f"{v}: {l:.1f} dB {c:.0f} Hz" for v, l, c in zip(SWEEP, levels, tones))
                for i in range(1, len(SWEEP)):
                    self.assertGreater(levels[i], levels[i - 1] + 1.0, f"louder at every step: {shown}")
                    self.assertGreater(tones[i], tones[i - 1], f"brighter at every step: {shown}")
                self.assertGreater(tones[-1], overall * tones[0], f"clearly brighter from soft to hard: {shown}")

    def test_softer_strikes_are_quieter_and_darker_at_every_step(self):
        # The rock kit's snare and first crash, each in a run of its own.
        for name, note in (("snare", 38), ("crash", 49)):
            self.assert_sweeps(name, {name: note}, GAP)

    def test_every_tom_of_every_kit_is_quieter_and_darker_at_every_step(self):
        # A tom's layers were seen out of order (a middle one brighter than the one above it); and over the
        # sweep the hardest strike is clearly brighter than the softest, by a quarter at least.
        for kit, toms in TOMS.items():
            self.assert_sweeps("toms-" + kit, toms, TOM_GAP, seed_db=self.seed_for(kit), overall=1.25)

    def test_a_roll_at_one_velocity_never_repeats_the_hit_before(self):
        frames = [10 + i * 70 for i in range(8)]  # 70 frames: longer than the snare rings
        run = self.run_app("roll", [f"{f} midi-note 38 100" for f in frames], frames=frames[-1] + 80)
        signal = mono(read_capture(run["capture"]))
        hits = [signal[onset(signal, f):onset(signal, f) + RATE // 10] for f in frames]
        for i in range(1, len(hits)):
            c = correlation(hits[i - 1], hits[i])
            self.assertLess(c, 0.98, f"hits {i} and {i + 1} sound alike (correlation {c:.3f})")
        levels = [loudness_db(h) for h in hits]
        self.assertLess(max(levels) - min(levels), 6.0, f"one velocity, one level: {levels}")

    def test_a_grabbed_crash_falls_silent_whichever_layers_it_rang_with(self):
        # Three strikes at one velocity sound three recordings; the grab fades them all within 50 ms.
        events = ["10 midi-note 49 100", "12 midi-note 49 100", "14 midi-note 49 100",
                  "30 midi-aftertouch 49 127"]
        run = self.run_app("choke", events, frames=45)
        signal = mono(read_capture(run["capture"]))
        ringing = signal[25 * FRAME:30 * FRAME]
        self.assertGreater(max(abs(v) for v in ringing), 1e-2, "the crash rings before the grab")
        after = signal[35 * FRAME:45 * FRAME]
        self.assertLess(max(abs(v) for v in after), 1e-4, "silent 80 ms after the grab")

    def test_without_the_layers_every_pad_plays_its_own_sample_and_says_so_once(self):
        assets = os.path.join(self.dir, "assets without layers")
        shutil.rmtree(assets, ignore_errors=True)
        shutil.copytree(ASSETS, assets, ignore=shutil.ignore_patterns("Layers"))
        script = os.path.join(self.dir, "plain.txt")
        with open(script, "w") as f:
            f.write("10 midi-note 38 100\n80 midi-note 38 100\n")
        wav = os.path.join(self.dir, "plain.wav")
        db = os.path.join(self.dir, "plain.db")
        shutil.copyfile(self.acknowledged, db)
        r = subprocess.run([BINARY, "--headless", "--fixed-fps", str(FPS), "--quit-after", "150", "--assets",
                            assets, "--settings", db, "--input", script, "--capture-audio", wav],
                           capture_output=True, text=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stderr)
        told = [line for line in r.stderr.splitlines() if "velocity layers" in line]
        self.assertEqual(len(told), 1, r.stderr)
        self.assertTrue(told[0].startswith("[info]"), told[0])
        signal = mono(read_capture(wav))
        first, second = onset(signal, 10), onset(signal, 80)
        a, b = signal[first:first + RATE // 10], signal[second:second + RATE // 10]
        self.assertGreater(max(abs(v) for v in a), 1e-2, "the snare is heard")
        self.assertGreater(correlation(a, b), 0.999, "the same sample each time")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
