#!/usr/bin/env python3
"""Times `quillmark ledger` and `quillmark marks` on ledgers of growing length (one flat list of
pages, the shape the ledger command writes), runs interleaved, and reports the time per page of
each size against the smallest: linear growth keeps the ratio near 1."""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quillmark", required=True)
    parser.add_argument("--pages", type=int, nargs="+", default=[10000, 20000, 40000])
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as work:
        ledgers = {n: os.path.join(work, "ledger-%d.pdf" % n) for n in args.pages}
        write = {n: [] for n in args.pages}
        read = {n: [] for n in args.pages}
        loads = []
        for _ in range(args.runs):
            for n in args.pages:
                loads.append(os.getloadavg()[0])
                write[n].append(timed([args.quillmark, "ledger", ledgers[n], "--pages", str(n)]))
                read[n].append(timed([args.quillmark, "marks", ledgers[n]]))

    smallest = args.pages[0]
    for what, times in (("ledger (write)", write), ("marks (read)", read)):
        base = statistics.median(times[smallest]) / smallest
        for n in args.pages:
            median = statistics.median(times[n])
            print(f"{what:15s} {n:6d} pages  median {median:7.3f} s  "
                  f"{median / n * 1e6:7.1f} us/page  per-page ratio to {smallest}: "
                  f"{median / n / base:5.2f}  ({args.runs} runs)")
    print(f"load average during the runs: min {min(loads):.2f}, max {max(loads):.2f} "
          f"({os.cpu_count()} cores)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
