#!/usr/bin/env python3
"""Plays a pad through the real executable, headless, as automation does: a touch from an input file,
then the scene dump and the audio capture that the run writes at exit.

usage: touch_test.py PULVANO_BINARY SOURCE_DIR SCRATCH_DIR
"""
import os, shutil, struct, sys, unittest, wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import HEADROOM, find, read_capture, run_headless  # noqa: E402

BINARY, SOURCE, SCRATCH = sys.argv[1:4]
ASSETS = os.path.join(SOURCE, "assets")
FPS, RATE, BUFFER = 60, 48000, 128
PAD = "Main/Rockset/snare1"
NORMAL, HIT = "Art/Rock/snare1_normal.svg", "Art/Rock/snare1_hit.svg"
SAMPLE = os.path.join(ASSETS, "Audio", "Rock", "rock_snare1.wav")
TOUCH_FRAME = 10


def read_sample(path):
    """A 16-bit mono WAV as floats, scaled as the decoder scales them."""
    with wave.open(path) as w:
        assert (w.getnchannels(), w.getsampwidth(), w.getframerate()) == (1, 2, RATE)
        raw = w.readframes(w.getnframes())
    return [v / 32768.0 for v in struct.unpack(f"<{len(raw) // 2}h", raw)]


def first_sound(values, threshold=1e-6):
    return next((i for i, v in enumerate(values) if abs(v) > threshold), None)


class TouchOnAPad(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = SCRATCH
        shutil.rmtree(cls.dir, ignore_errors=True)
        os.makedirs(cls.dir)
        # A store in which the speakers/earphones recommendation was acknowledged (its "OK" by Enter), so
        # no dialog covers the kit in the runs below.
        cls.acknowledged = None
        cls.acknowledged = cls.run_app("acknowledged", ["5 key-down Enter"], frames=30)["db"]
        # Where the pad is on this screen, from the app's own layout.
        dump = cls.run_app("layout", [], frames=1)
        cls.rect = cls.find(dump, PAD)["rect"]
        cls.screen = dump["screen"]

    @classmethod
    def run_app(cls, name, events, frames):
        return run_headless(BINARY, ASSETS, cls.dir, name, events, frames, seed_db=cls.acknowledged,
                            check_dump=os.path.join(SOURCE, "tools", "check-scene-dump"))

    find = staticmethod(find)

    def touch(self, verb):
        x, y, w, h = self.rect
        fx, fy = (x + w / 2) / self.screen["w"], (y + h / 2) / self.screen["h"]
        return lambda frame: f"{frame} touch-{verb} 1 {fx:.4f} {fy:.4f}"

    def test_the_pad_shows_its_hit_picture_while_touched_and_its_normal_one_after(self):
        down, up = self.touch("down"), self.touch("up")
        held = self.run_app("held", [down(TOUCH_FRAME)], frames=TOUCH_FRAME + 5)
        lifted = self.run_app("lifted", [down(TOUCH_FRAME), up(TOUCH_FRAME + 10)], frames=TOUCH_FRAME + 20)
        pad = self.find(held, PAD)
        self.assertEqual(pad["sprite"], HIT)
        self.assertEqual(pad["bindings"], {"pointer-down": "Rockset.PlaySnare1", "pointer-up": "Rockset.ReleaseSnare1",
                                           "pointer-enter": "Rockset.EnterSnare1", "pointer-exit": "Rockset.ExitSnare1"})
        self.assertEqual(self.find(held, "Main/Rockset/snare2")["sprite"], NORMAL, "only the touched pad is struck")
        self.assertEqual(self.find(lifted, PAD)["sprite"], NORMAL)
        self.assertEqual(self.find(lifted, "Main/Rockset")["animator"], "InScreen")

    def test_the_capture_holds_the_pads_sample_from_the_touch_frame_on(self):
        run = self.run_app("heard", [self.touch("down")(TOUCH_FRAME), self.touch("up")(TOUCH_FRAME + 3)],
                           frames=TOUCH_FRAME + 60)
        left, right = read_capture(run["capture"])
        sample = read_sample(SAMPLE)
        frame_start = TOUCH_FRAME * RATE // FPS
        self.assertIsNone(first_sound(left[:frame_start]), "nothing sounds before the touch")
        start = first_sound(left) - first_sound(sample)
        self.assertLessEqual(abs(start - frame_start), BUFFER,
                             f"the sample starts at {start}, the touch frame's audio at {frame_start}")
        # The pool plays the sample at full volume on both channels, and nothing else sounds.
        self.assertGreater(len(left) - start, len(sample), "the run lasts past the sample's end")
        span = len(sample)
        worst = max(abs(left[start + i] - HEADROOM * sample[i]) for i in range(span))
        self.assertLess(worst, 1e-4, "the capture is the pad's own sample, under the mix's headroom")
        self.assertEqual(left[start:start + span], right[start:start + span])
        self.assertIsNone(first_sound(left[start + span:]), "the sample sounds once")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
