# Decoding through sox and the measurements used to build and check the drum samples.
# Standard library only, so the sample build runs on any machine that has python3 and sox.

import array
import cmath
import math
import struct
import subprocess
import sys
import wave

RATE = 48000


def decode(path, channels, effects=()):
    """Decodes a sound file to 48 kHz 32-bit float channels with sox, applying the given sox
    effects at the source's own rate before the high-quality resampling. Returns a list of
    array('f'), one per channel."""
    cmd = ["sox", "-D", "-V1", path, "-t", "raw", "-e", "floating-point", "-b", "32",
           "-c", str(channels), "-r", str(RATE), "-"]
    cmd += list(effects) + ["rate", "-v", str(RATE)]
    raw = subprocess.run(cmd, check=True, stdout=subprocess.PIPE).stdout
    data = array.array("f")
    data.frombytes(raw)
    if sys.byteorder != "little":
        data.byteswap()
    return [array.array("f", data[c::channels]) for c in range(channels)]


def peak(chans):
    return max(max(abs(min(c)), abs(max(c))) for c in chans) if chans and len(chans[0]) else 0.0


def db(x):
    return 20.0 * math.log10(x) if x > 0 else -200.0


def mono_abs(chans):
    if len(chans) == 1:
        return [abs(v) for v in chans[0]]
    return [max(abs(a), abs(b)) for a, b in zip(chans[0], chans[1])]


def first_over(chans, level):
    """Index of the first frame whose magnitude on any channel exceeds level, or -1."""
    for ch_index in range(len(chans[0])):
        for c in chans:
            if abs(c[ch_index]) > level:
                return ch_index
    return -1


def _biquad(x, b, a):
    y = array.array("d", bytes(8 * len(x)))
    b0, b1, b2 = b
    _, a1, a2 = a
    x1 = x2 = y1 = y2 = 0.0
    for i, v in enumerate(x):
        out = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1 = x1, v
        y2, y1 = y1, out
        y[i] = out
    return y


# ITU-R BS.1770 K-weighting coefficients for 48 kHz: a high shelf for the head, then the RLB
# high-pass, so that a kick's sub-bass does not count as loud as it measures in plain RMS.
_K_SHELF = ((1.53512485958697, -2.69169618940638, 1.19839281085285),
            (1.0, -1.69065929318241, 0.73248077421585))
_K_HIGHPASS = ((1.0, -2.0, 1.0), (1.0, -1.99004745483398, 0.99007225036621))


def hit_loudness(chans, start=0, window_s=0.4):
    """K-weighted loudness (LUFS-like) of the first window_s seconds from start: the loudness a
    listener hears from one hit, which is what has to match across pads."""
    n = int(window_s * RATE)
    total = 0.0
    for c in chans:
        seg = c[start:start + n]
        y = _biquad(_biquad(seg, *_K_SHELF), *_K_HIGHPASS)
        total += sum(v * v for v in y) / max(1, n)
    return -0.691 + 10.0 * math.log10(total) if total > 0 else -200.0


def rms(chans):
    n = sum(len(c) for c in chans)
    s = sum(v * v for c in chans for v in c)
    return math.sqrt(s / n) if n else 0.0


def _fft(x):
    """In-place iterative radix-2 FFT of a list of complex numbers (length a power of two)."""
    n = len(x)
    j = 0
    for i in range(1, n):
        bit = n >> 1
        while j & bit:
            j ^= bit
            bit >>= 1
        j |= bit
        if i < j:
            x[i], x[j] = x[j], x[i]
    size = 2
    while size <= n:
        step = cmath.exp(-2j * math.pi / size)
        half = size // 2
        for start in range(0, n, size):
            w = 1.0
            for k in range(start, start + half):
                t = w * x[k + half]
                x[k + half] = x[k] - t
                x[k] = x[k] + t
                w *= step
        size <<= 1
    return x


def _hann(n):
    return [0.5 - 0.5 * math.cos(2 * math.pi * i / (n - 1)) for i in range(n)]


def magnitude_spectrum(sig, start, length, fft_size):
    """Averaged magnitude spectrum of sig[start:start+length] in Hann frames of fft_size."""
    win = _hann(fft_size)
    acc = [0.0] * (fft_size // 2)
    frames = 0
    pos = start
    end = min(len(sig), start + length)
    while pos < end:
        frame = [complex(sig[pos + i] * win[i]) if pos + i < end else 0j for i in range(fft_size)]
        spectrum = _fft(frame)
        for k in range(fft_size // 2):
            acc[k] += abs(spectrum[k])
        frames += 1
        pos += fft_size
    return [v / max(1, frames) for v in acc]


def spectral_centroid(chans, start=0, length_s=1.0):
    """Magnitude-weighted mean frequency (Hz) of the first length_s seconds: a rough brightness."""
    mono = chans[0] if len(chans) == 1 else [0.5 * (a + b) for a, b in zip(chans[0], chans[1])]
    size = 2048
    spectrum = magnitude_spectrum(mono, start, int(length_s * RATE), size)
    num = sum(k * RATE / size * m for k, m in enumerate(spectrum))
    den = sum(spectrum)
    return num / den if den > 0 else 0.0


def brightness(chans, start=0, length_s=1.0, cutoff=1500.0):
    """Share of the spectral energy above cutoff Hz in the first length_s seconds: the usual
    brightness measure, less swayed than the centroid by a drum's strong low fundamental."""
    mono = chans[0] if len(chans) == 1 else [0.5 * (a + b) for a, b in zip(chans[0], chans[1])]
    size = 2048
    spectrum = magnitude_spectrum(mono, start, int(length_s * RATE), size)
    k0 = int(cutoff * size / RATE)
    total = sum(m * m for m in spectrum)
    return sum(m * m for m in spectrum[k0:]) / total if total > 0 else 0.0


def fundamental(chans, start, lo=40.0, hi=500.0):
    """Strongest spectral peak between lo and hi Hz in the 30-330 ms after start: the pitch of a
    tom or kick, used to keep toms falling from the first to the last."""
    mono = chans[0] if len(chans) == 1 else [0.5 * (a + b) for a, b in zip(chans[0], chans[1])]
    size = 16384
    seg_start = start + int(0.03 * RATE)
    seg = mono[seg_start:seg_start + int(0.3 * RATE)]
    win = _hann(len(seg)) if len(seg) > 1 else [1.0]
    frame = [complex(seg[i] * win[i]) for i in range(len(seg))] + [0j] * (size - len(seg))
    spectrum = _fft(frame)
    best_k, best_m = 0, -1.0
    for k in range(int(lo * size / RATE), int(hi * size / RATE) + 1):
        m = abs(spectrum[k])
        if m > best_m:
            best_k, best_m = k, m
    return best_k * RATE / size


def stereo_correlation(chans):
    if len(chans) < 2:
        return 1.0
    a, b = chans
    sab = sum(x * y for x, y in zip(a, b))
    saa = sum(x * x for x in a)
    sbb = sum(y * y for y in b)
    return sab / math.sqrt(saa * sbb) if saa > 0 and sbb > 0 else 1.0


def decay_end(chans, floor_db):
    """Index just after the last frame louder than floor_db relative to the peak."""
    level = peak(chans) * 10 ** (floor_db / 20.0)
    n = len(chans[0])
    for i in range(n - 1, -1, -1):
        if any(abs(c[i]) > level for c in chans):
            return i + 1
    return 0


def write_wav16(path, chans, seed):
    """Writes 16-bit PCM with TPDF dither from a fixed-seed generator, so the file is the same
    byte for byte on every build."""
    import random
    rng = random.Random(seed)
    n = len(chans[0])
    out = array.array("h", bytes(2 * n * len(chans)))
    idx = 0
    for i in range(n):
        for c in chans:
            v = c[i] * 32767.0 + (rng.random() - rng.random())
            q = int(math.floor(v + 0.5))
            out[idx] = 32767 if q > 32767 else (-32768 if q < -32768 else q)
            idx += 1
    if sys.byteorder != "little":
        out.byteswap()
    with wave.open(path, "wb") as w:
        w.setnchannels(len(chans))
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(out.tobytes())


def pcm_bytes(chans):
    """The interleaved 16-bit sample data of channels read by read_wav16, for hashing."""
    out = array.array("h", (int(round(c[i] * 32768.0)) for i in range(len(chans[0]))
                            for c in chans))
    return out.tobytes()


def read_wav16(path):
    with wave.open(path, "rb") as w:
        ch, width, rate, n = w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()
        raw = w.readframes(n)
    if width != 2:
        raise ValueError(f"{path}: expected 16-bit samples, found {8 * width}-bit")
    data = array.array("h")
    data.frombytes(raw)
    if sys.byteorder != "little":
        data.byteswap()
    chans = [array.array("f", (v / 32768.0 for v in data[c::ch])) for c in range(ch)]
    return chans, rate
