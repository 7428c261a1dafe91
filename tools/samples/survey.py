#!/usr/bin/env python3
# Measures candidate source samples (pitch, brightness, loudness, decay, stereo width) so the pad
# table in tools/make-samples can be chosen from numbers rather than guesses.
# Usage: tools/samples/survey.py FILE...

import multiprocessing
import os
import sys

sys.dont_write_bytecode = True  # keeps tools/samples free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drumaudio as da  # noqa: E402


def measure(path):
    stereo = da.decode(path, 2)
    mono = da.decode(path, 1)
    pk = da.peak(mono)
    onset = max(0, da.first_over(mono, pk * 0.1))
    return (os.path.basename(path), len(mono[0]) / da.RATE, da.db(pk),
            da.hit_loudness(mono, onset), da.spectral_centroid(mono, onset),
            da.fundamental(mono, onset), da.stereo_correlation(stereo),
            (da.decay_end(mono, -50) - onset) / da.RATE, onset / da.RATE * 1000)


def main():
    files = sys.argv[1:]
    with multiprocessing.Pool() as pool:
        rows = pool.map(measure, files)
    print(f"{'file':34} {'len':>5} {'peak':>6} {'LUFS':>6} {'cent':>6} {'f0':>5} "
          f"{'corr':>5} {'to-50':>5} {'on ms':>6}")
    for r in rows:
        print(f"{r[0]:34} {r[1]:5.2f} {r[2]:6.1f} {r[3]:6.1f} {r[4]:6.0f} {r[5]:5.0f} "
              f"{r[6]:5.2f} {r[7]:5.2f} {r[8]:6.1f}")


if __name__ == "__main__":
    main()
