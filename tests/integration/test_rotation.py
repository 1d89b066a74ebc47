#!/usr/bin/env python3
"""Marks on pages stored turned (/Rotate 90, 180, 270): every kind read back with pikepdf and
rendered with poppler; and the marks of unturned pages, which must stay exactly as they were."""
import json
from decimal import Decimal
import os
import re
import subprocess
import sys
import unittest

import pikepdf

from test_marks import MarksSessionCase, render
from test_sessions import QUILLMARK, SESSIONS, SessionCase, own_marks, rect, sha256

HERE = os.path.dirname(os.path.abspath(__file__))
GOLDEN = os.path.join(HERE, "golden", "every_mark_unturned.json")


def normalised(obj, pages):
    """An object as plain data: direct values as the bytes qpdf writes them, a page as its index,
    a stream as its dictionary and its raw data."""
    if isinstance(obj, pikepdf.Dictionary) and obj.is_indirect and obj.objgen in pages:
        return "page %d" % pages[obj.objgen]
    if isinstance(obj, pikepdf.Stream):
        entries = obj.stream_dict
        return {"dict": {str(k): normalised(entries[k], pages) for k in entries.keys()},
                "data": obj.read_raw_bytes().decode("latin-1")}
    if isinstance(obj, pikepdf.Dictionary):
        return {str(k): normalised(obj[k], pages) for k in obj.keys()}
    if isinstance(obj, pikepdf.Array):
        return [normalised(item, pages) for item in obj]
    if isinstance(obj, bool):
        return "true" if obj else "false"
    if isinstance(obj, (int, Decimal)):
        return str(obj)  # a real keeps the digits it was written with
    return obj.unparse().decode("latin-1")


def marks_as_written(path):
    """Every own annotation of every page, in page order, its name's clock and thread left out."""
    with pikepdf.open(path) as pdf:
        pages = {page.obj.objgen: index for index, page in enumerate(pdf.pages)}
        written = []
        for page in pdf.pages:
            marks = []
            own = own_marks(page)
            for mark in own:
                entry = normalised(mark, pages)
                if "/NM" in entry:
                    entry["/NM"] = "(WP_%s_<clock>)" % str(mark.WPKind)[1:]
                if "/IRT" in entry:  # a block's line names the block's first mark
                    entry["/IRT"] = "mark %d" % next(
                        i for i, other in enumerate(own) if other.objgen == mark.IRT.objgen)
                marks.append(entry)
            written.append(marks)
        return written


class UnturnedPagesTest(MarksSessionCase):
    """The pages without a turn get the same annotations, entry for entry and stream for stream,
    as before marks learnt to turn with their page."""

    def run_golden_session(self):
        self.run_fixed_clock("every_mark_unturned.qms")
        return marks_as_written(self.marked)

    def test_every_kind_of_mark_is_written_as_before(self):
        written = self.run_golden_session()
        with open(GOLDEN) as f:
            golden = json.load(f)
        self.assertEqual(len(written), len(golden))
        for index, (got, want) in enumerate(zip(written, golden)):
            self.assertEqual(len(got), len(want), "page %d" % index)
            for mark, (got_mark, want_mark) in enumerate(zip(got, want)):
                with self.subTest(page=index, mark=mark):
                    self.assertEqual(got_mark, want_mark)


TURNS = [0, 90, 180, 270]
# The tape of 2 + 3 = holds three lines.
TAPE_HEIGHT = 12 * 3 + 26
LETTER_W, LETTER_H = 612, 792


def shown(point, turn):
    """A point of the letter page's space as seen on the page turned clockwise by `turn`: pixels at
    72 dpi from the shown top-left corner, y down."""
    x, y = point
    return {0: (x, LETTER_H - y), 90: (y, x), 180: (LETTER_W - x, y),
            270: (LETTER_H - y, LETTER_W - x)}[turn]


def stored(point, turn):
    """The inverse of shown(): a point seen on the turned letter page, in the page's space."""
    x, y = point
    return {0: (x, LETTER_H - y), 90: (y, x), 180: (LETTER_W - x, y),
            270: (LETTER_W - y, LETTER_H - x)}[turn]


def poppler_boxes(pdf, page):
    """Each word poppler finds on a page: its box as the page is shown, y down."""
    out = subprocess.run(["pdftotext", "-bbox", "-f", str(page + 1), "-l", str(page + 1), pdf,
                          "-"], check=True, capture_output=True, text=True).stdout
    return {m[4]: tuple(float(v) for v in m[:4]) for m in re.findall(
        r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>',
        out)}


def seen_box(annot, turn):
    x0, y0, x1, y1 = rect(annot)
    (a, b), (c, d) = shown((x0, y0), turn), shown((x1, y1), turn)
    return [min(a, c), min(b, d), max(a, c), max(b, d)]


def at_click(click, turn, width, height, lift=2):
    """The box of a mark whose bottom-left corner lies `lift` below the click, as seen."""
    x, y = shown(click, turn)
    return [x, y + lift - height, x + width, y + lift]


class TurnedPagesTest(SessionCase):
    """One ledger page four times, turned 0, 90, 180 and 270 degrees as qpdf turns a page, marked
    through the palettes with every kind of mark; read back with pikepdf and drawn by poppler."""

    def setUp(self):
        super().setUp()
        pages = os.path.join(self.dir, "pages.pdf")
        subprocess.run(["qpdf", "--empty", "--pages", self.sample, "1,1,1,1", "--", pages],
                       check=True)
        subprocess.run(["qpdf", pages, "--rotate=+90:2", "--rotate=+180:3", "--rotate=+270:4",
                        self.sample], check=True)
        self.sample_hash = sha256(self.sample)
        self.out = self.run_session(os.path.join(SESSIONS, "turned_pages.qms"))

    def expected(self, turn):
        """(what, box as seen, form size or None for a link), in the page's order."""
        w, h = (LETTER_W, LETTER_H) if turn in (0, 180) else (LETTER_H, LETTER_W)
        return [
            ("tick", at_click((300, 500), turn, 22, 14), (28, 14)),
            ("stamp", at_click((300, 450), turn, 44, 16), (44, 16)),
            ("note", at_click((150, 300), turn, 160, 36, lift=4), (160, 36)),
            ("sign-off", at_click((150, 250), turn, 88, 14), (88, 14)),
            ("cross-reference", at_click((400, 500), turn, 36, 14), (36, 14)),
            ("forward link", at_click((400, 500), turn, 36, 14), None),
            ("return reference", [w - 72, 42, w - 36, 56], (36, 14)),
            ("back link", [w - 72, 42, w - 36, 56], None),
            ("summary heading", [w - 200, 23, w - 20, 36], (180, 13)),
            ("preparer", [w - 200, 37, w - 20, 49], (180, 12)),
            ("reviewer", [w - 200, 50, w - 20, 62], (180, 12)),
            ("partner", [w - 200, 63, w - 20, 75], (180, 12)),
            ("legend heading", [36, h - 154, 256, h - 140], (220, 14)),
            ("legend TB", [36, h - 140, 276, h - 128], (240, 12)),
            ("legend DRAFT", [36, h - 128, 276, h - 116], (240, 12)),
            ("tape", [40, 48, 300, 48 + TAPE_HEIGHT], (260, TAPE_HEIGHT)),
        ]

    def test_every_mark_sits_as_on_an_unturned_page_with_its_form_turned(self):
        printed = ("alert: Sign-off summary printed to the current page.\n"
                   "alert: Tickmark legend printed to the current page.\n"
                   "alert: Scientific tape printed to current page.\n")
        self.assertEqual(self.out, 4 * printed + "saved: %s\n" % self.marked)
        matrices = {0: None, 90: [0, 1, -1, 0], 180: [-1, 0, 0, -1], 270: [0, -1, 1, 0]}
        with pikepdf.open(self.marked) as pdf:
            for index, turn in enumerate(TURNS):
                self.assertEqual(int(pdf.pages[index].obj.get("/Rotate", 0)), turn)
                marks = own_marks(pdf.pages[index])
                expected = self.expected(turn)
                self.assertEqual(len(marks), len(expected), "turn %d" % turn)
                for mark, (what, box, form) in zip(marks, expected):
                    with self.subTest(turn=turn, mark=what):
                        self.assertEqual(seen_box(mark, turn), box)
                        if form is None:
                            self.assertEqual(str(mark.Subtype), "/Link")
                            continue
                        entries = mark.AP.N.stream_dict
                        self.assertEqual([int(v) for v in entries.BBox], [0, 0, *form])
                        matrix = entries.get("/Matrix")
                        if matrices[turn] is None:
                            self.assertIsNone(matrix)
                        else:
                            self.assertEqual([int(v) for v in matrix][:4], matrices[turn])

    def test_poppler_draws_every_mark_upright_inside_its_box(self):
        dpi = 144
        scale = dpi / 72
        with pikepdf.open(self.marked) as pdf:
            for index, turn in enumerate(TURNS):
                width, _, pixels = render(self.marked, index, dpi)
                bare = render(self.marked, index, dpi, "-hide-annotations")[2]

                def drawn(box):
                    x0, y0, x1, y1 = (int(round(v * scale)) for v in box)
                    found = []
                    for y in range(max(0, y0), y1):
                        for x in range(max(0, x0), min(width, x1)):
                            at = 3 * (y * width + x)
                            if pixels[at:at + 3] != bare[at:at + 3]:
                                found.append((x, y))
                    return found

                marks = [m for m in own_marks(pdf.pages[index]) if str(m.Subtype) != "/Link"]
                boxes = [seen_box(m, turn) for m in marks]
                for mark, box in zip(marks, boxes):
                    others = [b for b in boxes if b is not box]

                    def alone(pixel):
                        x, y = pixel[0] / scale, pixel[1] / scale
                        return not any(b[0] - 1 <= x <= b[2] + 1 and b[1] - 1 <= y <= b[3] + 1
                                       for b in others)

                    with self.subTest(turn=turn, mark=str(mark.Contents)[:20]):
                        inside = drawn(box)
                        self.assertGreater(len(inside), 10)
                        # Nothing drawn around the box but where another mark lies.
                        ring = set(drawn([box[0] - 2, box[1] - 2, box[2] + 2, box[3] + 2]))
                        outside = [p for p in ring - set(inside) if alone(p)]
                        self.assertEqual(outside, [], "drawn outside the box")
                        if str(mark.WPKind) in ("/Note", "/Tape", "/Stamp"):
                            continue  # filled or framed: the whole box is drawn
                        # Upright text starts at the box's left and stands on its lower part.
                        ink = [p for p in inside if alone(p)]
                        if len(ink) < 10:
                            continue  # the return reference lies among the summary's lines
                        xs = [x for x, _ in ink]
                        ys = [y for _, y in ink]
                        left, right = box[0] * scale, box[2] * scale
                        top, bottom = box[1] * scale, box[3] * scale
                        self.assertLess(min(xs) - left, right - max(xs))
                        self.assertGreater(max(xs) - min(xs), max(ys) - min(ys))
                        if str(mark.WPKind) not in ("/SignSummary", "/Legend"):
                            # (The lines of a block stand one under the other.)
                            self.assertLess(bottom - max(ys), min(ys) - top)


class LandscapeScanTest(SessionCase):
    """A landscape ledger stored as portrait pages turned 90 and 270, as a scanner stores it: the
    user finds the figures with `quillmark words`, ticks each a few points right of it as the page
    is seen, and the ticks stand there, upright, on the figure's line."""

    FIGURES = ["48,200.00", "(12,750.00)", "3,905.10"]

    def test_ticks_stand_beside_the_figures_as_the_page_is_seen(self):
        subprocess.run([QUILLMARK, "sample", "--turned", self.sample], check=True, env=self.env)
        self.sample_hash = sha256(self.sample)
        script = ['menu "Tickmark Palette"', 'press "TB" in "Quillmark Tickmarks"']
        seen_figures = {}
        for index, turn in enumerate((90, 270)):
            listed = json.loads(subprocess.run(
                [QUILLMARK, "words", self.sample, "--page", str(index + 1), "--json"],
                check=True, capture_output=True, text=True, env=self.env).stdout)
            self.assertEqual(listed["turn"], turn)
            boxes = {w["text"]: w["box"] for w in listed["words"]}
            seen = poppler_boxes(self.sample, index)
            script.append("page %d" % (index + 1))
            for figure in self.FIGURES:
                x0, y0, x1, y1 = boxes[figure]
                # The figure's box as seen runs where poppler sees it (the two readers give a
                # line different heights).
                (a, _), (c, _) = shown((x0, y0), turn), shown((x1, y1), turn)
                self.assertAlmostEqual(min(a, c), seen[figure][0], delta=1.5)
                self.assertAlmostEqual(max(a, c), seen[figure][2], delta=1.5)
                # 6 points right of the figure as seen, on its middle line.
                left, top, right, bottom = seen[figure]
                script.append("click-at %.2f %.2f" % stored((right + 6, (top + bottom) / 2), turn))
            seen_figures[turn] = seen
        script_path = os.path.join(self.dir, "scan.qms")
        with open(script_path, "w") as f:
            f.write("\n".join(script) + "\n")
        self.run_session(script_path)
        with pikepdf.open(self.marked) as pdf:
            for index, turn in enumerate((90, 270)):
                ticks = own_marks(pdf.pages[index])
                self.assertEqual(len(ticks), len(self.FIGURES))
                for tick, figure in zip(ticks, self.FIGURES):
                    with self.subTest(turn=turn, figure=figure):
                        left, top, right, bottom = seen_figures[turn][figure]
                        box = seen_box(tick, turn)
                        self.assertAlmostEqual(box[0], right + 6, delta=0.05)
                        self.assertEqual(box[2] - box[0], 22)
                        self.assertEqual(box[3] - box[1], 14)
                        # On the figure's line: the two boxes overlap from top to bottom.
                        self.assertLess(box[1], bottom)
                        self.assertGreater(box[3], top)


if __name__ == "__main__":
    if sys.argv[1:2] == ["--write-golden"]:
        # Run once with the build whose marks are the reference.
        case = UnturnedPagesTest("run_golden_session")
        case.setUp()
        try:
            with open(GOLDEN, "w") as f:
                json.dump(case.run_golden_session(), f, indent=1, sort_keys=True)
                f.write("\n")
        finally:
            case.doCleanups()
    else:
        unittest.main()
