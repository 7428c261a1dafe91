#!/usr/bin/env python3
"""tools/check-scene-dump against small dumps: one in the documented shape passes, and each way of breaking the
shape, one at a time, fails with a line that names what is wrong. Usage: check_dump_test.py REPO SCRATCH"""
import copy
import json
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

REPO = pathlib.Path(sys.argv[1]).resolve() if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2]
SCRATCH = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else None
TOOL = REPO / "tools" / "check-scene-dump"

# A dump as the app writes one: a canvas, a pad with its bindings, a label, a focused button.
GOOD = {
    "screen": {"w": 1280, "h": 720},
    "objects": [
        {"path": "Main", "active": True, "rect": [0, 0, 1280, 720], "components": ["Canvas"], "sortOrder": 0},
        {"path": "Main/Rockset", "active": True, "rect": [64.0, 0.0, 1152.0, 720.0], "animator": "InScreen",
         "components": ["Image", "Animator", "Rockset"], "sprite": "Art/Rock/background.svg",
         "color": [1.0, 1.0, 1.0, 1.0]},
        {"path": "Main/Rockset/snare1", "active": True, "rect": [300, 200, 120, 80], "components": ["Image"],
         "sprite": "Art/Rock/snare1_normal.svg", "color": [1, 1, 1, 1],
         "bindings": {"pointer-down": "Rockset.PlaySnare1", "pointer-up": "Rockset.ReleaseSnare1",
                      "pointer-enter": "Rockset.EnterSnare1", "pointer-exit": "Rockset.ExitSnare1"}},
        {"path": "Main/Rockset/snare1/key", "active": False, "rect": [0, 0, 0, 0], "components": ["TextLabel"],
         "text": "S", "fontPx": 64.0, "color": [0.1, 0.07, 0.05, 1.0]},
        {"path": "Main/menu", "active": True, "rect": [10, 10, 40, 40], "components": ["Button"],
         "bindings": {"click": "MainMenu.RockSetSel"}, "focused": True, "ownKey": {"a component": "adds it"}},
    ],
}


def without(key):
    return lambda d: d["objects"][2].pop(key)


def setting(index, key, value):
    return lambda d: d["objects"][index].__setitem__(key, value)


# (what is wrong, how the good dump is broken, a piece of the line that must say so).
BROKEN = [
    ("no screen", lambda d: d.pop("screen"), '"screen" must be'),
    ("a screen without a height", lambda d: d["screen"].pop("h"), '"screen" must be'),
    ("a screen of no width", lambda d: d["screen"].__setitem__("w", 0), '"screen" must be'),
    ("a key beside screen and objects", lambda d: d.__setitem__("frames", 3), 'not "frames"'),
    ("no objects", lambda d: d.__setitem__("objects", []), '"objects" must be'),
    ("an object that is no object", lambda d: d["objects"].append(3), "objects[5]: must be an object"),
    ("no path", lambda d: d["objects"][2].pop("path"), 'objects[2]: "path" must'),
    ("a path with an empty name", setting(2, "path", "Main//snare1"), 'objects[2]: "path" must'),
    ("a path from a slash", setting(0, "path", "/Main"), 'objects[0]: "path" must'),
    ("one path twice", setting(3, "path", "Main/Rockset/snare1"), "(Main/Rockset/snare1): the path appears twice"),
    ("an object whose parent is missing", setting(4, "path", "Menus/menu"), 'its parent "Menus" is not in the dump'),
    ("no active", without("active"), '"active" must be true or false'),
    ("active as a number", setting(2, "active", 1), '"active" must be true or false'),
    ("no rect", without("rect"), '"rect" must be [x, y, w, h]'),
    ("a rect of three numbers", setting(2, "rect", [1, 2, 3]), '"rect" must be [x, y, w, h]'),
    ("a rect holding a text", setting(2, "rect", [1, 2, "3", 4]), '"rect" must be [x, y, w, h]'),
    ("an empty sprite", setting(2, "sprite", ""), '"sprite" must be an asset path'),
    ("a colour of three channels", setting(2, "color", [1, 1, 1]), '"color" must be [r, g, b, a]'),
    ("a colour above 1", setting(2, "color", [2, 1, 1, 1]), '"color" must be [r, g, b, a]'),
    ("a text that is a number", setting(3, "text", 5), '"text" must be a text'),
    ("a font size of 0", setting(3, "fontPx", 0), '"fontPx" must be'),
    ("a sort order with a fraction", setting(0, "sortOrder", 1.5), '"sortOrder" must be a whole number'),
    ("a sort order that is true", setting(0, "sortOrder", True), '"sortOrder" must be a whole number'),
    ("an animator state that is a number", setting(1, "animator", 2), '"animator" must be'),
    ("a component that is a number", setting(2, "components", ["Image", 1]), '"components" must be a list'),
    ("a binding of an unknown event", setting(2, "bindings", {"tap": "Rockset.PlaySnare1"}), '"bindings" must be'),
    ("a binding without its component", setting(2, "bindings", {"click": "PlaySnare1"}), '"bindings" must be'),
    ("no bindings but an empty map", setting(2, "bindings", {}), '"bindings" must be'),
    ("focused false", setting(2, "focused", False), '"focused" must be true'),
    ("two focused objects", setting(2, "focused", True), "only one object has the key focus, not 2"),
]


class CheckDumpTest(unittest.TestCase):
    def run_tool(self, doc):
        folder = tempfile.mkdtemp(prefix="check dump ", dir=SCRATCH)
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        path = pathlib.Path(folder) / "a dump.json"
        path.write_text(json.dumps(doc) if not isinstance(doc, str) else doc, encoding="utf-8")
        return subprocess.run([sys.executable, str(TOOL), str(path)], capture_output=True, text=True)

    def test_a_dump_in_the_documented_shape_passes(self):
        result = self.run_tool(GOOD)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("5 objects, 2 with bindings, screen 1280x720", result.stdout)

    def test_each_broken_shape_is_named(self):
        for what, breaks, message in BROKEN:
            with self.subTest(what):
                doc = copy.deepcopy(GOOD)
                breaks(doc)
                result = self.run_tool(doc)
                self.assertEqual(result.returncode, 1, f"{what}: passed")
                # The first line names the fault; a broken path may also leave its children without a parent.
                problems = result.stderr.strip().splitlines()
                self.assertIn(message, problems[0], result.stderr)
                if "path" not in what:
                    self.assertEqual(len(problems), 1, result.stderr)

    def test_a_file_that_is_no_json_fails(self):
        result = self.run_tool('{"screen": ')
        self.assertEqual(result.returncode, 1)
        self.assertIn("a dump.json", result.stderr)


if __name__ == "__main__":
    if SCRATCH is not None:
        SCRATCH.mkdir(parents=True, exist_ok=True)
    unittest.main(argv=sys.argv[:1], verbosity=2)
