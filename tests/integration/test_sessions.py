#!/usr/bin/env python3
"""Session scripts driving the plug-in as a user would, through `quillmark run`; the marked copies
are read back with pikepdf."""
import hashlib
import os
import shutil
import subprocess
import tempfile
import unittest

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


if __name__ == "__main__":
    unittest.main()
