#!/usr/bin/env python3
"""Runs every <area>_bench binary of a build and gathers the figures they report.

A figure is a Google Benchmark user counter; its name is the figure's name in benchmarks/results.json
(for example "pool_latency_p99_frames"). Prints one table and writes benchmarks/results.json.
usage: tools/run-benchmarks.py BUILD_DIR [--filter REGEX]
"""
import json, os, subprocess, sys, tempfile

def main():
    build = sys.argv[1]
    extra = sys.argv[2:]
    folder = os.path.join(build, "benchmarks")
    figures, sources = {}, {}
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        exe = os.path.join(folder, name)
        if not (name.endswith("_bench") and os.access(exe, os.X_OK)):
            continue
        with tempfile.NamedTemporaryFile(suffix=".json") as out:
            cmd = [exe, f"--benchmark_out={out.name}", "--benchmark_out_format=json"] + extra
            print(f"== {name}", flush=True)
            rc = subprocess.run(cmd, stdout=sys.stderr).returncode
            if rc != 0:
                print(f"{name} failed with exit code {rc}", file=sys.stderr)
                sys.exit(rc)
            data = json.load(open(out.name))
        for b in data.get("benchmarks", []):
            for key, value in b.items():
                if key in ("real_time", "cpu_time", "iterations", "repetitions", "threads",
                           "repetition_index", "family_index", "per_family_instance_index"):
                    continue
                if isinstance(value, (int, float)) and not isinstance(value, bool):
                    figures[key] = value
                    sources[key] = b["name"]
    width = max([len(k) for k in figures] + [6])
    print(f"\n{'figure':<{width}}  {'value':>14}  benchmark")
    for key in sorted(figures):
        print(f"{key:<{width}}  {figures[key]:>14.4g}  {sources[key]}")
    os.makedirs("benchmarks", exist_ok=True)
    with open("benchmarks/results.json", "w") as f:
        json.dump(dict(sorted(figures.items())), f, indent=2)
        f.write("\n")
    print("\nwrote benchmarks/results.json")

main()
