#!/usr/bin/env python3
"""How well scanned pages read. For each pair of pages given, the page with its text (the truth)
and its scan: every figure of the truth beside the word recognition puts in its place on the
scan, read exactly (every character) or not; then every negative figure (in brackets, with a
minus, or with CR written on or beside it) clicked with the calculator's "Click numbers" on, as a
user picks it up, and whether the display shows it negative.

Usage: scan_accuracy.py QUILLMARK NAME TRUTH.pdf PAGE SCAN.pdf PAGE [NAME TRUTH PAGE SCAN PAGE]...
"""
import json
import os
import re
import subprocess
import sys
import tempfile

FIGURE = re.compile(r"^[(-]?\d{1,3}(,\d{3})*\.\d\d\)?(CR|DR)?$")
FAILED_LINE = re.compile(r"^\S+:(\d+): ")


def words(quillmark, pdf, page):
    out = subprocess.run([quillmark, "words", pdf, "--page", str(page), "--json"], check=True,
                         capture_output=True, text=True).stdout
    return json.loads(out)["words"]


def centre(box):
    return (box[0] + box[2]) / 2, (box[1] + box[3]) / 2


def same_line(a, b):
    return abs(centre(a["box"])[1] - centre(b["box"])[1]) < 3


def negative(figure, truth):
    """The value a pick-up shows for a negative figure, or None for a positive one."""
    text = figure["text"]
    credit = text.endswith("CR") or any(
        w["text"] == "CR" and same_line(w, figure) and 0 <= w["box"][0] - figure["box"][2] < 12
        for w in truth)
    if not (text.startswith("(") or text.startswith("-") or credit):
        return None
    value = -float(text.strip("()-CRD").replace(",", ""))
    return f"{value:.0f}" if value == round(value) else f"{value:.2f}"


def picked_up(quillmark, scan, page, figures, work):
    """Clicks each (figure, shown) in one session where it can; a failed check ends a session,
    which is started again after that figure. Answers the figures that failed with why."""
    failed = []
    start = 0
    while start < len(figures):
        script = os.path.join(work, "pick.qms")
        lines = ['menu "Scientific Calculator"', 'press 1054 in "Quillmark Calculator"',
                 f"page {page}"]
        first_line = len(lines) + 1
        for figure, shown in figures[start:]:
            x, y = centre(figure["box"])
            lines += [f"click-at {x:.2f} {y:.2f}",
                      f'expect text 1001 "{shown}" in "Quillmark Calculator"']
        with open(script, "w") as f:
            f.write("\n".join(lines) + "\n")
        result = subprocess.run([quillmark, "run", scan, script], capture_output=True, text=True,
                                env=dict(os.environ, QUILLMARK_LOG=os.path.join(work, "log")))
        if result.returncode == 0:
            break
        message = (result.stdout + result.stderr).strip().splitlines()[-1:]
        match = FAILED_LINE.match(message[0]) if message else None
        if not match or int(match.group(1)) < first_line:
            failed += [(figure["text"], message) for figure, _ in figures[start:]]
            break
        at = start + (int(match.group(1)) - first_line) // 2
        failed.append((figures[at][0]["text"], message))
        start = at + 1
    return failed


def measure(quillmark, name, truth_pdf, truth_page, scan, scan_page, work):
    truth = words(quillmark, truth_pdf, truth_page)
    figures = [w for w in truth if FIGURE.match(w["text"])]
    read = words(quillmark, scan, scan_page)
    exact = 0
    misses = []
    for figure in figures:
        x, y = centre(figure["box"])
        near = [w for w in read if abs(centre(w["box"])[0] - x) < 12 and
                abs(centre(w["box"])[1] - y) < 5]
        if any(w["text"] == figure["text"] for w in near):
            exact += 1
        else:
            misses.append(f'{figure["text"]} read as {[w["text"] for w in near]}')
    share = 100.0 * exact / len(figures) if figures else 0
    print(f"{name}: figures read exactly: {exact} of {len(figures)} ({share:.1f}%)")
    for miss in misses:
        print(f"  {miss}")
    signed = [(f, shown) for f in figures if (shown := negative(f, truth)) is not None]
    failed = picked_up(quillmark, scan, scan_page, signed, work)
    print(f"{name}: negative figures picked up with their sign: {len(signed) - len(failed)} of "
          f"{len(signed)}")
    for text, why in failed:
        print(f"  {text}: {why}")
    return exact, len(figures), len(signed) - len(failed), len(signed)


def main():
    quillmark, pages = sys.argv[1], sys.argv[2:]
    if not pages or len(pages) % 5:
        sys.exit(__doc__)
    totals = [0, 0, 0, 0]
    with tempfile.TemporaryDirectory() as work:
        for i in range(0, len(pages), 5):
            name, truth_pdf, truth_page, scan, scan_page = pages[i:i + 5]
            counts = measure(quillmark, name, truth_pdf, int(truth_page), scan, int(scan_page),
                             work)
            totals = [t + c for t, c in zip(totals, counts)]
    print(f"all pages: figures read exactly: {totals[0]} of {totals[1]} "
          f"({100.0 * totals[0] / max(totals[1], 1):.1f}%); negative figures picked up with "
          f"their sign: {totals[2]} of {totals[3]}")


if __name__ == "__main__":
    main()
