#!/usr/bin/env python3
"""The kits and panels on upright screens, run in the real executable: every kit's pads inside the screen,
apart, spanning the height and big enough for a finger at four upright sizes; the landscape layouts as the
artwork gives them; the menu and settings panels filling the width with thumb-sized buttons and text; and
touches held through a turn of the device leaving no pad struck and nothing sounding twice.

usage: portrait_test.py PULVANO_BINARY SOURCE_DIR SCRATCH_DIR
"""
import json, os, shutil, sqlite3, sys, unittest

from e2e_support import click, find, read_capture, run_headless

BINARY, SOURCE, SCRATCH = sys.argv[1:4]
ASSETS = os.path.join(SOURCE, "assets")
UPRIGHT = ("720x1280", "1080x2400", "768x1024", "1024x1024")
WIDE = ("1280x720", "2400x1080")
KITS = {"Rockset": ("ROCK", "Rock"), "Jazzset": ("JAZZ", "Jazz"), "Metalset": ("METAL", "Metal")}
DISMISS = ["5 key-down Enter", "6 key-up Enter"]


def pads_of(dump, kit):
    """The kit's pads: its children bound to pointer handlers."""
    prefix = f"Main/{kit}/"
    return [o for o in dump["objects"]
            if o["path"].startswith(prefix) and o["path"].count("/") == 2 and "pointer-down" in o.get("bindings", {})]


def overlap(a, b):
    return a[0] < b[0] + b[2] - 0.5 and b[0] < a[0] + a[2] - 0.5 and a[1] < b[1] + b[3] - 0.5 and b[1] < a[1] + a[3] - 0.5


class Upright(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(SCRATCH, ignore_errors=True)
        os.makedirs(SCRATCH)
        # A store of the app's own making for each kit, with only its kit changed.
        cls.seeds = {}
        base = run_headless(BINARY, ASSETS, SCRATCH, "seed", DISMISS, 12)
        for kit, (value, _) in KITS.items():
            seed = os.path.join(SCRATCH, f"seed-{kit}.db")
            shutil.copyfile(base["db"], seed)
            with sqlite3.connect(seed) as c:
                c.execute("UPDATE prefs SET value = ? WHERE key = 'drumset'", (value,))
            cls.seeds[kit] = seed

    def run_kit(self, kit, screen, events=(), frames=40):
        name = f"{kit}-{screen}-{len(events)}"
        return run_headless(BINARY, ASSETS, SCRATCH, name, DISMISS + list(events), frames, seed_db=self.seeds[kit],
                            screen=screen)

    def test_every_kit_fits_each_upright_screen(self):
        for kit, (_, folder) in KITS.items():
            for screen in UPRIGHT:
                with self.subTest(kit=kit, screen=screen):
                    dump = self.run_kit(kit, screen)
                    w, h = dump["screen"]["w"], dump["screen"]["h"]
                    self.assertEqual(find(dump, f"Main/{kit}")["sprite"], f"Art/{folder}/background_portrait.svg")
                    rects = [(o["path"], o["rect"]) for o in pads_of(dump, kit)]
                    self.assertGreaterEqual(len(rects), 11)
                    for path, (x, y, rw, rh) in rects:
                        self.assertTrue(x >= -0.5 and y >= -0.5 and x + rw <= w + 0.5 and y + rh <= h + 0.5,
                                        f"{path} {[x, y, rw, rh]} leaves the screen")
                        self.assertGreaterEqual(min(rw, rh), 0.11 * w, f"{path} is too small for a finger")
                    for i, (a, ra) in enumerate(rects):
                        for b, rb in rects[i + 1:]:
                            self.assertFalse(overlap(ra, rb), f"{a} overlaps {b}")
                    top = min(r[1] for _, r in rects)
                    bottom = max(r[1] + r[3] for _, r in rects)
                    self.assertGreaterEqual(bottom - top, 0.8 * h)

    def test_wide_screens_keep_the_artworks_landscape_layout(self):
        for kit, (_, folder) in KITS.items():
            with open(os.path.join(ASSETS, "Art", folder, "layout.json")) as f:
                layout = json.load(f)
            for screen in WIDE:
                with self.subTest(kit=kit, screen=screen):
                    dump = self.run_kit(kit, screen)
                    stage = find(dump, f"Main/{kit}")
                    self.assertEqual(stage["sprite"], layout["background"])
                    sx, sy, sw, _ = stage["rect"]
                    f = sw / layout["size"][0]
                    for pad in layout["pads"]:
                        x, y, pw, ph = find(dump, f"Main/{kit}/{pad['pad']}")["rect"]
                        ex, ey, ew, eh = pad["rect"]
                        for got, want in ((x, sx + ex * f), (y, sy + ey * f), (pw, ew * f), (ph, eh * f)):
                            self.assertAlmostEqual(got, want, delta=0.6, msg=pad["pad"])

    def open_panel(self, screen, panel):
        """The dump of a run that opens one of the panels as a user would: the main menu from its button, the
        settings and takes panels from the menu, the metronome's from the tempo button."""
        plain = self.run_kit("Rockset", screen)
        if panel == "MetronomePanel":
            return self.run_kit("Rockset", screen, click(plain, "Controls/TempoButton", 20), 90)
        events = click(plain, "Controls/MenuButton", 20)
        menu = self.run_kit("Rockset", screen, events, 90)
        if panel == "MainMenu":
            return menu
        button = {"Settings": "SettingsButton", "Takes": "TakesButton"}[panel]
        events += click(menu, f"MainMenu/Panel/{button}", 95)
        return self.run_kit("Rockset", screen, events, 170)

    def test_panels_fill_upright_screens_with_thumb_sized_controls(self):
        for screen in UPRIGHT:
            for root in ("MainMenu", "Settings", "Takes", "MetronomePanel"):
                with self.subTest(screen=screen, panel=root):
                    dump = self.open_panel(screen, root)
                    w, h = dump["screen"]["w"], dump["screen"]["h"]
                    panel = find(dump, f"{root}/Panel")
                    x, y, pw, ph = panel["rect"]
                    self.assertTrue(x >= 0 and y >= 0 and x + pw <= w and y + ph <= h, f"{root} is not on screen")
                    self.assertGreaterEqual(pw, 0.9 * w)
                    shown = [o for o in dump["objects"] if o["path"].startswith(root + "/Panel/") and o["active"]]
                    buttons = [o for o in shown if "Button" in o.get("components", [])]
                    texts = [o for o in shown if o.get("text")]
                    self.assertGreaterEqual(len(buttons), 3)
                    self.assertGreaterEqual(len(texts), 2)
                    for o in buttons:
                        self.assertGreaterEqual(min(o["rect"][2], o["rect"][3]), 0.09 * w, o["path"])
                    for o in texts:
                        self.assertGreaterEqual(o["fontPx"], 0.035 * w, o["path"])

    def test_a_turn_leaves_no_pad_struck_and_nothing_sounds_twice(self):
        wide = self.run_kit("Rockset", "1280x720")
        upright = self.run_kit("Rockset", "720x1280")

        def centre(dump, pad):
            x, y, w, h = find(dump, f"Main/Rockset/{pad}")["rect"]
            return (x + w / 2) / dump["screen"]["w"], (y + h / 2) / dump["screen"]["h"]

        held = {1: "snare1", 2: "tom1", 3: "crash1"}
        down = [f"10 touch-down {i} {centre(wide, p)[0]:.4f} {centre(wide, p)[1]:.4f}" for i, p in held.items()]
        # After the turn the fingers slide over other pads of the upright layout, then lift.
        others = {1: "ride", 2: "hihat", 3: "bassdrum"}
        moves = [f"{25 + i} touch-move {i} {centre(upright, p)[0]:.4f} {centre(upright, p)[1]:.4f}"
                 for i, p in others.items()]
        ups = [f"60 touch-up {i} {centre(wide, held[i])[0]:.4f} {centre(wide, held[i])[1]:.4f}" for i in held]
        turned = self.run_kit("Rockset", "1280x720", down + ["20 resize 720 1280"] + moves + ["40 resize 1280 720"] + ups,
                              90)
        for o in pads_of(turned, "Rockset"):
            self.assertNotIn("_hit", o["sprite"], f"{o['path']} is left struck")
        # What it sounds like: the three hits alone, as if the fingers had lifted where the turn came.
        released = [f"20 touch-up {i} {centre(wide, held[i])[0]:.4f} {centre(wide, held[i])[1]:.4f}" for i in held]
        plain = self.run_kit("Rockset", "1280x720", down + released, 90)
        left, right = read_capture(turned["capture"])
        ref_left, ref_right = read_capture(plain["capture"])
        self.assertEqual(len(left), len(ref_left))
        self.assertGreater(max(abs(v) for v in ref_left), 0.05)
        worst = max(max(abs(a - b) for a, b in zip(left, ref_left)), max(abs(a - b) for a, b in zip(right, ref_right)))
        self.assertLess(worst, 1e-6)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
