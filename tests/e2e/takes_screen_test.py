#!/usr/bin/env python3
"""Takes on the screen, through the real executable: a take recorded with the record button and killed
with SIGKILL in the middle, offered again at the next start and kept with every hit written before the
kill; a take recorded, played back from the takes panel sample for sample, renamed, exported and deleted;
the metronome's panel (tempo, tap tempo, beats, level) remembered between runs and its count-in; and the
new controls clear of the menu and power buttons and the pads at three screen sizes.

usage: takes_screen_test.py PULVANO_BINARY SOURCE_DIR SCRATCH_DIR   (run with a python3 that has mido)
"""
import glob, json, os, shutil, signal, sqlite3, subprocess, sys, time, unittest

import mido

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import find, read_capture  # noqa: E402

BINARY, SOURCE, SCRATCH = sys.argv[1:4]
ASSETS = os.path.join(SOURCE, "assets")
FPS, RATE = 60, 48000
FRAME = RATE // FPS


def read_take(path):
    """(header values, hits as (frame, kit, pad, velocity)) of a take or journal file."""
    header, hits = {}, []
    with open(path) as f:
        for line in f.read().split("\n"):
            key, _, value = line.partition(" ")
            if key == "hit":
                frame, kit, pad, velocity = value.split()
                hits.append((int(frame), kit, pad, int(velocity)))
            elif key:
                header[key] = value
    return header, hits


class TakesOnScreen(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(SCRATCH, ignore_errors=True)
        cls.dir = os.path.join(SCRATCH, "with space")
        os.makedirs(cls.dir)
        cls.seed = os.path.join(cls.dir, "seed.db")
        cls.layout = cls.run_app(cls, "seed", ["5 key-down Enter", "6 key-up Enter"], 20, db=cls.seed,
                                 data=os.path.join(cls.dir, "seed-data"))

    def run_app(self, name, events, frames, db=None, data=None, screen="1280x720", extra=(), capture=False):
        script = os.path.join(self.dir, name + ".txt")
        with open(script, "w") as f:
            f.write("".join(line + "\n" for line in events))
        store = db or os.path.join(self.dir, name + ".db")
        if db is None and not os.path.exists(store):
            shutil.copyfile(self.seed, store)
        dump = os.path.join(self.dir, name + ".json")
        args = [BINARY, "--headless", "--fixed-fps", str(FPS), "--quit-after", str(frames), "--screen", screen,
                "--settings", store, "--input", script, "--dump-scene", dump, *extra]
        if capture:
            args += ["--capture-audio", os.path.join(self.dir, name + ".wav")]
        env = dict(os.environ, PULVANO_ASSET_DIR=ASSETS, XDG_DATA_HOME=data or os.path.join(self.dir, name + "-data"))
        r = subprocess.run(args, capture_output=True, text=True, timeout=300, env=env)
        assert r.returncode == 0, f"{name}: exit {r.returncode}\n{r.stderr}"
        with open(dump) as f:
            result = json.load(f)
        result["stderr"] = r.stderr
        return result

    def click(self, path, frame, dump=None):
        dump = dump or self.layout
        x, y, w, h = find(dump, path)["rect"]
        fx, fy = (x + w / 2) / dump["screen"]["w"], (y + h / 2) / dump["screen"]["h"]
        return [f"{frame} mouse-move {fx:.4f} {fy:.4f}", f"{frame} mouse-down {fx:.4f} {fy:.4f}",
                f"{frame + 1} mouse-up {fx:.4f} {fy:.4f}"]

    def open_takes(self, frame):
        menu = self.run_app("menu", self.click("Controls/MenuButton", 2), 40)
        return self.click("Controls/MenuButton", frame) + self.click("MainMenu/Panel/TakesButton", frame + 25, menu)

    def test_a_take_killed_mid_way_is_offered_again_with_every_hit_written(self):
        data = os.path.join(self.dir, "killed-data")
        takes = os.path.join(data, "pulvano", "takes")
        notes = [(36, 100), (38, 90), (42, 70), (49, 127), (45, 60)]
        events = self.click("Controls/RecordButton", 10)
        script = [(30 + 6 * i, notes[i % len(notes)]) for i in range(400)]
        events += [f"{frame} midi-note {n} {v}" for frame, (n, v) in script]
        path = os.path.join(self.dir, "killed.txt")
        with open(path, "w") as f:
            f.write("".join(line + "\n" for line in events))
        store = os.path.join(self.dir, "killed.db")
        shutil.copyfile(self.seed, store)
        env = dict(os.environ, PULVANO_ASSET_DIR=ASSETS, XDG_DATA_HOME=data)
        # Paced in real time, so the take is still being played when the kill comes.
        app = subprocess.Popen([BINARY, "--headless", "--realtime", "--fixed-fps", str(FPS), "--quit-after",
                                "100000", "--settings", store, "--input", path], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        seen = []
        try:
            deadline = time.monotonic() + 120
            while time.monotonic() < deadline and app.poll() is None:
                journals = glob.glob(os.path.join(takes, "*.journal"))
                if journals:
                    seen = read_take(journals[0])[1]
                    if len(seen) >= 20:
                        break
                time.sleep(0.02)
        finally:
            app.send_signal(signal.SIGKILL)
            app.wait()
        self.assertGreaterEqual(len(seen), 20, "the journal fills while the take is played")
        journals = glob.glob(os.path.join(takes, "*.journal"))
        self.assertEqual(len(journals), 1)
        header, written = read_take(journals[0])
        self.assertNotIn("length", header, "the take never ended")
        # Every hit written before the kill is there, in order, with its pad, velocity and frame: the
        # record button's click came up at frame 11, so the take starts there.
        pads = {36: "bassdrum", 38: "snare1", 42: "hihat", 49: "crash1", 45: "tom2"}
        expected = [((frame - 11) * FRAME, "ROCK", pads[n], v) for frame, (n, v) in script]
        self.assertGreaterEqual(len(written), len(seen))
        self.assertEqual(written, expected[:len(written)])

        # The next start offers it; "Keep" (the selected button) keeps it as a finished take.
        offered = self.run_app("offered", [], 30, data=data)
        title = find(offered, "Vantix/VantixStdL/PanelBox/Title")["text"]
        self.assertEqual(title, "Unfinished take")
        self.assertIn(f"{len(written)} hits", find(offered, "Vantix/VantixStdL/PanelBox/Desc")["text"])
        self.run_app("kept", ["20 key-down Enter", "21 key-up Enter"], 40, data=data)
        self.assertEqual(glob.glob(os.path.join(takes, "*.journal")), [])
        kept = glob.glob(os.path.join(takes, "*.take"))
        self.assertEqual(len(kept), 1)
        header, hits = read_take(kept[0])
        self.assertEqual(hits, written)
        self.assertEqual(int(header["length"]), written[-1][0] + RATE, "it ends a second after its last hit")
        # And nothing is offered after that.
        again = self.run_app("again", [], 30, data=data)
        self.assertFalse(any(o["path"].startswith("Vantix/VantixStd") for o in again["objects"]))

    def test_a_take_recorded_plays_back_sample_for_sample_and_is_renamed_exported_and_deleted(self):
        data = os.path.join(self.dir, "panel-data")
        takes = os.path.join(data, "pulvano", "takes")
        events = self.click("Controls/RecordButton", 10)
        events += ["30 midi-note 42 100", "37 midi-note 38 90", "45 midi-note 36 127"]
        events += self.click("Controls/RecordButton", 60)
        self.run_app("recorded", events, 70, data=data)
        [take] = glob.glob(os.path.join(takes, "*.take"))
        header, hits = read_take(take)
        self.assertEqual(header["name"], "Take 1")
        self.assertEqual([h[2] for h in hits], ["hihat", "snare1", "bassdrum"])
        self.assertEqual([h[0] for h in hits], [(30 - 11) * FRAME, (37 - 11) * FRAME, (45 - 11) * FRAME])
        self.assertEqual(int(header["length"]), (61 - 11) * FRAME)

        # Played from the panel while the hits' sounds of a live run are captured too: the playback is
        # the same sound, sample for sample, at its own place.
        live = self.run_app("live", ["30 midi-note 42 100", "37 midi-note 38 90", "45 midi-note 36 127"], 700,
                            data=os.path.join(self.dir, "live-data"), capture=True)
        panel = self.run_app("panel", self.open_takes(5), 80, data=data)
        play_at = 60
        played = self.run_app("played", self.open_takes(5) + self.click("Takes/Panel/Row1/Play", play_at, panel), 700,
                              data=data, capture=True)
        playing = self.run_app("playing", self.open_takes(5) + self.click("Takes/Panel/Row1/Play", play_at, panel),
                               play_at + 20, data=data)
        self.assertTrue(find(playing, "Takes/Panel/StatusText")["text"].startswith('Playing "Take 1"'))
        self.assertEqual(find(playing, "Takes/Panel/Row1/Play")["sprite"], "Art/UI/record_stop.svg")
        left, _ = read_capture(os.path.join(self.dir, "live.wav"))
        back, _ = read_capture(os.path.join(self.dir, "played.wav"))
        # The click came up at frame play_at + 1; the first hit sounds 0.1 s (the lead) after it, plus its frame.
        origin = (play_at + 1) * FRAME + RATE // 10
        start = origin + hits[0][0]
        first = 30 * FRAME
        length = 5 * RATE
        self.assertTrue(any(v != 0 for v in left[first:first + length]))
        self.assertEqual(back[start:start + length], left[first:first + length],
                         "playback is the recorded sound at its own place")

        # Renamed by typing, then exported and deleted.
        events = self.open_takes(5) + self.click("Takes/Panel/Row1/Rename", 60, panel)
        typed = ["G", "R", "O", "O", "V", "E", "Space", "2", "Enter"]
        for k, key in enumerate(typed):
            events += [f"{65 + 2 * k} key-down {key}", f"{66 + 2 * k} key-up {key}"]
        events += self.click("Takes/Panel/Row1/Export", 90, panel)
        exported = self.run_app("exported", events, 110, data=data)
        self.assertEqual(read_take(take)[0]["name"], "Groove 2")
        self.assertIn("open folder: file://", exported["stderr"])
        midi = os.path.join(takes, "exports", "Groove 2.mid")
        wav = os.path.join(takes, "exports", "Groove 2.wav")
        self.assertTrue(os.path.exists(wav))
        song = mido.MidiFile(midi)
        notes = [m for m in song if m.type == "note_on" and m.velocity > 0]
        self.assertEqual([(m.channel, m.note, m.velocity) for m in notes], [(9, 42, 100), (9, 38, 90), (9, 36, 127)])
        self.assertEqual(find(exported, "Takes/Panel/Row1/Name")["text"], "Groove 2  Rock")

        events = self.open_takes(5) + self.click("Takes/Panel/Row1/Delete", 60, panel)
        events += ["75 key-down Enter", "76 key-up Enter"]  # the question's selected button is "Keep"
        self.run_app("kept-take", events, 90, data=data)
        self.assertTrue(os.path.exists(take))
        events = self.open_takes(5) + self.click("Takes/Panel/Row1/Delete", 60, panel)
        events += ["75 key-down Left", "76 key-up Left", "77 key-down Enter", "78 key-up Enter"]
        deleted = self.run_app("deleted", events, 100, data=data)
        self.assertFalse(os.path.exists(take))
        self.assertFalse(find(deleted, "Takes/Panel/Row1")["active"])

    def test_the_metronome_panel_sets_tempo_beats_and_level_and_they_are_remembered(self):
        data = os.path.join(self.dir, "metronome-data")
        panel = self.run_app("metronome-open", self.click("Controls/TempoButton", 5), 40, data=data)
        events = self.click("Controls/TempoButton", 5)
        events += self.click("MetronomePanel/Panel/MuchFaster", 40, panel)   # 125
        events += self.click("MetronomePanel/Panel/Slower", 45, panel)       # 124
        events += self.click("MetronomePanel/Panel/FewerBeats", 50, panel)   # 3 beats
        events += self.click("MetronomePanel/Panel/Softer", 55, panel)       # level 6
        store = os.path.join(self.dir, "metronome.db")
        shutil.copyfile(self.seed, store)
        self.run_app("metronome-set", events, 70, db=store, data=data)
        with sqlite3.connect(store) as c:
            values = dict(c.execute("SELECT key, value FROM prefs WHERE key LIKE 'Metronome%'"))
        self.assertEqual({k: int(v) for k, v in values.items()},
                         {"MetronomeTempo": 124, "MetronomeBeats": 3, "MetronomeLevel": 6})
        # Remembered: the next run shows them and clicks at that tempo, three beats a bar.
        run = self.run_app("metronome-run", self.click("Controls/MetronomeButton", 10), 10 + 3 * FPS, db=store,
                           data=data, capture=True)
        self.assertEqual(find(run, "Controls/TempoButton/Label")["text"], "124")
        self.assertEqual(find(run, "Controls/MetronomeButton")["sprite"], "Art/UI/metronome_on.svg")
        left, _ = read_capture(os.path.join(self.dir, "metronome-run.wav"))
        onsets, silent = [], 1 << 20
        for i, s in enumerate(left):
            if s != 0.0 and silent >= 64:
                onsets.append((i, abs(s)))
            silent = silent + 1 if s == 0.0 else 0
        start = 11 * FRAME  # the click of the button is heard at the button's release
        beats = [(i, p) for i, p in onsets if i >= start + FRAME]
        self.assertGreaterEqual(len(beats), 4)
        for k, (i, _) in enumerate(beats):
            self.assertEqual(i, start + (k + 1) * 60 * RATE // 124)
        # Every third beat after the first is accented: louder.
        self.assertGreater(beats[2][1], beats[0][1])
        self.assertGreater(beats[2][1], beats[1][1])

        # Tap tempo: four taps half a second apart set 120 BPM.
        events = self.click("Controls/TempoButton", 5)
        for k in range(4):
            events += self.click("MetronomePanel/Panel/TapButton", 40 + 30 * k, panel)
        tapped = self.run_app("tapped", events, 200, db=store, data=data)
        self.assertEqual(find(tapped, "MetronomePanel/Panel/TempoText")["text"], "120 BPM")

    def test_a_count_in_bar_comes_before_the_take_when_the_metronome_runs(self):
        data = os.path.join(self.dir, "count-data")
        store = os.path.join(self.dir, "count.db")
        shutil.copyfile(self.seed, store)
        events = self.click("Controls/MetronomeButton", 5)
        events += self.click("Controls/RecordButton", 20)
        # 120 BPM, four beats: the bar of count-in lasts two seconds from the record button's release.
        events += ["60 midi-note 38 100", "150 midi-note 36 100"]
        events += self.click("Controls/RecordButton", 200)
        counting = self.run_app("count-in", events, 100, db=store, data=data)
        self.assertEqual(find(counting, "Controls/RecordTime")["text"], "Count-in")
        self.run_app("count", events, 220, db=store, data=data)
        [take] = glob.glob(os.path.join(data, "pulvano", "takes", "*.take"))
        _, hits = read_take(take)
        self.assertEqual(hits, [((150 - 21) * FRAME - 2 * RATE, "ROCK", "bassdrum", 100)])

    def test_the_new_controls_leave_the_menu_power_buttons_and_pads_clear_at_three_sizes(self):
        for screen in ("1280x720", "2400x1080", "720x1280"):
            dump = self.run_app("sizes-" + screen.replace("x", "-"), [], 5, screen=screen)
            taken = [find(dump, "Controls/" + n)["rect"] for n in ("MenuButton", "PowerButton")]
            taken += [o["rect"] for o in dump["objects"]
                      if o["path"].startswith("Main/Rockset/") and o["path"].count("/") == 2 and "drumaudio" not in o["path"]]
            for name in ("MetronomeButton", "TempoButton", "RecordButton", "RecordTime"):
                x, y, w, h = find(dump, "Controls/" + name)["rect"]
                sw, sh = dump["screen"]["w"], dump["screen"]["h"]
                self.assertTrue(0 <= x and x + w <= sw and 0 <= y and y + h <= sh, f"{screen} {name} on screen")
                for ox, oy, ow, oh in taken:
                    overlap = x < ox + ow and ox < x + w and y < oy + oh and oy < y + h
                    self.assertFalse(overlap, f"{screen}: {name} covers {[ox, oy, ow, oh]}")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
