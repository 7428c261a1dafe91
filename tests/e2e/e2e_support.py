"""What the end-to-end tests share: running the real executable headless on an input file, a virtual X server
for runs in a window, and reading what they leave behind (the scene dump, the audio capture, the settings
store)."""
import contextlib, json, os, select, shutil, sqlite3, struct, subprocess, sys, time

FPS, RATE = 60, 48000
# The app's mix goes to its output at this gain (EngineOptions::audioHeadroom), the headroom that keeps a
# full kit played hard under the peak limiter.
HEADROOM = 0.5


# The subformat of WAVE_FORMAT_EXTENSIBLE for IEEE float samples, as its bytes in the file.
FLOAT_SUBFORMAT = bytes.fromhex("0300000000001000800000aa00389b71")


def read_capture(path):
    """The capture as (left, right) lists of floats: a WAV of 32-bit float stereo frames, in the extensible
    format with the float subformat and the front left and right channel mask (as the app captures), or in
    the plain float format."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", "not a WAV file"
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if chunk == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
            if fmt[0] == 0xFFFE:
                assert size == 40, f"an extensible format chunk of {size} bytes"
                fmt += struct.unpack("<HHI16s", body[16:40])
        elif chunk == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    assert fmt is not None and samples is not None, "no fmt or data chunk"
    tag, channels, rate, _, _, bits = fmt[:6]
    assert tag in (3, 0xFFFE) and (channels, rate, bits) == (2, RATE, 32), f"unexpected capture format {fmt}"
    if tag == 0xFFFE:
        assert fmt[6:] == (22, 32, 3, FLOAT_SUBFORMAT), f"unexpected format extension {fmt}"
    values = struct.unpack(f"<{len(samples) // 4}f", samples)
    return values[0::2], values[1::2]


def stored(db):
    """The settings store's values by key (the store is one SQLite table, prefs(key, kind, value))."""
    with sqlite3.connect(db) as c:
        return {k: v for k, v in c.execute("SELECT key, value FROM prefs")}


def find(dump, path):
    for o in dump["objects"]:
        if o["path"] == path:
            return o
    raise AssertionError(f"no {path} in the dump")


def click(dump, path, frame):
    """Input lines of a mouse click on the middle of the object at `path`, pressed at `frame`."""
    x, y, w, h = find(dump, path)["rect"]
    fx, fy = (x + w / 2) / dump["screen"]["w"], (y + h / 2) / dump["screen"]["h"]
    return [f"{frame} mouse-move {fx:.4f} {fy:.4f}", f"{frame} mouse-down {fx:.4f} {fy:.4f}",
            f"{frame + 1} mouse-up {fx:.4f} {fy:.4f}"]


def run_headless(binary, assets, folder, name, events, frames, seed_db=None, check_dump=None, screen="1280x720"):
    """Runs the app headless at FPS on a `screen` (1280x720 unless told) for `frames` frames with the input lines `events`,
    on a settings store copied from `seed_db` when given; returns the scene dump with the paths of the
    run's capture ("capture") and store ("db"). `check_dump` names a checker of the dump's shape."""
    script = os.path.join(folder, name + ".txt")
    with open(script, "w") as f:
        f.write("".join(line + "\n" for line in events))
    paths = {k: os.path.join(folder, f"{name}.{k}") for k in ("db", "wav", "json")}
    if seed_db:
        shutil.copyfile(seed_db, paths["db"])
    env = dict(os.environ, PULVANO_ASSET_DIR=assets)
    r = subprocess.run([binary, "--headless", "--fixed-fps", str(FPS), "--quit-after", str(frames),
                        "--screen", screen, "--settings", paths["db"], "--input", script,
                        "--capture-audio", paths["wav"], "--dump-scene", paths["json"]],
                       capture_output=True, text=True, timeout=120, env=env)
    assert r.returncode == 0, f"{name}: exit {r.returncode}\n{r.stderr}"
    with open(paths["json"]) as f:
        dump = json.load(f)
    if check_dump:
        c = subprocess.run([sys.executable, check_dump, paths["json"]], capture_output=True, text=True)
        assert c.returncode == 0, f"{name}: the dump's shape: {c.stdout}{c.stderr}"
    dump["capture"] = paths["wav"]
    dump["db"] = paths["db"]
    return dump


@contextlib.contextmanager
def virtual_display(size="1280x720", timeout=60):
    """A virtual X server of the caller's own (Xvfb) on a free display, which it names through -displayfd;
    yields the DISPLAY value, and stops the server afterwards."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size}x24", "-nolisten", "tcp"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    try:
        number, deadline = b"", time.monotonic() + timeout
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                raise AssertionError("the virtual X server did not start")
            number += chunk
        yield ":" + number.decode().strip()
    finally:
        os.close(read_end)
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()
