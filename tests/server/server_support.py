"""Shared pieces of the server's end-to-end tests: the real pulvano-services started on a free loopback
port, raw HTTP over sockets (so that a test can send what no well-behaved client would), a probe that keeps
asking /status from another loopback address while an attack runs, the server's resident memory, and a
scratch PostgreSQL server (tools/scratch-postgres). Nothing here talks to any address but loopback."""
import json, os, signal, socket, subprocess, threading, time

PROBE_ADDRESS = "127.0.0.2"  # another client than the attacker's 127.0.0.1; all of 127/8 is loopback


class Server:
    """pulvano-services as its own process; stop() ends it, kill() ends it at once."""

    def __init__(self, binary, data, *options):
        os.makedirs(data, exist_ok=True)
        self.proc = subprocess.Popen([binary, "--port", "0", "--data", data, *options], stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        if "listening on http://" not in line:
            self.proc.kill()
            raise AssertionError(f"the server did not start: {line!r} {self.proc.stderr.read()}")
        self.port = int(line.split()[3].rsplit(":", 1)[1])
        self.log, self.errors = [], []
        self.readers = [threading.Thread(target=lambda: self.log.extend(self.proc.stdout), daemon=True),
                        threading.Thread(target=lambda: self.errors.extend(self.proc.stderr), daemon=True)]
        for t in self.readers:
            t.start()

    def resident_mb(self):
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
        raise AssertionError("no VmRSS")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            self.proc.wait(timeout=30)
        self.close()

    def kill(self):
        self.proc.kill()
        self.proc.wait(timeout=30)
        self.close()

    def close(self):
        for t in self.readers:
            t.join(timeout=10)
        self.proc.stdout.close()
        self.proc.stderr.close()


def connect(port, source=None, timeout=10):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.settimeout(timeout)
    if source:
        s.bind((source, 0))
    s.connect(("127.0.0.1", port))
    return s


def read_all(s, limit=1 << 20):
    """Everything the server sends until it closes (or the socket's time-out); with how it ended."""
    out = b""
    try:
        while len(out) < limit:
            piece = s.recv(65536)
            if not piece:
                return out, "closed"
            out += piece
    except socket.timeout:
        return out, "timeout"
    except (ConnectionResetError, BrokenPipeError):
        return out, "reset"
    return out, "limit"


def status_of(answer):
    if not answer.startswith(b"HTTP/1."):
        return None
    return int(answer.split(b" ", 2)[1])


def request(port, method, path, body=b"", headers=None, source=None, timeout=10):
    """One request on its own connection; returns (status, headers dict in lower case, body)."""
    s = connect(port, source, timeout)
    try:
        head = f"{method} {path} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
        for k, v in (headers or {}).items():
            head += f"{k}: {v}\r\n"
        if body or method == "POST":
            head += f"Content-Length: {len(body)}\r\nContent-Type: application/json\r\n"
        s.sendall(head.encode() + b"\r\n" + body)
        answer, _ = read_all(s)
    finally:
        s.close()
    status = status_of(answer)
    head, _, rest = answer.partition(b"\r\n\r\n")
    fields = {}
    for line in head.split(b"\r\n")[1:]:
        k, _, v = line.partition(b":")
        fields[k.decode().strip().lower()] = v.decode().strip()
    return status, fields, rest


class Probe:
    """Asks GET /status from another address every 50 ms while it runs; each answer's time is kept."""

    def __init__(self, port, deadline=5.0):
        self.port, self.deadline = port, deadline
        self.times, self.failures = [], []
        self.running = True
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while self.running:
            start = time.monotonic()
            try:
                status, _, _ = request(self.port, "GET", "/status", source=PROBE_ADDRESS, timeout=self.deadline)
                if status != 200:
                    self.failures.append(f"status {status}")
            except OSError as e:
                self.failures.append(repr(e))
            self.times.append(time.monotonic() - start)
            time.sleep(0.05)

    def stop(self):
        self.running = False
        self.thread.join(timeout=30)
        return self


class ScratchPostgres:
    def __init__(self, source, durable=False):
        args = [os.path.join(source, "tools", "scratch-postgres"), "start"] + (["--durable"] if durable else [])
        done = subprocess.run(args, stdout=subprocess.PIPE, text=True)
        if done.returncode != 0:
            raise AssertionError("PostgreSQL did not start (see above)")
        info = json.loads(done.stdout)
        self.folder, self.url = info["folder"], info["url"]

    def sql(self, query):
        done = subprocess.run(["psql", "-X", "-A", "-t", "-v", "ON_ERROR_STOP=1", self.url, "-c", query],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if done.returncode != 0:
            raise AssertionError(done.stderr)
        return done.stdout.strip()

    def stop(self, source):
        subprocess.run([os.path.join(source, "tools", "scratch-postgres"), "stop", self.folder])
