#!/usr/bin/env python3
"""Session scripts driving the plug-in as a user would, through `quillmark run`; the marked copies
are read back with pikepdf."""
import hashlib
import itertools
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import fitz
import pikepdf

QUILLMARK = os.environ["QUILLMARK"]
HERE = os.path.dirname(os.path.abspath(__file__))
SESSIONS = os.path.join(HERE, "sessions")

RED = "0.710 0.140 0.090"
BLUE = "0.120 0.300 0.480"
DARK_INK = "0.110 0.140 0.190"
LEGEND_PRINTED = "alert: Tickmark legend printed to the current page.\n"


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def own_marks(page):
    """Quillmark's annotations on a page, in the page's order."""
    return [a for a in page.obj.get("/Annots", []) if "/Zentrel" in a]


def rect(annot):
    return [round(float(x), 3) for x in annot.Rect]


def appearance(annot):
    return annot.AP.N.read_bytes().decode("latin-1")


class SessionCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)
        self.log = os.path.join(self.dir, "Quillmark_Log.txt")
        self.env = dict(os.environ, QUILLMARK_LOG=self.log)
        self.sample = os.path.join(self.dir, "sample.pdf")
        subprocess.run([QUILLMARK, "sample", self.sample], check=True, env=self.env)
        self.sample_hash = sha256(self.sample)
        self.marked = os.path.join(self.dir, "marked.pdf")

    def run_session(self, script):
        result = subprocess.run([QUILLMARK, "run", self.sample, script, "-o", self.marked],
                                capture_output=True, text=True, env=self.env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        self.assertEqual(sha256(self.sample), self.sample_hash)
        subprocess.run(["qpdf", "--check", self.marked], check=True, capture_output=True)
        return result.stdout

    def assertTicks(self, marks, expected):
        """expected: (code, colour text, left, baseline of the click) per tick."""
        self.assertEqual([str(m.WPCode) for m in marks], [e[0] for e in expected])
        for mark, (code, colour, left, baseline) in zip(marks, expected):
            with self.subTest(code=code, baseline=baseline):
                self.assertEqual(str(mark.Subtype), "/FreeText")
                self.assertEqual(str(mark.WPKind), "/Tickmark")
                box = rect(mark)
                self.assertEqual((box[0], box[1], box[3]), (left, baseline - 2, baseline + 12))
                self.assertIn(colour, appearance(mark))

    def assertLegend(self, marks, left, heading_bottom, entries):
        """The heading and one line per (code, meaning), exactly as printed."""
        heading, lines = marks[0], marks[1:]
        self.assertEqual(str(heading.Contents), "TICKMARK LEGEND")
        self.assertEqual(rect(heading), [left, heading_bottom, left + 220, heading_bottom + 14])
        self.assertNotIn("/WPCode", heading)
        self.assertEqual(len(lines), len(entries))
        for i, (line, (code, meaning)) in enumerate(zip(lines, entries)):
            with self.subTest(code=code):
                text = "%-4s  %s" % (code, meaning)
                top = heading_bottom - 12 * i
                self.assertEqual(str(line.Contents), text)
                self.assertEqual(str(line.WPCode), code)
                self.assertEqual(rect(line), [left, top - 12, left + 240, top])
                stream = appearance(line)
                self.assertIn("(%s)" % text.replace("(", "\\(").replace(")", "\\)"), stream)
                self.assertIn(DARK_INK, stream)
                # In the heading's group, so that a viewer moves the block as one.
                self.assertEqual(line.IRT.objgen, heading.objgen)
                self.assertEqual(str(line.RT), "/Group")
        self.assertNotIn("/IRT", heading)
        for mark in marks:
            self.assertEqual(str(mark.WPKind), "/Legend")
            self.assertEqual(str(mark.Subj), "Legend")


class TickmarkPathTest(SessionCase):
    def test_palette_ticks_custom_tick_legend_and_right_click(self):
        out = self.run_session(os.path.join(SESSIONS, "tickmarks.qms"))
        self.assertEqual(out, LEGEND_PRINTED + "saved: %s\n" % self.marked)
        with pikepdf.open(self.marked) as pdf:
            marks = own_marks(pdf.pages[0])
            self.assertTicks(marks[:6], [("TB", RED, 546, 676), ("TB", RED, 546, 654),
                                         ("F", BLUE, 546, 632), ("CK", BLUE, 546, 610),
                                         ("TB", BLUE, 546, 588), ("FX", BLUE, 546, 566)])
            self.assertLegend(marks[6:], 36, 140, [
                ("TB", "Traced to trial balance"), ("F", "Footed"),
                ("CK", "Check / footing tick"), ("FX", "Agreed to FX rate")])
            # The click after the right click placed nothing; no other page was touched.
            for page in pdf.pages[1:]:
                self.assertEqual(own_marks(page), [])
        with open(self.log) as f:
            self.assertEqual(f.read(), "Quillmark initialized.\n")

    def test_undo_and_redo_take_back_one_command_and_the_legend_follows(self):
        out = self.run_session(os.path.join(SESSIONS, "undo.qms"))
        self.assertEqual(out, "undo: nothing to undo\nundo: done\nredo: done\nundo: done\n" +
                         LEGEND_PRINTED + "undo: done\nredo: done\nredo: nothing to redo\n"
                         "saved: %s\n" % self.marked)
        with pikepdf.open(self.marked) as pdf:
            marks = own_marks(pdf.pages[0])
            self.assertTicks(marks[:1], [("TB", RED, 546, 676)])
            self.assertLegend(marks[1:], 36, 140,
                              [("TB", "Traced to trial balance")])

    def test_palette_buttons_toolbar_and_missing_input(self):
        out = self.run_session(os.path.join(SESSIONS, "palette_gestures.qms"))
        self.assertEqual(out, "alert: No tickmarks have been placed yet. Place marks first, then "
                              "print the legend.\n"
                              "alert: Enter a custom tick code first (e.g. FX).\n"
                              "saved: %s\n" % self.marked)
        with pikepdf.open(self.marked) as pdf:
            self.assertEqual([own_marks(page) for page in pdf.pages], [[]] * len(pdf.pages))

    def test_the_legend_goes_inside_the_crop_box_of_the_page_shown(self):
        out = self.run_session(os.path.join(SESSIONS, "legend_on_cropped_page.qms"))
        self.assertEqual(out, LEGEND_PRINTED + "saved: %s\n" % self.marked)
        with pikepdf.open(self.marked) as pdf:
            marks = own_marks(pdf.pages[3])
            self.assertTicks(marks[:2], [("F", RED, 300, 500), ("*", RED, 330, 500)])
            # The crop box is [36 72 540 720]: the block starts 36 in and 140 up from its corner.
            self.assertLegend(marks[2:], 72, 212, [("F", "Footed"), ("*", "See note")])


TAPE_FILL = [0.69, 0.886, 0.961]


def tape_stream(lines):
    """The printed tape's appearance as tabled: a filled box, its frame, the title and the lines."""
    h = 12 * len(lines) + 26
    escaped = [line.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")
               for line in lines]
    return ("q 0.690 0.886 0.961 rg 0 0 260 %d re f 0.710 0.140 0.090 RG 0.7 w 0.5 0.5 259 %d re S "
            "BT /Helv 8 Tf 0.710 0.140 0.090 rg 12 TL 6 %d Td (CALCULATOR TAPE) Tj" % (h, h - 1, h - 14)
            + "".join(" T* (%s) Tj" % line for line in escaped) + " ET Q")


class CalculatorSessionTest(SessionCase):
    def assertTape(self, tape, lines):
        """One printed tape box on a letter page, keys, place and look exactly as printed."""
        h = 12 * len(lines) + 26
        self.assertEqual(str(tape.Subtype), "/FreeText")
        self.assertEqual(str(tape.WPKind), "/Tape")
        self.assertEqual(str(tape.Subj), "Calculator tape")
        self.assertNotIn("/WPCode", tape)
        self.assertTrue(str(tape.NM).startswith("WP_Tape_"))
        self.assertEqual(str(tape.DA), "0.710 0.140 0.090 rg /Helv 8 Tf")
        self.assertEqual(str(tape.Contents), "\n".join(["CALCULATOR TAPE"] + lines))
        # 40 in from the page's left edge, hanging 48 below its top edge of 792.
        self.assertEqual(rect(tape), [40, 792 - 48 - h, 300, 792 - 48])
        self.assertEqual(float(tape.BS.W), 0)
        self.assertEqual(str(tape.BS.S), "/S")
        for key in ("/C", "/IC"):
            self.assertEqual(len(tape[key]), 3)
            for got, want in zip(tape[key], TAPE_FILL):
                self.assertAlmostEqual(float(got), want, places=4)
        self.assertEqual([float(x) for x in tape.AP.N.BBox], [0, 0, 260, h])
        self.assertEqual(appearance(tape), tape_stream(lines))

    def test_menu_buttons_and_keyboard_compute_left_to_right(self):
        out = self.run_session(os.path.join(SESSIONS, "calculator_keys.qms"))
        self.assertEqual(out, "saved: %s\n" % self.marked)
        with pikepdf.open(self.marked) as pdf:
            self.assertEqual([own_marks(page) for page in pdf.pages], [[]] * len(pdf.pages))

    def test_figures_clicked_on_the_page_add_up_and_the_tape_prints_as_a_framed_box(self):
        out = self.run_session(os.path.join(SESSIONS, "calculator_pickup_tape.qms"))
        self.assertEqual(out, 2 * "alert: Scientific tape printed to current page.\n"
                              + "saved: %s\n" % self.marked)
        lines = ["1234.56 +", "-12500 +", "-45 +", "sqrt(81) = 9", "9", "TOTAL = -11301.44"]
        with pikepdf.open(self.marked) as pdf:
            tapes = own_marks(pdf.pages[0])
            # Printing leaves the tape as it was: the second box is the first one again.
            self.assertEqual(len(tapes), 2)
            for tape in tapes:
                self.assertTape(tape, lines)
            for page in pdf.pages[1:]:
                self.assertEqual(own_marks(page), [])

    def test_closing_keeps_the_calculation_but_not_the_screen_and_an_empty_tape_is_not_printed(self):
        out = self.run_session(os.path.join(SESSIONS, "calculator_close_reopen.qms"))
        empty = "alert: Tape is empty. Calculate first, then print.\n"
        self.assertEqual(out, empty + "alert: Scientific tape printed to current page.\n" + empty
                         + "saved: %s\n" % self.marked)
        with pikepdf.open(self.marked) as pdf:
            tapes = own_marks(pdf.pages[0])
            # The figure clicked while the calculator was closed never reached the entry.
            self.assertEqual(len(tapes), 1)
            self.assertTape(tapes[0], ["7 +", "4", "TOTAL = 11"])

    def test_accounting_forms_picked_up_and_the_switch_turned_off(self):
        out = self.run_session(os.path.join(SESSIONS, "calculator_pickup_forms.qms"))
        self.assertEqual(out, "saved: %s\n" % self.marked)
        # Picking a number up reads the page and never marks it.
        with pikepdf.open(self.marked) as pdf:
            self.assertEqual([own_marks(page) for page in pdf.pages], [[]] * len(pdf.pages))


YELLOW = [1.0, 0.92, 0.45]
GREEN = [0.72, 0.9, 0.62]
PINK = [0.98, 0.72, 0.78]
CLEAR_QUESTION = ("Remove every Quillmark tickmark, cross-reference, sign-off, note, stamp, "
                  "highlight, tape line, legend, and pending redaction mark from this document?")


def poppler_words(pdf, page):
    """(text, xMin, yMin, xMax, yMax) of each word as poppler reads the page, y from the top."""
    html = subprocess.run(["pdftotext", "-bbox", "-f", str(page + 1), "-l", str(page + 1), pdf,
                           "-"], capture_output=True, text=True, check=True).stdout
    return [(m.group(5), *map(float, m.group(1, 2, 3, 4))) for m in re.finditer(
        r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>',
        html)]


def quads_of(annot):
    points = [float(x) for x in annot.QuadPoints]
    return [points[i:i + 8] for i in range(0, len(points), 8)]


def render_mupdf(pdf, page, work):
    """The page as MuPDF draws it at two pixels a point: (width, height, RGB bytes)."""
    with fitz.open(pdf) as doc:
        pixmap = doc[page].get_pixmap(dpi=144, alpha=False)
        return pixmap.width, pixmap.height, pixmap.samples


def render(pdf, page, work):
    """The page as poppler draws it at two pixels a point: (width, height, RGB bytes)."""
    stem = os.path.join(work, "page%d" % page)
    subprocess.run(["pdftoppm", "-r", "144", "-f", str(page + 1), "-l", str(page + 1),
                    "-singlefile", pdf, stem], check=True)
    with open(stem + ".ppm", "rb") as f:
        data = f.read()
    magic, width, height, depth, pixels = data.split(maxsplit=4)
    assert magic == b"P6" and depth == b"255"
    return int(width), int(height), pixels


class MarkupSessionCase(SessionCase):
    """Sessions on the markup sample: words as the highlighter meets them beside another program's
    sticky note and link."""

    def setUp(self):
        super().setUp()
        subprocess.run([QUILLMARK, "sample", "--markup", self.sample], check=True, env=self.env)
        self.sample_hash = sha256(self.sample)

    def run_script(self, name):
        return self.run_session(os.path.join(SESSIONS, name))

    def foreign(self, path):
        """The annotations of other programs on the first page: every entry unparsed, its page
        (whose object number a rewrite may change) aside."""
        with pikepdf.open(path) as pdf:
            return [{key: bytes(pikepdf.Array([annot[key]]).unparse(resolved=True))
                     for key in annot.keys() if key != "/P"}
                    for annot in pdf.pages[0].obj.Annots if "/Zentrel" not in annot]

    def assertForeignUnchanged(self):
        before = self.foreign(self.sample)
        after = self.foreign(self.marked)
        self.assertEqual(len(before), 2)
        self.assertEqual(after, before)


class HighlighterSessionTest(MarkupSessionCase):
    def assertHighlight(self, annot, colour, expected_quads):
        """expected_quads: (left, right, baseline) per quad, left and right as poppler reads them."""
        self.assertEqual(str(annot.Subtype), "/Highlight")
        for key in ("/AP", "/DA", "/T", "/IT", "/BS", "/IC", "/WPCode"):
            self.assertNotIn(key, annot)
        self.assertEqual(int(annot.F), 4)
        self.assertEqual(str(annot.Contents), "Highlight")
        self.assertEqual(str(annot.Subj), "Highlight")
        self.assertEqual(str(annot.WPKind), "/Highlight")
        self.assertTrue(str(annot.NM).startswith("WP_Highlight_"))
        self.assertIn("/Zentrel", annot)
        for got, want in zip(annot.C, colour):
            self.assertAlmostEqual(float(got), want, places=4)
        quads = quads_of(annot)
        self.assertEqual(len(quads), len(expected_quads))
        for (x1, y1, x2, y2, x3, y3, x4, y4), (left, right, baseline) in zip(quads,
                                                                               expected_quads):
            # Top-left, top-right, bottom-left, bottom-right: the order readers draw from.
            self.assertEqual((x1, y1), (x3, y1))
            self.assertEqual((x2, y2), (x4, y1))
            self.assertEqual(y3, y4)
            self.assertLess(y3, baseline)
            self.assertGreater(y1, baseline + 6)
            self.assertAlmostEqual(x1, left, delta=0.05)
            self.assertAlmostEqual(x2, right, delta=0.05)
        points = [p for q in quads for p in q]
        xs, ys = points[0::2], points[1::2]
        self.assertEqual([round(float(r), 3) for r in annot.Rect],
                         [round(v, 3) for v in (min(xs), min(ys), max(xs), max(ys))])

    def test_words_colours_the_miss_box_the_cap_and_a_turned_page(self):
        out = self.run_script("highlighter.qms")
        self.assertEqual(out, "saved: %s\n" % self.marked)
        words = {page: {} for page in range(2)}
        for page in range(2):
            for text, x0, _, x1, _ in poppler_words(self.sample, page):
                words[page].setdefault(text, (x0, x1))

        def span(page, text, baseline):
            return (*words[page][text], baseline)

        with pikepdf.open(self.marked) as pdf:
            first = own_marks(pdf.pages[0])
            self.assertEqual(len(first), 4)
            self.assertHighlight(first[0], YELLOW, [span(0, "Balance", 700)])
            self.assertHighlight(first[1], GREEN, [span(0, "reconcil-", 660),
                                                   span(0, "iation", 646)])
            self.assertHighlight(first[2], PINK, [span(0, "Vouched", 600)])
            # 2.01 beside "Agreed": the 36 x 11 box around the click at (298, 603).
            self.assertEqual(quads_of(first[3]), [[280, 608.5, 316, 608.5, 280, 597.5, 316, 597.5]])
            self.assertEqual([float(r) for r in first[3].Rect], [280, 597.5, 316, 608.5])
            # The 13 lines of the long word follow the page's three-word title.
            lines = [(x0, x1, 700 - 14 * n) for n, (_, x0, _, x1, _)
                     in enumerate(poppler_words(self.sample, 1)[3:])]
            self.assertEqual(len(lines), 13)
            (long_word,) = own_marks(pdf.pages[1])
            self.assertHighlight(long_word, PINK, lines[:12])
            (turned,) = own_marks(pdf.pages[2])
            self.assertEqual(str(turned.Subtype), "/Highlight")
            self.assertEqual(len(quads_of(turned)), 1)
        self.assertForeignUnchanged()

    def test_highlights_are_drawn_over_their_words_by_poppler_and_mupdf(self):
        self.run_script("highlighter.qms")
        with pikepdf.open(self.marked) as pdf:
            boxes = {page: [quads_of(a) for a in own_marks(pdf.pages[page])] for page in range(3)}
            rotation = [int(p.obj.get("/Rotate", 0)) for p in pdf.pages]
        for (renderer, draw), (page, highlights) in itertools.product(
                (("poppler", render), ("MuPDF", render_mupdf)), boxes.items()):
            width, height, pixels = draw(self.marked, page, self.dir)
            for quads in highlights:
                for quad in quads:
                    xs, ys = quad[0::2], quad[1::2]
                    if rotation[page] == 90:  # shown turned a quarter clockwise
                        box = (min(ys), min(xs), max(ys), max(xs))
                    else:
                        box = (min(xs), 792 - max(ys), max(xs), 792 - min(ys))
                    with self.subTest(renderer=renderer, page=page, box=box):
                        self.assertHighlighted(width, pixels, box)

    def assertHighlighted(self, width, pixels, box):
        """Left and right, above and below the middle, the inside of the box is largely tinted: a
        highlight drawn over the whole of it (its rounded ends and the letters' ink aside)."""
        left, top, right, bottom = (2 * v for v in box)
        w, h = right - left, bottom - top
        for x0, x1 in ((0.2, 0.5), (0.5, 0.8)):
            for y0, y1 in ((0.15, 0.5), (0.5, 0.85)):
                tinted = total = 0
                for y in range(int(top + y0 * h), int(top + y1 * h)):
                    for x in range(int(left + x0 * w), int(left + x1 * w)):
                        r, g, b = pixels[3 * (y * width + x):3 * (y * width + x) + 3]
                        total += 1
                        tinted += max(r, g, b) > 170 and max(r, g, b) - min(r, g, b) > 40
                # MuPDF's rounded ends reach further in than poppler's: on a short word with heavy
                # ink, a little under half of a quarter is tinted. An undrawn box has none.
                self.assertGreater(tinted, total * 0.4, (x0, y0))


class EraserSessionTest(MarkupSessionCase):
    def test_top_mark_first_foreign_note_kept_edge_in_and_a_hundredth_out(self):
        out = self.run_script("eraser.qms")
        self.assertEqual(out, "saved: %s\n" % self.marked)
        with pikepdf.open(self.marked) as pdf:
            marks = own_marks(pdf.pages[0])
            # Only the highlight clicked 0.01 beside is left.
            self.assertEqual([str(m.WPKind) for m in marks], ["/Highlight"])
            self.assertAlmostEqual(float(marks[0].Rect[0]), 300.01, places=4)
            self.assertEqual(len(pdf.pages[0].obj.Annots), 3)
        self.assertForeignUnchanged()


class ClearAllSessionTest(MarkupSessionCase):
    # Both sessions place the same marks: ticks, highlights, a two-way cross-reference (its mark
    # and link here, its return mark and link on page 2) and a sign-off.
    KINDS = [["/Tickmark", "/Tickmark", "/Highlight", "/Highlight", "/XRef", "/XRefLink",
              "/SignOff"], ["/Highlight", "/XRef", "/XRefLink"], ["/Tickmark"]]

    def test_answered_no_nothing_changes(self):
        out = self.run_script("clear_all_no.qms")
        self.assertEqual(out, "confirm: %s -> no\nsaved: %s\n" % (CLEAR_QUESTION, self.marked))
        with pikepdf.open(self.marked) as pdf:
            kinds = [[str(m.WPKind) for m in own_marks(page)] for page in pdf.pages]
        self.assertEqual(kinds, self.KINDS)
        self.assertEqual(sum(map(len, kinds)), 11)  # the count the clear reports
        self.assertForeignUnchanged()

    def test_answered_yes_every_own_mark_goes_and_the_foreign_ones_stay_byte_for_byte(self):
        out = self.run_script("clear_all.qms")
        self.assertEqual(out, "confirm: %s -> no\n" % CLEAR_QUESTION
                         + "confirm: %s -> yes\n" % CLEAR_QUESTION
                         + "alert: Removed 11 Quillmark mark(s).\n"
                         + "alert: No tickmarks have been placed yet. Place marks first, then "
                           "print the legend.\n"
                         + "alert: Sign-off summary printed to the current page.\n"
                         + "saved: %s\n" % self.marked)
        with pikepdf.open(self.marked) as pdf:
            # Only the summary printed after the clear, which no longer knows the sign-off.
            summary = own_marks(pdf.pages[0])
            self.assertEqual([str(m.WPKind) for m in summary], ["/SignSummary"] * 4)
            for line in summary[1:]:
                self.assertIn("______", str(line.Contents))
            self.assertEqual([own_marks(page) for page in pdf.pages[1:]], [[]] * 2)
            self.assertEqual([len(p.obj.get("/Annots", [])) for p in pdf.pages], [6, 0, 0])
        self.assertForeignUnchanged()

if __name__ == "__main__":
    unittest.main()
