#!/usr/bin/env python3
"""Writes the session script of a user placing TICKS "F" tickmarks over a ledger of PAGES pages and
saving, in the order and at the points bench_tick_floor places them: tick i on page i mod PAGES,
at (72 + 30 (i mod 7), 700 - 16 ((i div PAGES) mod 40)).
Usage: tick_script.py TICKS PAGES > SCRIPT.qms"""
import sys


def main():
    if len(sys.argv) != 3:
        print(__doc__.splitlines()[-1], file=sys.stderr)
        return 2
    ticks, pages = int(sys.argv[1]), int(sys.argv[2])
    lines = ['menu "Tickmark Palette"', 'press "F" in "Quillmark Tickmarks"']
    for i in range(ticks):
        lines.append(f"page {i % pages + 1}")
        lines.append(f"click-at {72 + (i % 7) * 30} {700 - ((i // pages) % 40) * 16}")
    lines.append("save")
    sys.stdout.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
