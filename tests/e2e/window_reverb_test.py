"""The real windowed executable under a virtual X server, driven with real X input (xdotool) and left free to
rest between clicks as it does for a user: reverb is switched on in the settings panel, a click closes the
menu, and a mouse hit on the snare 0.7 s later rings on with the room's reverb. What the window plays is
recorded through SDL's disk audio driver (no --capture-audio and no input file, both of which keep the
loop awake); the hit is found in the recording by its onset and its tail measured after the end of the
snare's own sample, so nothing depends on how fast the machine runs.

usage: window_reverb_test.py PULVANO_BINARY SOURCE_DIR SCRATCH_DIR
"""
import array, os, shutil, subprocess, sys, time, unittest, wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import click, find, run_headless, stored, virtual_display  # noqa: E402

BINARY, SOURCE, SCRATCH = sys.argv[1:4]
ASSETS = os.path.join(SOURCE, "assets")
RATE, FPS = 48000, 60
SLIDE = 30  # frames between the headless clicks that find the layout: longer than any slide
SNARE = os.path.join(ASSETS, "Audio", "Rock", "rock_snare1.wav")


def rms(values):
    return (sum(v * v for v in values) / max(1, len(values))) ** 0.5


def centre(dump, path):
    x, y, w, h = find(dump, path)["rect"]
    return round(x + w / 2), round(y + h / 2)


def clip_frames(path):
    """The snare's own sample as floats (its first channel): how long it sounds without any room."""
    with wave.open(path) as w:
        assert w.getsampwidth() == 2 and w.getframerate() == RATE, "a 16-bit 48 kHz sample"
        data = array.array("h", w.readframes(w.getnframes()))
        return [v / 32768 for v in data[::w.getnchannels()]]


def xdotool(*args, env):
    subprocess.run(["xdotool", *args], check=True, env=env, timeout=60, capture_output=True)


class WindowReverb(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(SCRATCH, ignore_errors=True)
        os.makedirs(SCRATCH)
        # A store as a user's earlier run leaves it: the recommendation acknowledged and lag optimisation
        # off (the reverb switch shows only then; hits take the one-shot source and its reverb).
        start = run_headless(BINARY, ASSETS, SCRATCH, "acknowledge", ["5 key-down Enter", "10 key-up Enter"], 20)
        cls.seed = start["db"]
        assert stored(cls.seed).get("ShowearphonesMSG") == 0, "the recommendation was not acknowledged"
        # Where the buttons are once each panel has slid in, from headless runs of the same screen.
        cls.closed = run_headless(BINARY, ASSETS, SCRATCH, "closed", [], 2, seed_db=cls.seed)
        events = click(cls.closed, "Controls/MenuButton", 2)
        cls.menu = run_headless(BINARY, ASSETS, SCRATCH, "menu", events, 2 + SLIDE, seed_db=cls.seed)
        events += click(cls.menu, "MainMenu/Panel/SettingsButton", 2 + SLIDE)
        cls.settings = run_headless(BINARY, ASSETS, SCRATCH, "settings", events, 2 + 2 * SLIDE, seed_db=cls.seed)
        # The reverb switch shows once lag optimisation is off; where, this run's layout says.
        events += click(cls.settings, "Settings/Panel/settingslagopt_img", 2 + 2 * SLIDE)
        cls.lag_off = run_headless(BINARY, ASSETS, SCRATCH, "lag-off", events, 2 + 3 * SLIDE, seed_db=cls.seed)

    def window_session(self, attempt):
        """Runs the window through the clicks and the hit; returns the left channel of what it played."""
        recording = os.path.join(SCRATCH, f"window audio {attempt}.raw")
        db = os.path.join(SCRATCH, f"window {attempt}.db")
        shutil.copyfile(self.seed, db)
        with virtual_display() as display:
            env = dict(os.environ, DISPLAY=display, PULVANO_ASSET_DIR=ASSETS, XDG_RUNTIME_DIR=SCRATCH,
                       # What the window plays, as 32-bit float stereo, at the pace of a 10 ms device buffer.
                       SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=recording, SDL_DISKAUDIODELAY="10",
                       JACK_DEFAULT_SERVER=f"pulvano-none-{os.getpid()}", JACK_NO_START_SERVER="1")
            app = subprocess.Popen([BINARY, "--screen", "1280x720", "--settings", db, "--midi", "off",
                                    "--audio-buffer", "480"],
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
            try:
                window = subprocess.run(["xdotool", "search", "--sync", "--name", "Pulvano"], check=True,
                                        env=env, timeout=60, capture_output=True, text=True).stdout.split()[0]

                def press(dump, path, pause):
                    x, y = centre(dump, path)
                    xdotool("mousemove", "--window", window, str(x), str(y), "click", "1", env=env)
                    time.sleep(pause)

                time.sleep(3.0)  # the first frame drawn, whatever the machine
                press(self.closed, "Controls/MenuButton", 1.0)
                press(self.menu, "MainMenu/Panel/SettingsButton", 1.0)
                press(self.settings, "Settings/Panel/settingslagopt_img", 1.0)  # lag optimisation off
                press(self.lag_off, "Settings/Panel/ReverbSwitch", 1.0)  # reverb on
                press(self.settings, "Settings/Panel/CloseButton", 1.0)
                press(self.menu, "MainMenu/Panel/CloseButton", 0.7)  # the click that closes the menu
                press(self.closed, "Main/Rockset/snare1", 3.0)  # the hit
                xdotool("key", "--window", window, "Escape", env=env)
                out, _ = app.communicate(timeout=60)
            finally:
                if app.poll() is None:
                    app.kill()
                    app.communicate()
        self.assertEqual(app.returncode, 0, out)
        self.assertEqual(stored(db).get("LagOpt"), 0, "lag optimisation was switched off")
        with open(recording, "rb") as f:
            samples = array.array("f", f.read())
        self.assertTrue(all(-1.0 <= v <= 1.0 for v in samples[::97]), "32-bit float samples")
        return samples[0::2]

    def test_a_hit_after_a_click_that_closes_the_menu_rings_with_the_reverb(self):
        dry = clip_frames(SNARE)
        dry_end = max(i for i, v in enumerate(dry) if abs(v) > 1e-5)
        # A run counts when the hit came between 0.6 s and 1.2 s after the closing click, as heard in the
        # recording: after the reverb's half-second pause, and before a loop that only woke at its
        # heartbeat would have brought the reverb back. A machine that stalls just then runs it again.
        for attempt in range(3):
            left = self.window_session(attempt)
            self.assertGreater(len(left), 5 * RATE, "the recording holds the whole run")
            peak = max(abs(v) for v in left)
            self.assertGreater(peak, 0.05, "something was heard")
            # Every sound that starts after 50 ms of near silence: the interface clicks, then the hit.
            onsets, run = [], 0
            for i, v in enumerate(left):
                if abs(v) > 0.02 * peak:
                    if run >= RATE // 20:
                        onsets.append(i)
                    run = 0
                else:
                    run += 1
            self.assertGreaterEqual(len(onsets), 7, "six clicks and the hit")
            closing, hit = onsets[-2], onsets[-1]
            gap = (hit - closing) / RATE
            print(f"attempt {attempt}: the hit {gap:.2f} s after the closing click", file=sys.stderr)
            if 0.6 <= gap <= 1.2:
                break
        else:
            self.fail("no run had its hit 0.6 to 1.2 s after the closing click")
        self.assertLess(hit + dry_end + RATE // 2, len(left), "the recording runs on after the hit")
        early = rms(left[hit:hit + RATE // 10])
        self.assertGreater(early, 0.3 * rms(dry[:RATE // 10]), "the hit is the snare at full level")
        # After the snare's own sample has ended, only the room's reverb still sounds: with the reverb back
        # when the hit came, about 1.5e-3 RMS; with it still paused (and back 0.5 s into the hit), a fifth.
        tail = left[hit + dry_end + RATE // 50:hit + dry_end + RATE // 2]
        print(f"the snare's sample is {dry_end / RATE:.2f} s; the tail after it {rms(tail):.2e} RMS", file=sys.stderr)
        self.assertGreater(rms(tail), 6e-4, "the hit rings on in the room after its sample")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
