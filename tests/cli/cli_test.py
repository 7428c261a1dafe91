#!/usr/bin/env python3
"""Runs the real executable headless (and once in a window) and checks what it writes and how it fails.

usage: cli_test.py PULVANO_BINARY SOURCE_DIR SCRATCH_DIR
"""
import json, os, re, shutil, struct, subprocess, sys, unittest

BINARY, SOURCE, SCRATCH = sys.argv[1:4]
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
from e2e_support import virtual_display  # noqa: E402


def run(*args, timeout=60):
    env = dict(os.environ, PULVANO_ASSET_DIR=os.path.join(SOURCE, "assets"))
    return subprocess.run([BINARY, *args], capture_output=True, text=True, timeout=timeout, env=env)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    return struct.unpack(">II", head[16:24])


class HeadlessRun(unittest.TestCase):
    def setUp(self):
        self.dir = os.path.join(SCRATCH, self.id().split(".")[-1])
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(self.dir)
        self.settings = os.path.join(self.dir, "settings.db")

    def path(self, name):
        return os.path.join(self.dir, name)

    def test_writes_a_frame_and_a_dump_of_the_screen_size_asked_for(self):
        for w, h in ((1280, 720), (720, 1280), (900, 900)):
            frame, dump = self.path(f"f{w}.png"), self.path(f"d{w}.json")
            r = run("--headless", "--fixed-fps", "60", "--quit-after", "3", "--screen", f"{w}x{h}",
                    "--settings", self.settings, "--capture-frame", frame, "--dump-scene", dump)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(png_size(frame), (w, h))
            with open(dump) as f:
                doc = json.load(f)
            self.assertEqual(doc["screen"], {"w": w, "h": h})
            paths = [o["path"] for o in doc["objects"]]
            self.assertEqual(len(paths), len(set(paths)))
            for o in doc["objects"]:
                self.assertIsInstance(o["active"], bool)
                self.assertEqual(len(o["rect"]), 4)
            checker = os.path.join(SOURCE, "tools", "check-scene-dump")
            c = subprocess.run([sys.executable, checker, dump], capture_output=True, text=True)
            self.assertEqual(c.returncode, 0, c.stdout + c.stderr)

    def test_a_malformed_input_line_stops_the_run_with_its_number(self):
        script = self.path("input.txt")
        with open(script, "w") as f:
            f.write("1 touch-down 1 0.5 0.5\n2 touch-up 1 0.5\n")
        r = run("--headless", "--quit-after", "5", "--settings", self.settings, "--input", script)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("line 2", r.stderr)

    def test_bad_options_and_missing_files_are_named(self):
        r = run("--headless", "--screen", "wide")
        self.assertEqual(r.returncode, 2)
        self.assertIn("--screen", r.stderr)
        r = run("--bogus")
        self.assertEqual(r.returncode, 2)
        self.assertIn("--bogus", r.stderr)
        r = run("--headless", "--audio-timing", "soon")
        self.assertEqual(r.returncode, 2)
        self.assertIn("--audio-timing needs stamped or next-block", r.stderr)
        r = run("--headless", "--midi", "maybe")
        self.assertEqual(r.returncode, 2)
        self.assertIn("--midi needs on or off", r.stderr)
        for mode in ("stamped", "next-block"):
            r = run("--headless", "--quit-after", "1", "--settings", self.settings, "--audio-timing", mode)
            self.assertEqual(r.returncode, 0, r.stderr)
        r = run("--headless", "--quit-after", "1", "--settings", self.settings, "--scene", "Scenes/Nope.json")
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("Scenes/Nope.json", r.stderr)
        r = run("--headless", "--quit-after", "1", "--settings", self.settings, "--input", self.path("none.txt"))
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("none.txt", r.stderr)

    def test_escape_quits_before_the_frame_limit(self):
        script = self.path("escape.txt")
        with open(script, "w") as f:
            f.write("2 key-down Escape\n")
        r = run("--headless", "--fixed-fps", "60", "--quit-after", "100000", "--settings", self.settings,
                "--input", script, timeout=30)
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_an_output_that_cannot_be_written_fails_the_run_after_the_others_are_written(self):
        outputs = {"--capture-frame": "frame.png", "--capture-audio": "audio.wav", "--dump-scene": "dump.json"}
        for broken in outputs:
            with self.subTest(broken=broken):
                folder = self.path(broken.strip("-"))
                os.makedirs(folder)
                args, written = [], []
                for option, name in outputs.items():
                    # A path inside a file cannot be made.
                    target = os.path.join(folder, "not-a-folder", name) if option == broken else os.path.join(folder, name)
                    args += [option, target]
                    if option != broken:
                        written.append(target)
                with open(os.path.join(folder, "not-a-folder"), "w") as f:
                    f.write("a file")
                r = run("--headless", "--fixed-fps", "60", "--quit-after", "3", "--settings", self.settings, *args)
                self.assertNotEqual(r.returncode, 0, r.stderr)
                self.assertIn(os.path.join(folder, "not-a-folder", outputs[broken]), r.stderr)
                for target in written:
                    self.assertGreater(os.path.getsize(target), 0, target)

    def test_an_input_script_that_is_not_a_regular_file_is_named(self):
        fifo = self.path("pipe")
        os.mkfifo(fifo)
        for script, expected in ((self.dir, "is a folder"), (fifo, "not a regular file"),
                                 ("/dev/zero", "not a regular file")):
            with self.subTest(script=script):
                r = run("--headless", "--quit-after", "5", "--settings", self.settings, "--input", script,
                        timeout=30)
                self.assertNotEqual(r.returncode, 0)
                self.assertIn(script, r.stderr)
                self.assertIn(expected, r.stderr)


class WindowRun(unittest.TestCase):
    def test_only_the_apps_own_lines_reach_the_terminal(self):
        """A window with MIDI on and no JACK server: the sound libraries print nothing of their own, and the
        missing server is a line of the app's log at information level."""
        folder = os.path.join(SCRATCH, "window")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        with virtual_display() as display:
            env = dict(os.environ, PULVANO_ASSET_DIR=os.path.join(SOURCE, "assets"), DISPLAY=display,
                       SDL_AUDIODRIVER="dummy", XDG_RUNTIME_DIR=folder,
                       # A JACK server name of this run's own, so that a user's running server is not found.
                       JACK_DEFAULT_SERVER=f"pulvano-none-{os.getpid()}", JACK_NO_START_SERVER="1")
            r = subprocess.run([BINARY, "--midi", "on", "--quit-after", "120", "--settings",
                                os.path.join(folder, "settings.db")],
                               capture_output=True, text=True, timeout=120, env=env)
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = (r.stdout + r.stderr).splitlines()
        strangers = [line for line in lines if not re.match(r"\[(info|error)\] ", line)]
        self.assertEqual(strangers, [], "lines that are not the app's log:\n" + r.stdout + r.stderr)
        self.assertIn("[info] MIDI: no JACK server is running (yet)", lines)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
