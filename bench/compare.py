#!/usr/bin/env python3
"""Times whole processes in interleaved rounds (every variant once per round, in turn), each run on
a fresh copy of the input unless --read-only, and reports per variant the median wall time, its
spread, the median peak resident memory and the ratio to the floors named, with the machine's
one-minute load average over the rounds (other work on the machine slows every variant alike only
when the runs are interleaved).

A variant is LABEL=COMMAND, where COMMAND may use {pdf} (the copy) and {ticks}."""
import argparse
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def run_once(command, source, ticks, read_only):
    with tempfile.TemporaryDirectory() as work:
        pdf = source
        if not read_only:
            pdf = os.path.join(work, os.path.basename(source))
            shutil.copyfile(source, pdf)
        argv = [part.format(pdf=pdf, ticks=ticks) for part in shlex.split(command)]
        # GNU time reports the peak of the program alone; a child of this process would count
        # the copy of Python it was forked from.
        peak_file = os.path.join(work, "peak")
        start = time.perf_counter()
        result = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak_file] + argv,
                                stdout=subprocess.DEVNULL, check=False)
        elapsed = time.perf_counter() - start
        if result.returncode != 0:
            sys.exit(f"compare.py: {argv} failed with status {result.returncode}")
        with open(peak_file) as peak:
            return elapsed, int(peak.read().split()[-1]) / 1024  # MiB


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--title", required=True)
    parser.add_argument("--pdf", required=True)
    parser.add_argument("--ticks", type=int, default=0)
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--read-only", action="store_true")
    parser.add_argument("--floor", action="append", default=[],
                        help="a variant's label the others are compared with")
    parser.add_argument("variants", nargs="+", metavar="LABEL=COMMAND")
    args = parser.parse_args()

    variants = [v.split("=", 1) for v in args.variants]
    times = {label: [] for label, _ in variants}
    peaks = {label: [] for label, _ in variants}
    loads = []
    for _ in range(args.runs):
        loads.append(os.getloadavg()[0])
        for label, command in variants:
            elapsed, peak = run_once(command, args.pdf, args.ticks, args.read_only)
            times[label].append(elapsed)
            peaks[label].append(peak)
    loads.append(os.getloadavg()[0])

    medians = {label: statistics.median(values) for label, values in times.items()}
    print(f"### {args.title}\n")
    print(f"{args.runs} interleaved rounds; load average (1 min) over the rounds "
          f"{min(loads):.2f}-{max(loads):.2f} on {os.cpu_count()} cores.\n")
    floors = args.floor
    peak = {label: statistics.median(values) for label, values in peaks.items()}
    header = "| variant | median ms | min-max ms | peak MiB |" + "".join(
        f" time / {floor} | peak / {floor} |" for floor in floors)
    print(header)
    print("|---" * (4 + 2 * len(floors)) + "|")
    for label, _ in variants:
        ratios = "".join(f" {medians[label] / medians[floor]:.2f}x | {peak[label] / peak[floor]:.2f}x |"
                         for floor in floors)
        print(f"| {label} | {medians[label] * 1000:.1f} | {min(times[label]) * 1000:.1f}-"
              f"{max(times[label]) * 1000:.1f} | {peak[label]:.1f} |{ratios}")
    print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
