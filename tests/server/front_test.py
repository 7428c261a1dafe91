#!/usr/bin/env python3
"""The nginx front of docs/nginx/services-front.conf, run for real on loopback in front of the real
pulvano-services (trusting the front's address only): TLS with a certificate this test makes, the
protocol through it, the server's per-address quotas applied to each client behind the front and not
dodged by a forged X-Forwarded-For, nginx's own request-rate limit and body limit.

usage: front_test.py SERVICES_BINARY SOURCE_DIR SCRATCH_DIR
"""
import http.client, json, os, shutil, socket, ssl, subprocess, sys, time, unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from server_support import Server  # noqa: E402

SERVER, SOURCE, SCRATCH = sys.argv[1:4]
NGINX = shutil.which("nginx") or "/usr/sbin/nginx"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def quoted(path):
    """A path as an nginx configuration quotes it, so a folder with a space in its name still reads."""
    return '"' + path.replace("\\", "\\\\").replace('"', '\\"') + '"'


class FrontTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(SCRATCH, ignore_errors=True)
        os.makedirs(SCRATCH)
        cls.cert, key = os.path.join(SCRATCH, "front.pem"), os.path.join(SCRATCH, "front.key")
        made = subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                               "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out",
                               cls.cert], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        assert made.returncode == 0, made.stderr
        cls.server = Server(SERVER, os.path.join(SCRATCH, "data"), "--trusted-proxy", "127.0.0.1",
                            "--signins-per-address", "5")
        cls.port = free_port()
        with open(os.path.join(SOURCE, "docs", "nginx", "services-front.conf")) as f:
            front = f.read()
        for old, new in [("server 127.0.0.1:8080;", f"server 127.0.0.1:{cls.server.port};"),
                         ("listen 443 ssl;", f"listen 127.0.0.1:{cls.port} ssl;"),
                         ("/etc/ssl/certs/services.pem", quoted(cls.cert)), ("/etc/ssl/private/services.key", quoted(key))]:
            assert old in front, old
            front = front.replace(old, new)
        with open(os.path.join(SCRATCH, "front.conf"), "w") as f:
            f.write(front)
        temp = os.path.join(SCRATCH, "temp")
        os.makedirs(temp)
        with open(os.path.join(SCRATCH, "nginx.conf"), "w") as f:
            f.write(("user root;\n" if os.geteuid() == 0 else "") +
                    f"daemon off;\nworker_processes 1;\npid {quoted(SCRATCH + '/nginx.pid')};\n"
                    f"error_log {quoted(SCRATCH + '/error.log')};\n"
                    "events { worker_connections 512; }\nhttp {\n    access_log off;\n"
                    + "".join(f"    {kind}_temp_path {quoted(temp + '/' + kind)};\n"
                              for kind in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"))
                    + f"    include {quoted(SCRATCH + '/front.conf')};\n}}\n")
        cls.nginx = subprocess.Popen([NGINX, "-p", SCRATCH, "-c", os.path.join(SCRATCH, "nginx.conf"), "-e",
                                      os.path.join(SCRATCH, "error.log")])
        deadline = time.monotonic() + 30
        while True:
            try:
                socket.create_connection(("127.0.0.1", cls.port), timeout=1).close()
                break
            except OSError:
                if cls.nginx.poll() is not None or time.monotonic() > deadline:
                    cls.server.stop()
                    with open(os.path.join(SCRATCH, "error.log")) as log:
                        raise AssertionError("nginx did not start: " + log.read())
                time.sleep(0.05)

    @classmethod
    def tearDownClass(cls):
        cls.nginx.terminate()
        cls.nginx.wait(timeout=30)
        cls.server.stop()

    def connection(self, source):
        context = ssl.create_default_context(cafile=self.cert)
        return http.client.HTTPSConnection("127.0.0.1", self.port, context=context, timeout=20,
                                           source_address=(source, 0))

    def ask(self, source, method, path, body=None, headers=None, keep=None):
        c = keep or self.connection(source)
        c.request(method, path, body=body, headers={"Content-Type": "application/json", **(headers or {})})
        r = c.getresponse()
        answer = (r.status, r.getheader("Retry-After"), r.read())
        if not keep:
            c.close()
        return answer

    def test_the_protocol_is_served_through_tls(self):
        status, _, body = self.ask("127.0.0.4", "GET", "/status")
        self.assertEqual((status, json.loads(body)["protocol"]), (200, 1))
        status, _, body = self.ask("127.0.0.4", "POST", "/auth/anonymous", b"{}")
        self.assertEqual(status, 200)
        token = json.loads(body)["token"]
        status, _, body = self.ask("127.0.0.4", "POST", "/remote-config/fetch", b"{}",
                                   {"Authorization": "Bearer " + token})
        self.assertEqual((status, json.loads(body)), (200, {"values": {}}))

    def test_each_client_behind_the_front_has_its_own_quota_and_cannot_forge_another(self):
        for _ in range(5):
            self.assertEqual(self.ask("127.0.0.5", "POST", "/auth/anonymous", b"{}")[0], 200)
        for forged in ({}, {"X-Forwarded-For": "203.0.113.7"}, {"X-Forwarded-For": "203.0.113.7, 127.0.0.9"}):
            status, retry, body = self.ask("127.0.0.5", "POST", "/auth/anonymous", b"{}", forged)
            self.assertEqual(status, 429, forged)
            self.assertIn("error", json.loads(body), "the server's quota, not the front's rate limit")
            self.assertTrue(1 <= int(retry) <= 60)
        self.assertEqual(self.ask("127.0.0.6", "POST", "/auth/anonymous", b"{}")[0], 200)

    def test_the_front_limits_the_request_rate_of_a_client(self):
        c = self.connection("127.0.0.7")
        start = time.monotonic()
        statuses = [self.ask("127.0.0.7", "POST", "/analytics/events", b"{}", keep=c)[0] for _ in range(60)]
        elapsed = time.monotonic() - start
        c.close()
        self.assertEqual(set(statuses) - {401, 429}, set())
        # 5 a second with a burst of 20: whatever the machine's speed, at most this many got through.
        self.assertLessEqual(statuses.count(401), 21 + int(5 * elapsed) + 1)
        self.assertGreater(statuses.count(429), 0)

    def test_a_body_over_the_protocol_limit_is_refused_by_the_front(self):
        status, _, _ = self.ask("127.0.0.8", "POST", "/remote-config/fetch", b" " * (300 * 1024))
        self.assertEqual(status, 413)
        self.assertFalse(any("/remote-config/fetch 413" in line for line in self.server.log))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
