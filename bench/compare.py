#!/usr/bin/env python3
"""Times whole processes in interleaved rounds (every variant once per round, in turn), each run on
a fresh copy of the input unless --read-only, and reports per variant the median wall time, its
spread, the median CPU time (user + system), the median peak resident memory, with --callgrind the
instructions of one run counted by callgrind (which, unlike the times, do not depend on the load),
and the ratios to the floors named, with the machine's one-minute load average over the rounds
(other work on the machine slows every variant alike only when the runs are interleaved).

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


def command_line(command, pdf, ticks):
    return [part.format(pdf=pdf, ticks=ticks) for part in shlex.split(command)]


def input_copy(work, source, read_only):
    if read_only:
        return source
    pdf = os.path.join(work, os.path.basename(source))
    shutil.copyfile(source, pdf)
    return pdf


def run_once(command, source, ticks, read_only):
    """Wall seconds, CPU seconds (user + system) and peak MiB of one run."""
    with tempfile.TemporaryDirectory() as work:
        argv = command_line(command, input_copy(work, source, read_only), ticks)
        # GNU time reports the peak of the program alone (a child of this process would count
        # the copy of Python it was forked from); the kernel's count of the CPU time of GNU time
        # and the program it waited for is exact to the microsecond, where GNU time's own is
        # rounded to 10 ms. GNU time itself takes well under a millisecond.
        peak_file = os.path.join(work, "peak")
        start = time.perf_counter()
        child = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", peak_file] + argv,
                                 stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        elapsed = time.perf_counter() - start
        child.returncode = os.waitstatus_to_exitcode(status)
        if child.returncode != 0:
            sys.exit(f"compare.py: {argv} failed with status {child.returncode}")
        with open(peak_file) as peak:
            return elapsed, usage.ru_utime + usage.ru_stime, int(peak.read().split()[-1]) / 1024


def instructions(command, source, ticks, read_only):
    """The instructions one run executes, all threads, as callgrind counts them."""
    with tempfile.TemporaryDirectory() as work:
        argv = command_line(command, input_copy(work, source, read_only), ticks)
        out = os.path.join(work, "callgrind.out")
        result = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"] +
                                argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                check=False)
        if result.returncode != 0:
            sys.exit(f"compare.py: callgrind of {argv} failed with status {result.returncode}")
        with open(out) as lines:
            for line in lines:
                if line.startswith("totals:") or line.startswith("summary:"):
                    return int(line.split()[1])
    sys.exit(f"compare.py: callgrind wrote no totals for {argv}")


def ratio(value, floor):
    return f"{value / floor:.2f}x" if floor else "-"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--title", required=True)
    parser.add_argument("--pdf", required=True)
    parser.add_argument("--ticks", type=int, default=0)
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--read-only", action="store_true")
    parser.add_argument("--callgrind", action="store_true",
                        help="also count the instructions of one run of each variant")
    parser.add_argument("--floor", action="append", default=[],
                        help="a variant's label the others are compared with")
    parser.add_argument("variants", nargs="+", metavar="LABEL=COMMAND")
    args = parser.parse_args()

    variants = [v.split("=", 1) for v in args.variants]
    walls = {label: [] for label, _ in variants}
    cpus = {label: [] for label, _ in variants}
    peaks = {label: [] for label, _ in variants}
    loads = []
    for _ in range(args.runs):
        loads.append(os.getloadavg()[0])
        for label, command in variants:
            wall, cpu, peak = run_once(command, args.pdf, args.ticks, args.read_only)
            walls[label].append(wall)
            cpus[label].append(cpu)
            peaks[label].append(peak)
    loads.append(os.getloadavg()[0])
    counts = {}
    if args.callgrind:
        for label, command in variants:
            counts[label] = instructions(command, args.pdf, args.ticks, args.read_only)

    wall = {label: statistics.median(values) for label, values in walls.items()}
    cpu = {label: statistics.median(values) for label, values in cpus.items()}
    peak = {label: statistics.median(values) for label, values in peaks.items()}
    print(f"### {args.title}\n")
    print(f"{args.runs} interleaved rounds; load average (1 min) over the rounds "
          f"{min(loads):.2f}-{max(loads):.2f} on {os.cpu_count()} cores.\n")
    columns = ["variant", "wall ms (median)", "wall min-max ms", "CPU ms (median)", "peak MiB"]
    if args.callgrind:
        columns.append("instructions (M)")
    for floor in args.floor:
        columns += [f"wall / {floor}", f"CPU / {floor}", f"peak / {floor}"]
        if args.callgrind:
            columns.append(f"instructions / {floor}")
    print("| " + " | ".join(columns) + " |")
    print("|---" * len(columns) + "|")
    for label, _ in variants:
        cells = [label, f"{wall[label] * 1000:.1f}",
                 f"{min(walls[label]) * 1000:.1f}-{max(walls[label]) * 1000:.1f}",
                 f"{cpu[label] * 1000:.1f}", f"{peak[label]:.1f}"]
        if args.callgrind:
            cells.append(f"{counts[label] / 1e6:.1f}")
        for floor in args.floor:
            cells += [ratio(wall[label], wall[floor]), ratio(cpu[label], cpu[floor]),
                      ratio(peak[label], peak[floor])]
            if args.callgrind:
                cells.append(ratio(counts[label], counts[floor]))
        print("| " + " | ".join(cells) + " |")
    print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
