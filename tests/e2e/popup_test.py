#!/usr/bin/env python3
"""The speakers/earphones recommendation through the real executable, headless: shown on a first run in
the template that suits the screen, acknowledged by a touch on its "OK" or by Enter (the settings store
then holds all three settings), not shown again after that, and shown again when the app was left with
the back key instead. The dialog's sizes are checked on the scene dump, and its frame is captured.

usage: popup_test.py PULVANO_BINARY SOURCE_DIR SCRATCH_DIR
"""
import json, os, shutil, subprocess, sys, unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import stored  # noqa: E402

BINARY, SOURCE, SCRATCH = sys.argv[1:4]
ASSETS = os.path.join(SOURCE, "assets")
TITLE = "Recommended"
MESSAGE = "To enjoy Pulvano audio at its best, it is recommended to connect speakers or earphones"
PORTRAIT, LANDSCAPE = "Vantix/VantixStdP", "Vantix/VantixStdL"


class Recommendation(unittest.TestCase):
    def setUp(self):
        self.dir = os.path.join(SCRATCH, self.id().split(".")[-1])
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(self.dir)
        self.db = os.path.join(self.dir, "settings.db")
        self.runs = 0

    def run_app(self, events=(), frames=20, screen="720x1280", capture=None):
        self.runs += 1
        script = os.path.join(self.dir, f"input{self.runs}.txt")
        dump = os.path.join(self.dir, f"dump{self.runs}.json")
        with open(script, "w") as f:
            f.write("".join(e + "\n" for e in events))
        args = [BINARY, "--headless", "--fixed-fps", "60", "--quit-after", str(frames), "--screen", screen,
                "--settings", self.db, "--input", script, "--dump-scene", dump]
        if capture:
            args += ["--capture-frame", capture]
        r = subprocess.run(args, capture_output=True, text=True, timeout=120,
                           env=dict(os.environ, PULVANO_ASSET_DIR=ASSETS))
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(dump) as f:
            d = json.load(f)
        checker = os.path.join(SOURCE, "tools", "check-scene-dump")
        c = subprocess.run([sys.executable, checker, dump], capture_output=True, text=True)
        self.assertEqual(c.returncode, 0, f"the dump's shape: {c.stdout}{c.stderr}")
        d["by_path"] = {o["path"]: o for o in d["objects"]}
        return d

    @staticmethod
    def dialogs(dump):
        return [p for p in dump["by_path"] if p.count("/") == 1 and p.startswith("Vantix/")]

    def centre_of(self, dump, path):
        x, y, w, h = dump["by_path"][path]["rect"]
        return (x + w / 2) / dump["screen"]["w"], (y + h / 2) / dump["screen"]["h"]

    def test_a_first_run_shows_it_in_the_portrait_template_readable_and_easy_to_hit(self):
        frame = os.path.join(self.dir, "recommended-720x1280.png")
        d = self.run_app(frames=30, capture=frame)
        self.assertEqual(self.dialogs(d), [PORTRAIT])
        o = d["by_path"]
        self.assertEqual(o[PORTRAIT + "/PanelBox/Title"]["text"], TITLE)
        self.assertEqual(o[PORTRAIT + "/PanelBox/Desc"]["text"], MESSAGE)
        self.assertEqual(o[PORTRAIT + "/PanelBox/Buttons/Button1/Label"]["text"], "OK")
        self.assertEqual(o[PORTRAIT + "/PanelBox/Buttons/Button1"]["bindings"], {"click": "VantixStd.Button1Click"})
        self.assertEqual([o[PORTRAIT + f"/PanelBox/Buttons/Button{k}"]["active"] for k in (1, 2, 3)],
                         [True, False, False])
        self.assertEqual(o[PORTRAIT]["sortOrder"], 999)
        self.assertGreater(o[PORTRAIT]["sortOrder"], o["Main"]["sortOrder"], "drawn over the kits")
        self.assertTrue(os.path.getsize(frame) > 0)

        w, h = d["screen"]["w"], d["screen"]["h"]
        shorter = min(w, h)
        self.assertEqual(o[PORTRAIT + "/Dimmer"]["rect"], [0, 0, w, h], "the dimmer covers the screen")
        self.assertGreater(o[PORTRAIT + "/Dimmer"]["color"][3], 0, "and can be seen")
        px, py, pw, ph = o[PORTRAIT + "/PanelBox"]["rect"]
        self.assertAlmostEqual(px + pw / 2, w / 2, delta=1)
        self.assertAlmostEqual(py + ph / 2, h / 2, delta=1)
        self.assertGreaterEqual(o[PORTRAIT + "/PanelBox/Buttons/Button1"]["rect"][3], shorter / 12)
        for label in ("Title", "Desc", "Buttons/Button1/Label"):
            entry = o[PORTRAIT + "/PanelBox/" + label]
            self.assertGreaterEqual(entry["fontPx"], shorter / 40, label)
            self.assertGreaterEqual(entry["rect"][3], shorter / 40, label)

    def test_a_landscape_screen_gets_the_landscape_template(self):
        d = self.run_app(frames=5, screen="1280x720")
        self.assertEqual(self.dialogs(d), [LANDSCAPE])

    def test_ok_by_touch_or_by_enter_saves_the_settings_and_the_next_start_shows_none(self):
        layout = self.run_app(frames=2)
        fx, fy = self.centre_of(layout, PORTRAIT + "/PanelBox/Buttons/Button1")
        ways = {"touch": [f"10 touch-down 1 {fx:.4f} {fy:.4f}", f"11 touch-up 1 {fx:.4f} {fy:.4f}"],
                "Enter": ["10 key-down Enter", "11 key-down Enter"]}
        for way, events in ways.items():
            with self.subTest(way):
                os.remove(self.db)
                d = self.run_app(events, frames=40)
                self.assertEqual(self.dialogs(d), [], "the dialog is gone")
                self.assertEqual(stored(self.db), {"ShowearphonesMSG": 0, "drumset": "ROCK", "LagOpt": 1})
                again = self.run_app(frames=5)
                self.assertEqual(self.dialogs(again), [], "acknowledged: not shown again")

    def test_leaving_with_the_back_key_keeps_it_due(self):
        d = self.run_app(["10 key-down Back"], frames=40)
        self.assertEqual(self.dialogs(d), [PORTRAIT], "the back key quits with the dialog open")
        self.assertNotIn("ShowearphonesMSG", stored(self.db))
        again = self.run_app(frames=5)
        self.assertEqual(self.dialogs(again), [PORTRAIT])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
