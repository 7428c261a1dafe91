#!/usr/bin/env python3
"""Plays the kit without the screen through the real executable, headless: pad keys held and released,
MIDI notes at two velocities, a crash left ringing under a snare roll of one note a frame, and a crash
grabbed by aftertouch, all from input files; then the scene dumps and the audio captures.

usage: instrument_test.py PULVANO_BINARY SOURCE_DIR SCRATCH_DIR
"""
import os, shutil, sys, unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import read_capture, run_headless  # noqa: E402

BINARY, SOURCE, SCRATCH = sys.argv[1:4]
ASSETS = os.path.join(SOURCE, "assets")
FPS, RATE = 60, 48000
FRAME = RATE // FPS


def energy(values, start, end):
    return sum(v * v for v in values[start:end])


class PlayedWithoutTheScreen(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = SCRATCH
        shutil.rmtree(cls.dir, ignore_errors=True)
        os.makedirs(cls.dir)
        cls.acknowledged = None
        cls.acknowledged = cls.run_app("acknowledged", ["5 key-down Enter"], frames=30)["db"]

    @classmethod
    def run_app(cls, name, events, frames):
        return run_headless(BINARY, ASSETS, cls.dir, name, events, frames, seed_db=cls.acknowledged)

    @staticmethod
    def sprite(dump, path):
        for o in dump["objects"]:
            if o["path"] == path:
                return o.get("sprite", "")
        raise AssertionError(f"no {path} in the dump")

    def test_a_held_key_shows_its_pad_struck_and_a_released_one_at_rest(self):
        held = self.run_app("held", ["10 key-down Space", "12 key-down D", "14 key-up D"], frames=20)
        self.assertEqual(self.sprite(held, "Main/Rockset/bassdrum"), "Art/Rock/bassdrum_hit.svg")
        self.assertEqual(self.sprite(held, "Main/Rockset/snare1"), "Art/Rock/snare1_normal.svg")
        left, _ = read_capture(held["capture"])
        self.assertGreater(energy(left, 10 * FRAME, 12 * FRAME), 1e-3, "the bass drum is heard")

    def test_a_soft_note_is_quieter_than_a_hard_one_by_the_velocity_curve(self):
        hard = read_capture(self.run_app("hard", ["10 midi-note 38 127"], frames=40)["capture"])[0]
        soft = read_capture(self.run_app("soft", ["10 midi-note 38 64"], frames=40)["capture"])[0]
        peak_hard = max(abs(v) for v in hard)
        peak_soft = max(abs(v) for v in soft)
        self.assertGreater(peak_hard, 0.01)
        # (64 / 127)² = 0.254 of the level, within what the limiter may take off the loud one.
        self.assertAlmostEqual(peak_soft / peak_hard, (64 / 127) ** 2, delta=0.05)

    def test_a_crash_rings_on_under_a_snare_roll_of_one_note_a_frame(self):
        # A soft roll, so that the limiter leaves the sum as it is.
        roll = [f"{f} midi-note 38 48" for f in range(11, 131)]
        both = read_capture(self.run_app("both", ["10 midi-note 49 127"] + roll, frames=131)["capture"])[0]
        roll_only = read_capture(self.run_app("roll", roll, frames=131)["capture"])[0]
        crash = read_capture(self.run_app("crash", ["10 midi-note 49 127"], frames=131)["capture"])[0]
        # The last half second of a two-second roll, long after sixteen snares would have taken the
        # crash's stream: what the crash adds to the roll is the crash's own tail.
        start, end = 80 * FRAME, 130 * FRAME
        tail = energy(crash, start, end)
        self.assertGreater(tail, 1e-4, "the crash sample rings this long")
        added = sum((a - b) ** 2 for a, b in zip(both[start:end], roll_only[start:end]))
        self.assertAlmostEqual(added / tail, 1.0, delta=0.1)

    def test_a_grabbed_crash_falls_silent_without_a_click(self):
        dump = self.run_app("choke", ["10 midi-note 49 127", "30 midi-aftertouch 49 127"], frames=60)
        left, _ = read_capture(dump["capture"])
        grab = 30 * FRAME
        before = max(abs(v) for v in left[grab - FRAME:grab])
        self.assertGreater(before, 0.01, "the crash rings when it is grabbed")
        # Silent once the 50 ms fade is over (and the block it started in).
        self.assertEqual(max(abs(v) for v in left[grab + RATE // 20 + 2 * FRAME:]), 0.0)
        # No step between two samples larger than the crash's own in the frame before the grab.
        own = max(abs(left[i] - left[i - 1]) for i in range(grab - FRAME, grab))
        fade = max(abs(left[i] - left[i - 1]) for i in range(grab, grab + RATE // 10))
        self.assertLessEqual(fade, own * 1.05)
        self.assertEqual(self.sprite(dump, "Main/Rockset/crash1"), "Art/Rock/crash1_normal.svg")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
