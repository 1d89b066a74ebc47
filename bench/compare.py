#!/usr/bin/env python3
"""Times the host path and the MuPDF floor as whole processes, alternating runs, each on a fresh
copy of the ledger, and reports the medians and their ratio."""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def time_once(command, ledger, ticks, env):
    with tempfile.TemporaryDirectory() as work:
        copy = os.path.join(work, "ledger.pdf")
        shutil.copyfile(ledger, copy)
        start = time.perf_counter()
        subprocess.run([command, copy, str(ticks)], check=True, env=env)
        return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ledger", required=True)
    parser.add_argument("--ticks", type=int, default=1000)
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--host", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--goal", type=float, default=1.30)
    args = parser.parse_args()

    variants = [
        ("host (plug-in through the tables)", args.host, {}),
        ("host, glibc's default malloc settings", args.host, {"QM_BENCH_DEFAULT_MALLOC": "1"}),
        ("floor (MuPDF directly)", args.floor, {}),
    ]
    times = {name: [] for name, _, _ in variants}
    loads = {name: [] for name, _, _ in variants}
    for _ in range(args.runs):
        for name, command, extra in variants:
            env = dict(os.environ, **extra)
            loads[name].append(os.getloadavg()[0])
            times[name].append(time_once(command, args.ledger, args.ticks, env))

    medians = {name: statistics.median(values) for name, values in times.items()}
    for name, median in medians.items():
        spread = min(times[name]), max(times[name])
        print(f"{name:40s} median {median * 1000:8.1f} ms  (min {spread[0] * 1000:.1f}, "
              f"max {spread[1] * 1000:.1f}, {args.runs} runs, load {statistics.median(loads[name]):.2f})")
    floor = medians[variants[-1][0]]
    for name, _, _ in variants[:-1]:
        print(f"{'ratio ' + name.split(' (')[0] + ' / floor':40s} {medians[name] / floor:8.2f}x"
              f"  (goal: at most {args.goal:.2f}x)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
