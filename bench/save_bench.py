#!/usr/bin/env python3
"""Times one save of a large document with a few new marks, each variant in a process of its own
on a fresh copy, the variants interleaved round by round, with the machine's load beside each
figure; then counts the system calls of one Save each way with strace."""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

SAVE_AS = [("Save As, original + update (now)", "host-save-as"),
           ("Save As, complete rewrite (before)", "host-rewrite-save-as")]
SAVE = [("Save, MuPDF writes the original (now)", "host-save"),
        ("MuPDF alone, into an empty file", "mupdf-into-empty"),
        ("MuPDF alone, onto a copy (before)", "mupdf-onto-copy")]


def run_once(bench, mode, document, marks):
    with tempfile.TemporaryDirectory(dir=os.path.dirname(os.path.abspath(document))) as work:
        copy = os.path.join(work, "document.pdf")
        shutil.copyfile(document, copy)
        command = [bench, mode, copy, str(marks)]
        if "save-as" in mode:
            command.append(os.path.join(work, "copy.pdf"))
        result = subprocess.run(command, check=True, capture_output=True, text=True)
        return float(result.stdout)


def syscalls(bench, mode, document, marks):
    """read, pread64 and lseek calls during the whole run of one save."""
    with tempfile.TemporaryDirectory(dir=os.path.dirname(os.path.abspath(document))) as work:
        copy = os.path.join(work, "document.pdf")
        shutil.copyfile(document, copy)
        summary = subprocess.run(["strace", "-f", "-c", "-e", "trace=read,pread64,lseek", bench,
                                  mode, copy, str(marks)], check=True, capture_output=True,
                                 text=True).stderr
        counts = {}
        for line in summary.splitlines():
            fields = line.split()
            if fields and fields[-1] in ("read", "pread64", "lseek"):
                counts[fields[-1]] = int(fields[3])
        return counts


def report(title, variants, times, loads):
    print(title)
    for name, mode in variants:
        values = times[mode]
        print(f"  {name:42s} median {statistics.median(values):8.1f} ms  "
              f"(min {min(values):.1f}, max {max(values):.1f}, {len(values)} runs)")
    print(f"  load average (1 min) during the rounds: median {statistics.median(loads):.2f}, "
          f"min {min(loads):.2f}, max {max(loads):.2f}")
    first = statistics.median(times[variants[0][1]])
    for name, mode in variants[1:]:
        print(f"  {name} / {variants[0][0]}: {statistics.median(times[mode]) / first:.2f}x")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench", required=True, help="the bench_save program")
    parser.add_argument("--document", required=True)
    parser.add_argument("--marks", type=int, default=5)
    parser.add_argument("--runs", type=int, default=9)
    args = parser.parse_args()

    size = os.path.getsize(args.document)
    print(f"document: {os.path.basename(args.document)}, {size / 1e6:.1f} MB, "
          f"{args.marks} new marks, {args.runs} interleaved rounds")
    variants = SAVE_AS + SAVE
    times = {mode: [] for _, mode in variants}
    loads = []
    for _ in range(args.runs):
        loads.append(os.getloadavg()[0])
        for _, mode in variants:
            times[mode].append(run_once(args.bench, mode, args.document, args.marks))
    report("Save As", SAVE_AS, times, loads)
    report("Save", SAVE, times, loads)

    if shutil.which("strace"):
        print("system calls of one whole run (strace -c):")
        for name, mode in SAVE:
            counts = syscalls(args.bench, mode, args.document, args.marks)
            print(f"  {name:42s} " + ", ".join(f"{k} {v}" for k, v in sorted(counts.items())))
    return 0


if __name__ == "__main__":
    sys.exit(main())
