#!/usr/bin/env python3
"""How well a scanned ledger page reads: every amount of the page's text (the truth) beside the
word recognition puts in its place on the scan, read exactly or not; then every amount in
brackets clicked with the calculator's "Click numbers" on, as a user picks it up, and whether the
display shows it negative. Usage: scan_accuracy.py QUILLMARK LEDGER.pdf SCAN.pdf"""
import json
import os
import re
import subprocess
import sys
import tempfile

AMOUNT = re.compile(r"^\(?[\d,]+\.\d\d\)?$")


def words(quillmark, pdf):
    out = subprocess.run([quillmark, "words", pdf, "--json"], check=True, capture_output=True,
                         text=True).stdout
    return json.loads(out)["words"]


def centre(box):
    return (box[0] + box[2]) / 2, (box[1] + box[3]) / 2


def main():
    quillmark, ledger, scan = sys.argv[1:4]
    truth = [w for w in words(quillmark, ledger) if AMOUNT.match(w["text"])]
    read = words(quillmark, scan)
    exact = 0
    misses = []
    for figure in truth:
        x, y = centre(figure["box"])
        near = [w for w in read if abs(centre(w["box"])[0] - x) < 12 and
                abs(centre(w["box"])[1] - y) < 5]
        if any(w["text"] == figure["text"] for w in near):
            exact += 1
        else:
            misses.append(f'{figure["text"]} read as {[w["text"] for w in near]}')
    print(f"amounts read exactly: {exact} of {len(truth)} ({100.0 * exact / len(truth):.1f}%)")
    for miss in misses:
        print(f"  {miss}")

    bracketed = [w for w in truth if w["text"].startswith("(")]
    signed = 0
    with tempfile.TemporaryDirectory() as work:
        for figure in bracketed:
            value = -float(figure["text"].strip("()").replace(",", ""))
            shown = f"{value:.0f}" if value == round(value) else f"{value:.2f}"
            x, y = centre(figure["box"])
            script = os.path.join(work, "pick.qms")
            with open(script, "w") as f:
                f.write('menu "Scientific Calculator"\npress 1054 in "Quillmark Calculator"\n'
                        f'click-at {x:.2f} {y:.2f}\n'
                        f'expect text 1001 "{shown}" in "Quillmark Calculator"\n')
            result = subprocess.run([quillmark, "run", scan, script], capture_output=True,
                                    text=True, env=dict(os.environ,
                                                        QUILLMARK_LOG=os.path.join(work, "log")))
            if result.returncode == 0:
                signed += 1
            else:
                print(f"  {figure['text']}: {result.stdout.strip().splitlines()[-1:]}")
    print(f"amounts in brackets picked up negative: {signed} of {len(bracketed)}")


if __name__ == "__main__":
    main()
