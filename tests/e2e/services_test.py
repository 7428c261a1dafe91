#!/usr/bin/env python3
"""The online services through the real executables, headless: the reference server (pulvano-services)
on a free loopback port, and the app pointed at it with --services. A remote "AppVersion" above the
app's raises the "Update required" popup, whose "OK" quits; the start-of-run event reaches the server
once per run; with no services answering the app starts and plays; a silent server never holds up the
quit. Nothing here talks to any address but loopback.

usage: services_test.py PULVANO_BINARY SERVICES_BINARY SOURCE_DIR SCRATCH_DIR
"""
import json, os, shutil, socket, sqlite3, subprocess, sys, threading, time, unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import stored  # noqa: E402

BINARY, SERVER, SOURCE, SCRATCH = sys.argv[1:5]
ASSETS = os.path.join(SOURCE, "assets")
DIALOG = "Vantix/VantixStdL"


# Bound, never listening, until the run ends: connecting is refused, and no server of a test running
# beside this one, nor an outgoing connection, can be given the port.
_reserved_ports = []


def closed_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    _reserved_ports.append(s)
    return s.getsockname()[1]


class ReferenceServer:
    def __init__(self, data):
        self.data = data
        os.makedirs(data, exist_ok=True)
        self.proc = subprocess.Popen([SERVER, "--port", "0", "--data", data], stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True)
        line = self.proc.stdout.readline()
        assert "listening on http://127.0.0.1:" in line, line
        self.url = line.split()[3]
        # The request log is drained so the server never blocks on a full pipe.
        self.log = []
        threading.Thread(target=lambda: self.log.extend(self.proc.stdout), daemon=True).start()

    def set_values(self, values):
        with open(os.path.join(self.data, "remote-config.json"), "w") as f:
            json.dump(values, f)

    def events(self, name):
        with sqlite3.connect(os.path.join(self.data, "services.db")) as c:
            return c.execute("SELECT count(*) FROM events WHERE name = ?", (name,)).fetchone()[0]

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=30)


class SilentServer:
    """Takes connections on loopback and never answers."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.url = "http://127.0.0.1:%d" % self.sock.getsockname()[1]
        self.held = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        try:
            while True:
                self.held.append(self.sock.accept()[0])
        except OSError:
            pass

    def stop(self):
        self.sock.close()
        for c in self.held:
            c.close()


class Services(unittest.TestCase):
    def setUp(self):
        self.dir = os.path.join(SCRATCH, self.id().split(".")[-1])
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(self.dir)
        self.db = os.path.join(self.dir, "settings.db")
        self.runs = 0
        self.server = None

    def tearDown(self):
        if self.server:
            self.server.stop()

    def acknowledge_recommendation(self):
        with sqlite3.connect(self.db) as c:
            c.execute("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value NOT NULL)")
            c.execute("INSERT OR REPLACE INTO prefs VALUES ('ShowearphonesMSG', 'int', 0)")

    def run_app(self, services, frames, events=()):
        """Runs the app paced in real time, so that answers arrive within its frames; returns the
        process, the dump and the run's wall time."""
        self.runs += 1
        script = os.path.join(self.dir, f"input{self.runs}.txt")
        dump = os.path.join(self.dir, f"dump{self.runs}.json")
        with open(script, "w") as f:
            f.write("".join(e + "\n" for e in events))
        args = [BINARY, "--headless", "--fixed-fps", "60", "--realtime", "--quit-after", str(frames),
                "--settings", self.db, "--input", script, "--dump-scene", dump, "--services", services]
        began = time.monotonic()
        r = subprocess.run(args, capture_output=True, text=True, timeout=120,
                           env=dict(os.environ, PULVANO_ASSET_DIR=ASSETS))
        took = time.monotonic() - began
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(dump) as f:
            d = json.load(f)
        d["by_path"] = {o["path"]: o for o in d["objects"]}
        return r, d, took

    def test_a_higher_remote_version_asks_for_an_update_whose_ok_quits(self):
        self.server = ReferenceServer(os.path.join(self.dir, "server"))
        self.server.set_values({"AppVersion": "1.5"})
        self.acknowledge_recommendation()
        _, d, _ = self.run_app(self.server.url, frames=120)
        o = d["by_path"]
        self.assertIn(DIALOG, o, "the popup is up")
        self.assertEqual(o[DIALOG + "/PanelBox/Title"]["text"], "Update required")
        self.assertEqual(o[DIALOG + "/PanelBox/Desc"]["text"], "Update to latest version from the App Store")
        self.assertEqual(o[DIALOG + "/PanelBox/Buttons/Button1/Label"]["text"], "OK")
        self.assertEqual([o[DIALOG + f"/PanelBox/Buttons/Button{k}"]["active"] for k in (1, 2, 3)],
                         [True, False, False])

        # The next run clicks its OK, and the app quits long before its frame limit (30 s).
        x, y, w, h = o[DIALOG + "/PanelBox/Buttons/Button1"]["rect"]
        cx, cy = (x + w / 2) / d["screen"]["w"], (y + h / 2) / d["screen"]["h"]
        _, _, took = self.run_app(self.server.url, frames=1800,
                                  events=[f"120 mouse-down {cx:.4f} {cy:.4f}", f"122 mouse-up {cx:.4f} {cy:.4f}"])
        self.assertLess(took, 20, "OK quit the app")

    def test_an_equal_remote_version_asks_nothing(self):
        self.server = ReferenceServer(os.path.join(self.dir, "server"))
        self.server.set_values({"AppVersion": "1.0"})
        self.acknowledge_recommendation()
        _, d, _ = self.run_app(self.server.url, frames=120)
        self.assertNotIn(DIALOG, d["by_path"])

    def test_the_start_of_run_event_reaches_the_server_once_per_run(self):
        self.server = ReferenceServer(os.path.join(self.dir, "server"))
        open(self.db, "w").close()  # an empty settings file
        for run in (1, 2):
            self.run_app(self.server.url, frames=120)
            self.assertEqual(self.server.events("runStarted"), run)
            s = stored(self.db)
            self.assertEqual((s.get("analyticsInitialConsentGiven"), s.get("analyticsOptedIn")), (1, 1))
        identity = os.path.join(self.dir, "settings-services", "identity.json")
        self.assertEqual(os.stat(identity).st_mode & 0o777, 0o600)
        with open(identity) as f:
            token = json.load(f)["token"]
        self.assertFalse(any(token in line for line in self.server.log), "the token is never logged")

    def test_with_no_services_answering_the_app_starts_and_plays(self):
        self.acknowledge_recommendation()
        r, d, _ = self.run_app(f"http://127.0.0.1:{closed_port()}", frames=60,
                               events=["30 mouse-down 0.5 0.6", "34 mouse-up 0.5 0.6"])
        self.assertIn("No settings loaded this session; using default values.", r.stderr)
        self.assertIn("Main/Rockset", d["by_path"])
        self.assertNotIn(DIALOG, d["by_path"])
        self.assertFalse(os.path.exists(os.path.join(self.dir, "settings-services", "identity.json")))

    def test_a_silent_server_never_holds_up_the_quit(self):
        silent = SilentServer()
        try:
            self.acknowledge_recommendation()
            # Escape at 0.5 s, while every request waits for an answer that never comes; the requests'
            # own time-outs (10 s to connect, 30 s in all) would show in the run's length.
            _, _, took = self.run_app(silent.url, frames=3600, events=["30 key-down Escape"])
            self.assertGreater(len(silent.held), 0, "requests were in flight")
            # Well under the 30 s a held request would take, with room for a slow start on a loaded machine.
            self.assertLess(took, 20)
        finally:
            silent.stop()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
