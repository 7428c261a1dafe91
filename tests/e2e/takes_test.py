#!/usr/bin/env python3
"""Takes through the real executable: a script of hits on several pads (touch, mouse, keys and MIDI, at
known frames and velocities) recorded with --record and read back by an outside MIDI reader; that file
rendered with --render, each note's onset found in the sound and a live capture of the same hits compared
sample for sample with the rendering; files that cannot be read; the metronome of --metronome heard on its
beats in a capture.

Headless runs mix in step with the frames and start each sound with the block after its event, so a hit
delivered before frame F sounds at output frame F × 800 exactly: the delay of a headless run's audio is 0.

usage: takes_test.py PULVANO_BINARY SOURCE_DIR SCRATCH_DIR   (run with a python3 that has mido)
"""
import json, os, shutil, sqlite3, subprocess, sys, unittest

import mido

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import find, read_capture  # noqa: E402

BINARY, SOURCE, SCRATCH = sys.argv[1:4]
ASSETS = os.path.join(SOURCE, "assets")
FPS, RATE = 60, 48000
FRAME = RATE // FPS
MS = RATE // 1000


def midi_notes(path):
    """(seconds, channel, note, velocity) of every note-on with a velocity, through the file's tempo map."""
    out, now = [], 0.0
    for message in mido.MidiFile(path):  # iterating a file yields times in seconds
        now += message.time
        if message.type == "note_on" and message.velocity > 0:
            out.append((now, message.channel, message.note, message.velocity))
    return out


class Takes(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = os.path.join(SCRATCH, "a folder with spaces")
        shutil.rmtree(SCRATCH, ignore_errors=True)
        os.makedirs(cls.dir)
        cls.env = dict(os.environ, PULVANO_ASSET_DIR=ASSETS, XDG_DATA_HOME=os.path.join(cls.dir, "data"))
        # A store where the start-up recommendation has been acknowledged, so keys and pointers reach the kit.
        cls.db = os.path.join(cls.dir, "seed.db")
        cls.run_app("seed", ["5 key-down Enter", "6 key-up Enter"], 20, db=cls.db, dump=True)
        cls.layout = cls.last_dump

    @classmethod
    def run_app(cls, name, events, frames, db=None, dump=False, extra=(), check=True):
        script = os.path.join(cls.dir, name + ".txt")
        with open(script, "w") as f:
            f.write("".join(line + "\n" for line in events))
        store = os.path.join(cls.dir, name + ".db")
        if db is None:
            shutil.copyfile(cls.db, store)
        args = [BINARY, "--headless", "--fixed-fps", str(FPS), "--quit-after", str(frames),
                "--settings", db or store, "--input", script, *extra]
        if dump:
            args += ["--dump-scene", os.path.join(cls.dir, name + ".json")]
        r = subprocess.run(args, capture_output=True, text=True, timeout=300, env=cls.env)
        if check:
            assert r.returncode == 0, f"{name}: exit {r.returncode}\n{r.stderr}"
        if dump:
            with open(os.path.join(cls.dir, name + ".json")) as f:
                cls.last_dump = json.load(f)
        return r

    def render(self, midi, out, *extra):
        return subprocess.run([BINARY, "--render", midi, "--out", out, "--settings", self.db, *extra],
                              capture_output=True, text=True, timeout=300, env=self.env)

    def centre(self, path):
        x, y, w, h = find(self.layout, path)["rect"]
        return (x + w / 2) / self.layout["screen"]["w"], (y + h / 2) / self.layout["screen"]["h"]

    def test_every_way_of_playing_is_recorded_with_its_note_velocity_and_time(self):
        tx, ty = self.centre("Main/Rockset/tom2")
        mx, my = self.centre("Main/Rockset/crash1")
        # (frame, input lines, note, velocity): MIDI at several velocities, a key, a touch and a mouse click.
        script = [
            (10, ["10 midi-note 38 100"], 38, 100),
            (17, ["17 midi-note 36 127"], 36, 127),
            (23, ["23 midi-note 42 64"], 42, 64),
            (31, ["31 key-down Space", "33 key-up Space"], 36, 127),
            (40, [f"40 touch-down 1 {tx:.4f} {ty:.4f}", f"42 touch-up 1 {tx:.4f} {ty:.4f}"], 45, 127),
            (52, [f"52 mouse-move {mx:.4f} {my:.4f}", f"52 mouse-down {mx:.4f} {my:.4f}",
                  f"53 mouse-up {mx:.4f} {my:.4f}"], 49, 127),
            (61, ["61 midi-note 57 20"], 57, 20),
            (62, ["62 midi-note 55 1"], 55, 1),
            (75, ["75 midi-note 59 90"], 51, 90),  # a second ride falls back to the rock kit's ride
            (90, ["90 key-down 0", "91 key-up 0"], 52, 127),
        ]
        events = [line for _, lines, _, _ in script for line in lines]
        record = os.path.join(self.dir, "every way.mid")
        self.run_app("every way", events, 120, extra=["--record", record])
        notes = midi_notes(record)
        self.assertEqual([(c, n, v) for _, c, n, v in notes], [(9, n, v) for _, _, n, v in script])
        offsets = [t - frame / FPS for (t, *_), (frame, *_) in zip(notes, script)]
        # The one constant offset of a headless run is 0: every hit sounds with the block after its frame.
        self.assertLessEqual(max(offsets) - min(offsets), 0.001, offsets)
        self.assertLess(abs(offsets[0]), 0.001, offsets)
        with mido.MidiFile(record) as m:
            self.assertIn(m.type, (0, 1))
            tempos = [msg.tempo for track in m.tracks for msg in track if msg.type == "set_tempo"]
        self.assertEqual(tempos, [500000], "the stored tempo (120 BPM) is in the file")

    def test_a_rendering_starts_each_note_at_its_time_and_matches_a_live_capture(self):
        # MIDI notes only: they play while the start-up recommendation is shown, and nothing else sounds.
        hits = [(8, 38, 100), (20, 36, 127), (20, 42, 90), (33, 45, 70), (47, 49, 127), (60, 38, 30),
                (64, 40, 127), (77, 51, 100)]
        # Both ways the app sounds a strike: lag optimisation on (the pool, its default) and off (the kit's
        # one-shot source); the rendering follows the stored setting as the live run does.
        for lag in (1, 0):
            store = os.path.join(self.dir, f"lag {lag}.db")
            with sqlite3.connect(store) as c:
                c.execute("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value NOT NULL)")
                c.execute("INSERT INTO prefs VALUES ('LagOpt', 'int', ?)", (lag,))
            live = os.path.join(self.dir, f"live {lag}.wav")
            record = os.path.join(self.dir, f"live {lag}.mid")
            self.run_app(f"live {lag}", [f"{f} midi-note {n} {v}" for f, n, v in hits], 150, db=store,
                         extra=["--record", record, "--capture-audio", live])
            rendered = os.path.join(self.dir, f"rendered {lag}.wav")
            r = subprocess.run([BINARY, "--render", record, "--out", rendered, "--settings", store],
                               capture_output=True, text=True, timeout=300, env=self.env)
            self.assertEqual(r.returncode, 0, r.stderr)
            left, right = read_capture(rendered)
            live_left, live_right = read_capture(live)
            overlap = min(len(left), len(live_left))
            self.assertGreater(overlap, 80 * FRAME)
            self.assertEqual(left[:overlap], live_left[:overlap], f"lag {lag}: the rendering is the live sound")
            self.assertEqual(right[:overlap], live_right[:overlap])
        record = os.path.join(self.dir, "live 1.mid")

        # Each note's onset: the first sample where the rendering of the notes up to it differs from the
        # rendering of the notes before it.
        song = mido.MidiFile(record)
        times = [t for t, *_ in midi_notes(record)]
        previous = None
        for count in range(len(hits) + 1):
            part = mido.MidiFile(type=0, ticks_per_beat=song.ticks_per_beat)
            track, seen, now = mido.MidiTrack(), 0, 0
            for msg in song.tracks[0]:
                now += msg.time
                if msg.type == "note_on" and msg.velocity > 0:
                    seen += 1
                    if seen > count:
                        continue
                track.append(msg.copy(time=now))
            absolute = 0
            for msg in track:  # back to delta times
                msg.time, absolute = msg.time - absolute, msg.time
            part.tracks.append(track)
            path = os.path.join(self.dir, f"part {count}.mid")
            part.save(path)
            out = os.path.join(self.dir, f"part {count}.wav")
            r = self.render(path, out)
            self.assertEqual(r.returncode, 0, r.stderr)
            now_left, _ = read_capture(out)
            if previous is not None:
                # The shorter rendering is silent beyond its end.
                before = list(previous) + [0.0] * max(0, len(now_left) - len(previous))
                onset = next((i for i in range(len(now_left)) if before[i] != now_left[i]), len(now_left))
                expected = round(times[count - 1] * RATE)
                if count >= 2 and times[count - 1] == times[count - 2]:
                    # Two notes at once: the second from the same frame, not a block later. A recording may
                    # begin with a few zero samples (the first of its fade-in), which change nothing.
                    self.assertGreaterEqual(onset, expected)
                    self.assertLess(onset - expected, 8)
                self.assertLessEqual(abs(onset - expected), MS, f"note {count}: onset {onset}, time {expected}")
            previous = now_left

    def test_a_flac_rendering_on_another_kit(self):
        record = os.path.join(self.dir, "jazz.mid")
        # The jazz kit's third crash has a note of its own (59), so a take of it renders back onto it.
        self.run_app("jazz", ["10 midi-note 59 110"], 30, extra=["--record", record])
        out = os.path.join(self.dir, "jazz.flac")
        r = self.render(record, out, "--kit", "jazz")
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(out, "rb") as f:
            self.assertEqual(f.read(4), b"fLaC")

    def test_a_midi_file_that_cannot_be_read_stops_with_its_reason_and_writes_nothing(self):
        cases = {
            "not midi.mid": b"RIFF\x00\x00\x00\x00WAVE",
            "cut short.mid": b"MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0MTrk\x00\x00\x00\x20\x00\x99",
            "bad event.mid": b"MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0MTrk\x00\x00\x00\x04\x00\x40\x40\x40",
        }
        for name, data in cases.items():
            path = os.path.join(self.dir, name)
            with open(path, "wb") as f:
                f.write(data)
        cases["missing.mid"] = None
        cases_dir = os.path.join(self.dir, "a folder.mid")
        os.makedirs(cases_dir, exist_ok=True)
        for name in list(cases) + ["a folder.mid"]:
            out = os.path.join(self.dir, name + ".wav")
            r = self.render(os.path.join(self.dir, name), out)
            self.assertEqual(r.returncode, 1, f"{name}: {r.stderr}")
            self.assertIn("cannot render", r.stderr, name)
            self.assertFalse(os.path.exists(out), name)
            self.assertFalse(os.path.exists(out + ".part"), name)

    def test_the_command_line_metronome_clicks_on_every_beat(self):
        capture = os.path.join(self.dir, "click.wav")
        self.run_app("click", [], 60 * 9, extra=["--metronome", "100", "--capture-audio", capture])
        left, _ = read_capture(capture)
        onsets, silent = [], 1 << 20
        for i, s in enumerate(left):
            if s != 0.0 and silent >= 64:
                onsets.append(i)
            silent = silent + 1 if s == 0.0 else 0
        self.assertEqual(onsets, [k * 60 * RATE // 100 for k in range(15)])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
