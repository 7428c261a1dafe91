#!/usr/bin/env python3
"""The menus through the real executable, headless, as a user drives them with clicks from an input file:
a kit chosen in the menu is on screen at the next start; reverb switched on in the settings panel is heard
as a tail after a pad's sample; and at three screen sizes every button and every text of the open menu and
settings panel is large enough to use.

usage: menus_test.py PULVANO_BINARY SOURCE_DIR SCRATCH_DIR
"""
import json, os, shutil, subprocess, sys, unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import HEADROOM, click, find, read_capture, stored  # noqa: E402

BINARY, SOURCE, SCRATCH = sys.argv[1:4]
ASSETS = os.path.join(SOURCE, "assets")
FPS, RATE = 60, 48000
SLIDE = 30  # frames between clicks: longer than any slide
SIZES = ["1280x720", "2400x1080", "1920x1080"]


def rms(values):
    return (sum(v * v for v in values) / max(1, len(values))) ** 0.5


class Menus(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(SCRATCH, ignore_errors=True)
        os.makedirs(SCRATCH)
        # Every run starts from a store in which the start-up recommendation was acknowledged (its "OK"
        # pressed by Enter), so that no dialog lies over the menus.
        cls.acknowledged = None
        cls.run_app("acknowledged", ["5 key-down Enter"], 30)
        cls.acknowledged = os.path.join(SCRATCH, "acknowledged.db")
        assert stored(cls.acknowledged).get("ShowearphonesMSG") == 0, "the recommendation was not acknowledged"
        # Where the buttons are with both panels open, from the app's own layout.
        cls.layout = {}
        for size in SIZES:
            w, h = (int(v) for v in size.split("x"))
            menu_only = cls.run_app(f"menu-{size}", [], 1, size)  # positions of the closed layout
            events = cls.click(menu_only, "Controls/MenuButton", 2)
            menu = cls.run_app(f"menu-{size}", events, 2 + SLIDE, size, capture_frame=True)
            events += cls.click(menu, "MainMenu/Panel/SettingsButton", 2 + SLIDE)
            both = cls.run_app(f"settings-{size}", events, 2 + 2 * SLIDE, size, capture_frame=True)
            cls.layout[size] = (menu, both)

    @classmethod
    def run_app(cls, name, events, frames, size="1280x720", db=None, capture_frame=False):
        script = os.path.join(SCRATCH, name + ".txt")
        with open(script, "w") as f:
            f.write("".join(line + "\n" for line in events))
        out = {k: os.path.join(SCRATCH, f"{name}.{k}") for k in ("wav", "json", "png")}
        db = db or os.path.join(SCRATCH, name + ".db")
        if cls.acknowledged and not os.path.exists(db):
            shutil.copyfile(cls.acknowledged, db)
        args = [BINARY, "--headless", "--fixed-fps", str(FPS), "--quit-after", str(frames), "--screen", size,
                "--settings", db, "--input", script,
                "--capture-audio", out["wav"], "--dump-scene", out["json"]]
        if capture_frame:
            args += ["--capture-frame", out["png"]]
        r = subprocess.run(args, capture_output=True, text=True, timeout=180,
                           env=dict(os.environ, PULVANO_ASSET_DIR=ASSETS))
        assert r.returncode == 0, f"{name}: exit {r.returncode}\n{r.stderr}"
        with open(out["json"]) as f:
            dump = json.load(f)
        dump["capture"], dump["log"] = out["wav"], r.stderr
        return dump

    find = staticmethod(find)

    click = staticmethod(click)

    def on_screen(self, dump, path):
        o = self.find(dump, path)
        x, y, w, h = o["rect"]
        return o["active"] and x >= -0.5 and y >= -0.5 and x + w <= dump["screen"]["w"] + 0.5 and \
            y + h <= dump["screen"]["h"] + 0.5

    def test_the_kit_chosen_in_the_menu_is_on_screen_at_the_next_start(self):
        menu, _ = self.layout["1280x720"]
        db = os.path.join(SCRATCH, "choice.db")
        events = self.click(menu, "Controls/MenuButton", 2) + self.click(menu, "MainMenu/Panel/MetalButton", 40)
        chosen = self.run_app("choose", events, 80, db=db)
        self.assertEqual(self.find(chosen, "Main/Metalset")["animator"], "SlideIn")
        self.assertEqual(self.find(chosen, "Main/Rockset")["animator"], "SlideOut")
        self.assertEqual(self.find(chosen, "MainMenu")["animator"], "SlideOut")
        self.assertEqual(stored(db).get("drumset"), "METAL")
        again = self.run_app("again", [], 3, db=db)
        self.assertEqual(self.find(again, "Main/Metalset")["animator"], "InScreen")
        self.assertTrue(self.on_screen(again, "Main/Metalset"))
        self.assertFalse(self.on_screen(again, "Main/Rockset"))
        self.assertEqual(self.find(again, "MainMenu/Panel/MetalButton")["sprite"], "Art/UI/metalset.svg",
                         "the icons are marked when the menu opens, not before")
        self.assertEqual(stored(db).get("drumset"), "METAL")

    def reverb_run(self, name, reverb):
        menu, both = self.layout["1280x720"]
        f = 2
        events = self.click(menu, "Controls/MenuButton", f)
        events += self.click(menu, "MainMenu/Panel/SettingsButton", f + SLIDE)
        events += self.click(both, "Settings/Panel/settingslagopt_img", f + 2 * SLIDE)  # lag off
        if reverb:
            # The reverb switch shows once lag optimisation is off; where, this run's own layout says.
            shown = self.run_app(name + "-layout", events, f + 3 * SLIDE)
            events += self.click(shown, "Settings/Panel/ReverbSwitch", f + 3 * SLIDE)
        events += self.click(both, "Settings/Panel/CloseButton", f + 4 * SLIDE)
        events += self.click(menu, "MainMenu/Panel/CloseButton", f + 5 * SLIDE)
        # Well over half a second after the last click, whose pause of the reverb has ended by then.
        hit = f + 5 * SLIDE + 45
        x, y, w, h = self.find(menu, "Main/Rockset/snare1")["rect"]
        fx, fy = (x + w / 2) / 1280, (y + h / 2) / 720
        events += [f"{hit} mouse-down {fx:.4f} {fy:.4f}", f"{hit + 5} mouse-up {fx:.4f} {fy:.4f}"]
        run = self.run_app(name, events, hit + 3 * FPS)
        return run, hit

    def test_reverb_switched_on_in_the_panel_leaves_a_tail_after_a_hit(self):
        wet, hit = self.reverb_run("reverb-on", True)
        dry, _ = self.reverb_run("reverb-off", False)
        self.assertFalse(self.find(wet, "Settings/Panel/ReverbSwitch")["sprite"].endswith("switchoff.svg"))
        self.assertEqual(self.find(dry, "Settings/Panel/ReverbSwitch")["sprite"], "Art/UI/switchoff.svg")
        wet_left, dry_left = read_capture(wet["capture"])[0], read_capture(dry["capture"])[0]
        start = hit * RATE // FPS
        # Both runs sound the hit alike at first.
        self.assertGreater(rms(dry_left[start:start + RATE // 10]), 0.01)
        self.assertGreater(rms(wet_left[start:start + RATE // 10]), 0.01)
        # After the dry sample has ended, only the run with reverb still sounds.
        dry_end = max(i for i in range(start, len(dry_left)) if abs(dry_left[i]) > 1e-5)
        tail = slice(dry_end + RATE // 50, dry_end + RATE // 2)
        self.assertEqual(rms(dry_left[tail]), 0, "without reverb the hit ends with its sample")
        self.assertGreater(rms(wet_left[tail]), HEADROOM * 1e-3, "with reverb a tail rings on after the sample")

    def test_buttons_and_texts_are_large_enough_at_every_size(self):
        for size in SIZES:
            menu, both = self.layout[size]
            short = min(both["screen"]["w"], both["screen"]["h"])
            for dump, panel in ((menu, "MainMenu/Panel"), (both, "Settings/Panel")):
                with self.subTest(size=size, panel=panel):
                    self.assertTrue(self.on_screen(dump, panel), "the panel is in")
                    for o in dump["objects"]:
                        shown = o["active"] and (o["path"].startswith(panel) or o["path"].startswith("Controls"))
                        if not shown:
                            continue
                        if "Button" in o.get("components", []):
                            self.assertGreaterEqual(min(o["rect"][2], o["rect"][3]), short / 12, o["path"])
                            self.assertTrue(self.on_screen(dump, o["path"]), o["path"])
                        if o.get("text"):
                            self.assertGreaterEqual(o["fontPx"], short / 40, o["path"])
                            self.assertTrue(self.on_screen(dump, o["path"]), o["path"])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
