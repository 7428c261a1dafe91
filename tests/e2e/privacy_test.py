#!/usr/bin/env python3
"""The privacy panel through the real executable and the reference services server, both on loopback:
the settings panel's privacy button opens the panel as information, the privacy-policy row opens the
viewer, which downloads the shipped policy from the server and shows its text, and a drag scrolls it; in
landscape and in portrait, with a frame captured of each step for a person to look at.

usage: privacy_test.py PULVANO_BINARY SERVICES_BINARY SOURCE_DIR SCRATCH_DIR
"""
import json, os, shutil, subprocess, sys, unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import click, find  # noqa: E402

BINARY, SERVICES, SOURCE, SCRATCH = sys.argv[1:5]
ASSETS = os.path.join(SOURCE, "assets")
FPS = 60
SLIDE = 30  # frames between clicks: longer than any slide
TOOLKIT = "KestrowAppTools"
PANEL = TOOLKIT + "/PrivacyTOSPanel"
# A generous bound for the download on loopback; the run is paced in real time so that it can arrive.
DOWNLOAD = 3 * FPS


def drag_up(dump, path, frame, fraction):
    """A mouse drag from the lower part of an object upwards by a fraction of the screen's height."""
    x, y, w, h = find(dump, path)["rect"]
    sw, sh = dump["screen"]["w"], dump["screen"]["h"]
    fx, fy = (x + w / 2) / sw, (y + h * 0.8) / sh
    events = [f"{frame} mouse-move {fx:.4f} {fy:.4f}", f"{frame} mouse-down {fx:.4f} {fy:.4f}"]
    for step in range(1, 11):
        events.append(f"{frame + step} mouse-move {fx:.4f} {fy - fraction * step / 10:.4f}")
    events.append(f"{frame + 11} mouse-up {fx:.4f} {fy - fraction:.4f}")
    return events


class Privacy(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(SCRATCH, ignore_errors=True)
        data = os.path.join(SCRATCH, "server data")
        shutil.copytree(os.path.join(SOURCE, "server", "policies"), os.path.join(data, "policies"))
        cls.server = subprocess.Popen([SERVICES, "--data", data, "--port", "0"], stdout=subprocess.PIPE,
                                      stderr=subprocess.DEVNULL, text=True)
        line = cls.server.stdout.readline()
        assert "listening on " in line, f"the services server did not start: {line!r}"
        cls.services = line.split("listening on ")[1].split()[0]
        # Every run starts from a store in which the start-up recommendation was acknowledged.
        cls.acknowledged = None
        cls.run_app("acknowledged", ["5 key-down Enter"], 30)
        cls.acknowledged = os.path.join(SCRATCH, "acknowledged.db")

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait(timeout=30)

    @classmethod
    def run_app(cls, name, events, frames, size="1280x720", realtime=False):
        script = os.path.join(SCRATCH, name + ".txt")
        with open(script, "w") as f:
            f.write("".join(line + "\n" for line in events))
        dump_file, frame_file = (os.path.join(SCRATCH, f"{name}.{k}") for k in ("json", "png"))
        db = os.path.join(SCRATCH, name + ".db")
        if cls.acknowledged:
            shutil.copyfile(cls.acknowledged, db)
        args = [BINARY, "--headless", "--fixed-fps", str(FPS), "--quit-after", str(frames), "--screen", size,
                "--settings", db, "--input", script, "--dump-scene", dump_file, "--capture-frame", frame_file,
                "--services", cls.services]
        if realtime:
            args.append("--realtime")
        r = subprocess.run(args, capture_output=True, text=True, timeout=180,
                           env=dict(os.environ, PULVANO_ASSET_DIR=ASSETS))
        assert r.returncode == 0, f"{name}: exit {r.returncode}\n{r.stderr}"
        with open(dump_file) as f:
            dump = json.load(f)
        dump["log"] = r.stderr
        return dump

    def walk_to_the_panel(self, size, layout):
        """Menu, settings, then privacy, each click placed by the previous run."""
        tag = size.replace("x", "-")
        dump = self.run_app(f"start-{tag}", [], 1, size)
        events, frame = [], 2
        for path in ["Controls/MenuButton", "MainMenu/Panel/SettingsButton", "Settings/Panel/PrivacyButton"]:
            events += click(dump, path, frame)
            frame += SLIDE
            dump = self.run_app(f"{path.split('/')[-1]}-{tag}", events, frame, size)
        canvas = f"{PANEL}/canvasPrivacyTOS{layout}"
        self.assertTrue(find(dump, canvas)["active"], "the settings' privacy button shows the panel")
        self.assertEqual(find(dump, canvas + "/panelMain/title")["text"], "Privacy")
        self.assertEqual(find(dump, canvas + "/panelMain/description")["text"], "")
        self.assertTrue(find(dump, canvas + "/panelMain/closeButton")["active"])
        self.assertFalse(find(dump, canvas + "/panelMain/acceptButton")["active"])
        return dump, events, frame

    def walk_to_the_policy(self, size, layout):
        """The panel, then its privacy-policy row, then a drag on the document."""
        tag = size.replace("x", "-")
        canvas = f"{PANEL}/canvasPrivacyTOS{layout}"
        dump, events, frame = self.walk_to_the_panel(size, layout)
        events += click(dump, canvas + "/panelMain/privacyRow", frame)
        frame += DOWNLOAD
        dump = self.run_app(f"policy-{tag}", events, frame, size, realtime=True)
        viewer = f"{TOOLKIT}/canvasPrivacyTOSViewer{layout}"
        self.assertTrue(find(dump, viewer)["active"], "the row opens the viewer of the screen's shape")
        line = find(dump, viewer + "/box/panelContent/container/textLine")
        self.assertTrue(line["text"].startswith("Pulvano Privacy Policy"), line["text"][:80])
        with open(os.path.join(SOURCE, "server", "policies", "privacy-policy.txt"), encoding="utf-8") as f:
            self.assertEqual(line["text"], f.read(), "the document is shown whole, as served")
        viewport = find(dump, viewer + "/box/panelContent")
        self.assertGreater(line["rect"][3], viewport["rect"][3], "the document is longer than the view")

        events += drag_up(dump, viewer + "/box/panelContent", frame, 0.4)
        frame += 30
        scrolled = self.run_app(f"scrolled-{tag}", events, frame, size, realtime=True)
        moved = find(scrolled, viewer + "/box/panelContent/container/textLine")
        self.assertLess(moved["rect"][1], line["rect"][1] - 0.2 * viewport["rect"][3], "the drag scrolls the text")
        self.assertNotIn("Error", scrolled["log"])

    def test_a_game_controller_opens_the_terms(self):
        dump, events, frame = self.walk_to_the_panel("1280x720", "L")
        events += [f"{frame} key-down DpadDown", f"{frame + 2} key-down ButtonA"]
        frame += DOWNLOAD
        dump = self.run_app("controller", events, frame, realtime=True)
        rows = find(dump, f"{PANEL}/canvasPrivacyTOSL/panelMain/tosRow")
        self.assertEqual(rows["color"], [1, 1, 1, 1], "the D-pad highlights the terms row")
        line = find(dump, f"{TOOLKIT}/canvasPrivacyTOSViewerL/box/panelContent/container/textLine")
        self.assertTrue(line["text"].startswith("Pulvano Terms of Service"), line["text"][:80])

    def test_landscape(self):
        self.walk_to_the_policy("1280x720", "L")

    def test_portrait(self):
        self.walk_to_the_policy("720x1280", "P")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
