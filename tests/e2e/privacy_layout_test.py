#!/usr/bin/env python3
"""The privacy panel's layout at screens from square to 9:21, upright and on their side, measured in the
real executable's scene dump: the panel lies on the screen, every part of it inside the panel, no two of
its parts on top of each other, and every text block (as the dump measures it) inside its own box.

usage: privacy_layout_test.py PULVANO_BINARY SOURCE_DIR SCRATCH_DIR
"""
import os, shutil, sys, unittest
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import click, find, run_headless  # noqa: E402

BINARY, SOURCE, SCRATCH = sys.argv[1:4]
ASSETS = os.path.join(SOURCE, "assets")
SLIDE = 30  # frames between clicks: longer than any slide
PANEL = "KestrowAppTools/PrivacyTOSPanel"
# Portrait (a square screen is portrait) from 1:1 to 9:21, and landscape from just wider than square to
# 21:9.
PORTRAIT = ["1024x1024", "1080x1080", "1080x1200", "900x1600", "1080x1920", "1080x2520"]
LANDSCAPE = ["1081x1080", "1200x1080", "1600x900", "1920x1080", "2520x1080"]
# Half a pixel either way is rounding, not overlap.
SLACK = 0.5


def inside(inner, outer):
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return x >= ox - SLACK and y >= oy - SLACK and x + w <= ox + ow + SLACK and y + h <= oy + oh + SLACK


def overlap(a, b):
    w = min(a[0] + a[2], b[0] + b[2]) - max(a[0], b[0])
    h = min(a[1] + a[3], b[1] + b[3]) - max(a[1], b[1])
    return w > SLACK and h > SLACK


def open_panel(size):
    """The panel as information, opened from the settings: menu, settings, then privacy, each click
    placed by the run before it."""
    tag = size.replace("x", "-")
    seed = os.path.join(SCRATCH, "acknowledged.db")
    dump = run_headless(BINARY, ASSETS, SCRATCH, f"start-{tag}", [], 1, seed_db=seed, screen=size)
    events, frame = [], 2
    for path in ["Controls/MenuButton", "MainMenu/Panel/SettingsButton", "Settings/Panel/PrivacyButton"]:
        events += click(dump, path, frame)
        frame += SLIDE
        dump = run_headless(BINARY, ASSETS, SCRATCH, f"{path.split('/')[-1]}-{tag}", events, frame,
                            seed_db=seed, screen=size)
    return dump


class PrivacyLayout(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(SCRATCH, ignore_errors=True)
        os.makedirs(SCRATCH)
        # Every run starts from a store in which the start-up recommendation was acknowledged.
        first = run_headless(BINARY, ASSETS, SCRATCH, "acknowledged", ["5 key-down Enter"], 30)
        shutil.move(first["db"], os.path.join(SCRATCH, "acknowledged.db"))
        with ThreadPoolExecutor(max_workers=3) as pool:
            cls.dumps = dict(zip(PORTRAIT + LANDSCAPE, pool.map(open_panel, PORTRAIT + LANDSCAPE)))

    def check(self, size, layout):
        dump = self.dumps[size]
        screen = [0, 0, dump["screen"]["w"], dump["screen"]["h"]]
        canvas = f"{PANEL}/canvasPrivacyTOS{layout}"
        self.assertTrue(find(dump, canvas)["active"], "the settings' privacy button shows this layout")
        main = find(dump, canvas + "/panelMain")
        self.assertTrue(inside(main["rect"], screen), f"the panel {main['rect']} is off the screen")
        shown = [o for o in dump["objects"] if o["path"].startswith(main["path"] + "/") and o["active"]]
        self.assertTrue(any(o["path"].endswith("/contactUs/text") for o in shown), "the contact text shows")
        for o in shown:
            name = o["path"][len(main["path"]):]
            self.assertTrue(inside(o["rect"], main["rect"]), f"{name} {o['rect']} runs out of the panel")
            if o.get("text"):
                self.assertIn("textPx", o, f"{name}: the dump measures every text")
                w, h = o["textPx"]
                self.assertLessEqual(w, o["rect"][2] + SLACK, f"{name}: its text is wider than its box")
                self.assertLessEqual(h, o["rect"][3] + SLACK, f"{name}: its text is taller than its box")
        # The panel's parts, and the two parts of the contact section, lie side by side.
        depth = main["path"].count("/") + 1
        parts = [o for o in shown if o["path"].count("/") == depth]
        contact = [o for o in shown if o["path"].startswith(main["path"] + "/contactUs/")
                   and o["path"].count("/") == depth + 1]
        for group in (parts, contact):
            for i, a in enumerate(group):
                for b in group[i + 1:]:
                    self.assertFalse(overlap(a["rect"], b["rect"]),
                                     f"{a['path']} {a['rect']} and {b['path']} {b['rect']} overlap")

    def test_portrait_and_square_screens(self):
        for size in PORTRAIT:
            with self.subTest(size=size):
                self.check(size, "P")

    def test_landscape_screens(self):
        for size in LANDSCAPE:
            with self.subTest(size=size):
                self.check(size, "L")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
