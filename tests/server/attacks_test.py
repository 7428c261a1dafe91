#!/usr/bin/env python3
"""The reference server (the real pulvano-services on loopback) under small, bounded versions of the
attacks one client with no sign-in could make: a body sent in endless chunks, a flood of header lines,
connections that trickle a byte at a time, a large Content-Length with no body, framings that read two
ways, floods of sign-ins and batches, and a flood of connections. Each is refused or bounded; a probe from
another client (127.0.0.2) is answered throughout within a generous deadline; the server's resident memory
after each stays under 100 MB.

usage: attacks_test.py SERVICES_BINARY SCRATCH_DIR [MEMORY_MB]
(a sanitizer build's shadow memory and quarantine count in its resident size: it passes its own bound)
"""
import json, os, shutil, socket, sqlite3, sys, threading, time, unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from server_support import Probe, Server, connect, read_all, request, status_of  # noqa: E402

SERVER, SCRATCH = sys.argv[1:3]
MEMORY_MB = float(sys.argv[3]) if len(sys.argv) > 3 else 100


class AttackTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(SCRATCH, ignore_errors=True)
        cls.data = os.path.join(SCRATCH, "data")
        # Eight request threads, short deadlines so the test is short, small quotas so floods end soon.
        cls.server = Server(SERVER, cls.data, "--threads", "8", "--header-timeout", "2", "--body-timeout", "3",
                            "--max-connections-per-address", "60", "--signins-per-address", "20",
                            "--batches-per-identity", "10", "--kilobytes-per-identity", "64")

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def setUp(self):
        self.probe = Probe(self.server.port)

    def tearDown(self):
        self.probe.stop()
        print(f"  probe: {len(self.probe.times)} answers, slowest {max(self.probe.times, default=0):.3f} s; "
              f"server resident {self.server.resident_mb():.1f} MB", flush=True)
        self.assertEqual(self.probe.failures, [], "the probe from another client went unanswered")
        self.assertGreater(len(self.probe.times), 0)
        self.assertLess(self.server.resident_mb(), MEMORY_MB)

    def identities(self):
        with sqlite3.connect(os.path.join(self.data, "services.db")) as c:
            return c.execute("SELECT count(*) FROM identities").fetchone()[0]

    def test_a_body_sent_in_endless_chunks_ends_its_connection(self):
        before = self.identities()
        s = connect(self.server.port)
        s.sendall(b"POST /auth/anonymous HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n"
                  b"Content-Type: application/json\r\n\r\n")
        piece = b"x" * 65536
        chunk = b"%x\r\n" % len(piece) + piece + b"\r\n"
        sent, ended = 0, False
        s.sendall(b"10\r\n" + b'{"a": "' + b"x" * 9 + b"\r\n")
        # 2 MB is what the test means to send; up to 64 MB are allowed for the kernel's buffers to fill.
        while sent < 64 << 20:
            try:
                s.sendall(chunk)
            except OSError:
                ended = True
                break
            sent += len(chunk)
            if sent >= 2 << 20:
                answer, how = read_all(s)
                self.assertNotEqual(status_of(answer), 200)
                ended = how in ("closed", "reset")
                break
        s.close()
        self.assertTrue(ended, f"the server still took the body after {sent} bytes")
        self.assertEqual(self.identities(), before)

    def test_a_flood_of_header_lines_is_refused(self):
        s = connect(self.server.port)
        lines = b"".join(b"X-Filler-%d: y\r\n" % i for i in range(100_000))
        answer, how = b"", "sent"
        try:
            s.sendall(b"GET /status HTTP/1.1\r\nHost: x\r\n" + lines + b"\r\n")
        except OSError:
            how = "reset while sending"
        if how == "sent":
            answer, how = read_all(s)
        s.close()
        self.assertIn(status_of(answer), (None, 400, 413, 431), answer[:200])
        self.assertIn(how, ("closed", "reset", "reset while sending"))

    def test_trickling_connections_hold_no_worker_and_are_cut_at_their_deadline(self):
        held = []
        for _ in range(50):
            s = connect(self.server.port)
            s.sendall(b"GET /status HTTP/1.1\r\nHost: x\r\nX-Slow: ")
            held.append(s)
        cut = [None] * len(held)
        start = time.monotonic()
        # A byte every half second each; the header deadline is 2 s. Bounded at 30 s in all.
        while time.monotonic() - start < 30 and None in cut:
            for i, s in enumerate(held):
                if cut[i] is None:
                    try:
                        s.sendall(b"a")
                        s.setblocking(False)
                        try:
                            if s.recv(1 << 16) == b"":
                                cut[i] = time.monotonic() - start
                        except BlockingIOError:
                            pass
                        s.setblocking(True)
                    except OSError:
                        cut[i] = time.monotonic() - start
            time.sleep(0.5)
        for s in held:
            s.close()
        self.assertNotIn(None, cut, "a trickling connection outlived every deadline")

    def test_a_large_content_length_without_a_body_is_answered_413_at_once(self):
        s = connect(self.server.port, timeout=20)
        s.sendall(b"POST /analytics/events HTTP/1.1\r\nHost: x\r\nContent-Length: 10000000\r\n\r\n")
        answer, how = read_all(s)
        s.close()
        self.assertEqual(status_of(answer), 413)
        self.assertEqual(how, "closed", "answered before the body deadline, and the connection ended")
        self.assertIn(b'"error"', answer)

    def test_framings_that_read_two_ways_are_refused_and_the_connection_closed(self):
        smuggled = b"GET /nowhere-smuggled HTTP/1.1\r\nHost: x\r\n\r\n"
        cases = {
            "two equal lengths": b"Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}",
            "two lengths": b"Content-Length: 2\r\nContent-Length: 48\r\n\r\n{}",
            "length and chunked": b"Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
            "chunked and length": b"Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n0\r\n\r\n",
            "length not a number": b"Content-Length: abc\r\n\r\n{}",
            "signed length": b"Content-Length: +2\r\n\r\n{}",
            "negative length": b"Content-Length: -1\r\n\r\n{}",
            "length list": b"Content-Length: 2, 2\r\n\r\n{}",
            "two codings": b"Transfer-Encoding: chunked\r\nTransfer-Encoding: identity\r\n\r\n0\r\n\r\n",
            "unknown coding": b"Transfer-Encoding: xchunked\r\n\r\n0\r\n\r\n",
            "space before colon": b"Transfer-Encoding : chunked\r\n\r\n0\r\n\r\n",
        }
        for name, rest in cases.items():
            with self.subTest(name):
                s = connect(self.server.port)
                s.sendall(b"POST /auth/anonymous HTTP/1.1\r\nHost: x\r\n" + rest + smuggled)
                answer, how = read_all(s)
                s.close()
                self.assertEqual(status_of(answer), 400, answer[:300])
                self.assertIn(how, ("closed", "reset"))
                self.assertNotIn(b" 404 ", answer, "nothing after the refused request is answered")
        self.assertFalse(any("smuggled" in line for line in self.server.log))

    def test_a_flood_of_sign_ins_from_one_address_is_held_to_its_quota(self):
        before = self.identities()
        answers = []
        for _ in range(60):
            status, fields, _ = request(self.server.port, "POST", "/auth/anonymous", b"{}")
            answers.append((status, fields.get("retry-after")))
        granted = [a for a in answers if a[0] == 200]
        refused = [a for a in answers if a[0] == 429]
        # The window may turn once during the flood, which allows a second quota's worth.
        self.assertLessEqual(len(granted), 40)
        self.assertGreaterEqual(len(refused), 20)
        self.assertEqual(len(granted) + len(refused), len(answers))
        for _, retry in refused:
            self.assertTrue(retry and 1 <= int(retry) <= 60, retry)
        self.assertEqual(self.identities() - before, len(granted))

    def test_one_token_posting_batches_from_eight_clients_is_held_to_its_quota(self):
        status, _, body = request(self.server.port, "POST", "/auth/anonymous", b"{}", source="127.0.0.3")
        self.assertEqual(status, 200)
        token = json.loads(body)["token"]
        batch = json.dumps({"events": [{"name": "padHit", "time": "t", "session": "s",
                                        "params": {"p": "x" * 200}} for _ in range(100)]}).encode()
        results = []

        def flood(n):
            for _ in range(10):
                status, _, _ = request(self.server.port, "POST", "/analytics/events", batch,
                                       {"Authorization": "Bearer " + token}, source=f"127.0.1.{n}")
                results.append(status)

        threads = [threading.Thread(target=flood, args=(n,)) for n in range(1, 9)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(timeout=120)
        self.assertEqual(len(results), 80)
        self.assertEqual(set(results) - {200, 429}, set())
        with sqlite3.connect(os.path.join(self.data, "services.db")) as c:
            stored = c.execute("SELECT coalesce(sum(length(params)), 0) FROM events").fetchone()[0]
        # 64 KB a window for the identity (two windows at most during the flood), batches of about 24 KB.
        self.assertLessEqual(results.count(200), 2 * (64 * 1024 // len(batch) + 1))
        self.assertLess(stored, 4 * 64 * 1024)

    def test_a_flood_of_connections_from_one_address_is_held_to_its_limit(self):
        opened = []
        for _ in range(300):
            try:
                opened.append(connect(self.server.port, timeout=5))
            except OSError:
                break
        time.sleep(0.5)
        alive = 0
        for s in opened:
            s.setblocking(False)
            try:
                alive += s.recv(1) != b""
            except BlockingIOError:
                alive += 1
            except OSError:
                pass
        for s in opened:
            s.close()
        self.assertLessEqual(alive, 60)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
