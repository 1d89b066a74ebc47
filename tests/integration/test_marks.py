#!/usr/bin/env python3
"""Session scripts with the cross-reference, sign-off, review-note and stamp palettes, run under a
fixed clock; the marked copies are read back with pikepdf and poppler and rendered with pdftoppm."""
import os
import re
import subprocess
import tempfile
import unittest

import pikepdf

from test_sessions import (BLUE, DARK_INK, QUILLMARK, RED, SESSIONS, SessionCase, appearance,
                           own_marks, rect, sha256)

# Sign-off dates are the local date of the click; the clock is fixed from outside.
FAKE_NOW = "2025-03-14 10:00:00"
TODAY = "03/14/2025"

MARK_KEYS = {"/AP", "/BS", "/C", "/Contents", "/DA", "/F", "/IC", "/IT", "/NM", "/P", "/Rect",
             "/Subj", "/Subtype", "/T", "/Type", "/WPKind", "/Zentrel"}
LINK_KEYS = {"/A", "/Border", "/P", "/Rect", "/Subtype", "/Type", "/WPKind", "/Zentrel"}


def pdf_escaped(text):
    return text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def colour_of(mark):
    """The mark's ink from its DA, as 0..255 components."""
    return tuple(round(float(x) * 255) for x in str(mark.DA).split()[:3])


LETTER = [0, 0, 612, 792]


def render(pdf_path, page_index, dpi, *options):
    with tempfile.TemporaryDirectory() as folder:
        root = os.path.join(folder, "page")
        subprocess.run(["pdftoppm", "-r", str(dpi), "-f", str(page_index + 1), "-l",
                        str(page_index + 1), "-singlefile", *options, pdf_path, root], check=True)
        with open(root + ".ppm", "rb") as f:
            data = f.read()
    magic, width, height, depth, pixels = data.split(maxsplit=4)
    assert magic == b"P6" and depth == b"255"
    return int(width), int(height), pixels


class Rendering:
    """One page rendered by poppler with and without its annotations: what the marks drew, its
    pixels addressed in page space (`box` is the media box, which poppler renders)."""

    def __init__(self, pdf_path, page_index, box, dpi=144):
        self.width, self.height, self.pixels = render(pdf_path, page_index, dpi)
        self.bare = render(pdf_path, page_index, dpi, "-hide-annotations")[2]
        self.scale = dpi / 72
        self.left, self.top = box[0], box[3]

    def drawn(self, area):
        """The pixels inside `area` (page space) that the annotations changed: (x, y, colour)."""
        x0 = max(0, int((area[0] - self.left) * self.scale))
        x1 = min(self.width, int((area[2] - self.left) * self.scale))
        y0 = max(0, int((self.top - area[3]) * self.scale))
        y1 = min(self.height, int((self.top - area[1]) * self.scale))
        found = []
        for y in range(y0, y1):
            for x in range(x0, x1):
                at = 3 * (y * self.width + x)
                pixel = self.pixels[at:at + 3]
                if pixel != self.bare[at:at + 3]:
                    found.append((x, y, tuple(pixel)))
        return found


class MarksSessionCase(SessionCase):
    def run_fixed_clock(self, script):
        """The session under faketime; the sample is left as it was and the copy passes qpdf."""
        # faketime preloads its library ahead of a sanitizer's runtime; the sanitizer is told so.
        options = ":".join(filter(None, [self.env.get("ASAN_OPTIONS"),
                                         "verify_asan_link_order=0"]))
        result = subprocess.run(["faketime", FAKE_NOW, QUILLMARK, "run", self.sample,
                                 os.path.join(SESSIONS, script), "-o", self.marked],
                                capture_output=True, text=True,
                                env=dict(self.env, ASAN_OPTIONS=options))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        self.assertEqual(sha256(self.sample), self.sample_hash)
        subprocess.run(["qpdf", "--check", self.marked], check=True, capture_output=True)
        return result.stdout

    def assertDrawnUpright(self, rendering, mark, ink=None, ring=2):
        """The mark draws inside its box and nowhere around it; its darkest pixels are its ink
        (`ink`, or the colour of its DA), and what it draws is a line wider than tall."""
        box = rect(mark)
        inside = rendering.drawn(box)
        self.assertGreater(len(inside), 10, "nothing drawn in %s" % box)
        around = rendering.drawn([box[0] - ring, box[1] - ring, box[2] + ring, box[3] + ring])
        self.assertEqual(len(around), len(inside), "drawn outside %s" % box)
        darkest = min(inside, key=lambda p: sum(p[2]))[2]
        for got, want in zip(darkest, ink or colour_of(mark)):
            self.assertLessEqual(abs(got - want), 24, "ink %s in %s" % (darkest, box))
        inked = [p for p in inside if sum(p[2]) < 600]
        xs, ys = [p[0] for p in inked], [p[1] for p in inked]
        self.assertGreater(max(xs) - min(xs), max(ys) - min(ys), "sideways in %s" % box)

    def assertMark(self, mark, kind, subject, contents, code, colour, size, box, stream, form,
                   extra=None, matrix=None):
        """A FreeText mark with exactly the common keys, `extra` keys and these values; its form
        has a `matrix` only on a turned page."""
        extra = extra or {}
        keys = set(MARK_KEYS) | set(extra)
        if code:
            keys.add("/WPCode")
        self.assertEqual(set(mark.keys()), keys)
        self.assertEqual(str(mark.Type), "/Annot")
        self.assertEqual(str(mark.Subtype), "/FreeText")
        self.assertEqual(rect(mark), box)
        self.assertEqual(str(mark.Contents), contents)
        self.assertEqual(str(mark.DA), "%s rg /Helv %d Tf" % (colour, size))
        self.assertEqual(str(mark.IT), "/FreeTextTypewriter")
        self.assertEqual(float(mark.BS.W), 0)
        self.assertEqual(str(mark.BS.S), "/S")
        self.assertEqual([float(x) for x in mark.C], [1, 1, 1])
        self.assertEqual([float(x) for x in mark.IC], [1, 1, 1])
        self.assertEqual(int(mark.F), 4)
        self.assertEqual(str(mark.Subj), subject)
        # The first mark of a millisecond keeps the plain name; later ones get a counter.
        self.assertRegex(str(mark.NM), r"^WP_%s_[0-9]+_[0-9]+(_[0-9]+)?$" % kind)
        self.assertIs(bool(mark.Zentrel), True)
        self.assertEqual(str(mark.WPKind), "/" + kind)
        if code:
            self.assertEqual(str(mark.WPCode), code)
        self.assertEqual(str(mark.T), "Quillmark")
        for key, value in extra.items():
            self.assertEqual(mark[key], value, key)
        self.assertEqual(list(mark.AP.keys()), ["/N"])
        n = mark.AP.N
        self.assertTrue(n.is_indirect)
        self.assertEqual(appearance(mark), stream)
        self.assertEqual(str(n.Type), "/XObject")
        self.assertEqual(str(n.Subtype), "/Form")
        self.assertEqual([int(x) for x in n.BBox], [0, 0] + list(form))
        form_keys = {"/Type", "/Subtype", "/BBox", "/Resources", "/Length"}
        if matrix:
            form_keys.add("/Matrix")
            self.assertEqual([int(x) for x in n.Matrix], matrix)
        self.assertEqual(set(n.keys()), form_keys)
        font = n.Resources.Font.Helv
        self.assertEqual((str(font.Type), str(font.Subtype), str(font.BaseFont)),
                         ("/Font", "/Type1", "/Helvetica"))

    def assertLink(self, pdf, link, box, target_page):
        """A Link of this plug-in jumping to `target_page` (numbered from 0), its border hidden."""
        self.assertEqual(set(link.keys()), LINK_KEYS)
        self.assertEqual(str(link.Subtype), "/Link")
        self.assertEqual(rect(link), box)
        self.assertIs(bool(link.Zentrel), True)
        self.assertEqual(str(link.WPKind), "/XRefLink")
        self.assertEqual(set(link.A.keys()), {"/Type", "/S", "/D"})
        self.assertEqual((str(link.A.Type), str(link.A.S)), ("/Action", "/GoTo"))
        self.assertEqual(len(link.A.D), 2)
        self.assertEqual(pdf.pages.index(link.A.D[0]), target_page)
        self.assertEqual(str(link.A.D[1]), "/Fit")
        self.assertEqual([int(x) for x in link.Border], [0, 0, 0])
        self.assertTrue(all(isinstance(x, int) for x in link.Border))


def xref_stream(text):
    return "q BT /Helv 8 Tf %s rg 1.2 3.4 Td (%s) Tj ET Q" % (BLUE, pdf_escaped(text))


class CrossReferencePathTest(MarksSessionCase):
    def assertLabel(self, mark, text, box, dest=None, this=None, dest_page=None):
        extra = {}
        if dest is not None:
            extra = {"/WPDest": pikepdf.String(dest), "/WPThis": pikepdf.String(this)}
            if dest_page is not None:
                extra["/WPDestPage"] = dest_page
        self.assertMark(mark, "XRef", "Cross-reference", text, text, BLUE, 8, box,
                        xref_stream(text), (36, 14), extra)

    def test_two_way_self_out_of_range_one_way_and_text_only(self):
        out = self.run_fixed_clock("cross_references.qms")
        self.assertEqual(out, "alert: Destination workpaper index is required.\n"
                              "alert: Enter a destination workpaper index first (e.g. A-3).\n"
                              "saved: %s\n" % self.marked)
        with pikepdf.open(self.marked) as pdf:
            first = own_marks(pdf.pages[0])
            self.assertEqual([str(m.Subtype) for m in first],
                             ["/FreeText", "/Link", "/FreeText", "/Link", "/FreeText", "/Link",
                              "/FreeText", "/FreeText", "/Link", "/FreeText"])
            box = lambda baseline: [546, baseline - 2, 582, baseline + 12]
            # Page 0 is a letter page: the return reference stands 72 in from the right edge
            # (612) and 56 down from the top edge (792).
            top_right = [540, 736, 576, 750]

            self.assertLabel(first[0], "A-1", box(676), "A-1", "TB-1", 2)
            self.assertLink(pdf, first[1], box(676), 1)
            # To the clicked page itself: the return reference lands there too, top right.
            self.assertLabel(first[2], "A\\(3)", box(654), "A\\(3)", "TB-(1)", 1)
            self.assertLink(pdf, first[3], box(654), 0)
            self.assertLabel(first[4], "TB-(1)", top_right)
            self.assertLink(pdf, first[5], top_right, 0)
            # Page 6 of 5: the label alone, without a destination page.
            self.assertLabel(first[6], "B-7", box(632), "B-7", "TB-1")
            # One way to the last page: no return reference there.
            self.assertLabel(first[7], "C-2", box(610), "C-2", "TB-1", 5)
            self.assertLink(pdf, first[8], box(610), 4)
            self.assertLabel(first[9], "D-1", box(588), "D-1", "TB-1")

            # The return reference goes after what page 1 held already (a foreign square).
            second = pdf.pages[1].obj.Annots
            self.assertEqual(str(second[0].Subtype), "/Square")
            self.assertNotIn("/Zentrel", second[0])
            self.assertEqual(len(second), 3)
            self.assertLabel(second[1], "TB-1", top_right)
            self.assertLink(pdf, second[2], top_right, 0)
            for page in pdf.pages[2:]:
                self.assertEqual(own_marks(page), [])

    def test_a_reader_follows_every_link_to_its_page_also_when_objects_are_renumbered(self):
        self.run_fixed_clock("cross_references.qms")
        renumbered = os.path.join(self.dir, "renumbered.pdf")
        subprocess.run(["qpdf", "--object-streams=generate", self.marked, renumbered], check=True)
        numbers = []
        for path in (self.marked, renumbered):
            with pikepdf.open(path) as pdf:
                numbers.append([page.obj.objgen for page in pdf.pages])
            with self.subTest(path=os.path.basename(path)):
                xml = subprocess.run(["pdftohtml", "-xml", "-i", "-stdout", path],
                                     capture_output=True, text=True, check=True).stdout
                pages = re.split(r'<page number="', xml)[1:]
                links = [sorted(re.findall(r'<a href="[^"]*#(\d+)">([^<]*)</a>', page))
                         for page in pages]
                # pdftohtml numbers pages from 1 and shows each label's text inside its link.
                self.assertEqual(links[0], sorted([("2", "A-1"), ("1", "A\\(3)"),
                                                   ("1", "TB-(1)"), ("5", "C-2")]))
                self.assertEqual(links[1], [("1", "TB-1")])
                self.assertEqual(links[2:], [[]] * 3)
        self.assertNotEqual(numbers[0], numbers[1])

    def test_each_label_is_drawn_blue_and_upright_in_its_box(self):
        self.run_fixed_clock("cross_references.qms")
        with pikepdf.open(self.marked) as pdf:
            for index in (0, 1):
                rendering = Rendering(self.marked, index, LETTER)
                for mark in own_marks(pdf.pages[index]):
                    if mark.Subtype == "/FreeText":
                        with self.subTest(page=index, label=str(mark.Contents)):
                            self.assertDrawnUpright(rendering, mark)


class SignOffPathTest(MarksSessionCase):
    def assertSummary(self, lines, right, top, prepared, reviewed, turned=False):
        """The heading and three role lines, from the page's top right corner as seen. `turned`:
        the letter page is shown turned a quarter clockwise, 792 wide and 612 high."""
        if turned:
            right, top = 792, 612

        def placed(box):
            # Seen from a quarter turn, the page's x runs down and its y to the right.
            x0, y0, x1, y1 = box
            return [612 - y1, x0, 612 - y0, x1] if turned else box

        def matrix(height):
            return [0, 1, -1, 0, height, 0] if turned else None

        x, y = right - 200, top - 36
        heading, roles = lines[0], lines[1:]
        self.assertMark(heading, "SignSummary", "Sign-off", "SIGN-OFF SUMMARY", None, DARK_INK, 8,
                        placed([x, y, x + 180, y + 13]),
                        "q BT /Helv 8 Tf %s rg 2 3 Td (SIGN-OFF SUMMARY) Tj ET Q" % DARK_INK,
                        (180, 13), matrix=matrix(13))
        expected = [("PREPARED", "P", prepared), ("REVIEWED", "R", reviewed),
                    ("PARTNER", "PT", None)]
        self.assertEqual(len(roles), 3)
        for i, (line, (label, role, signed)) in enumerate(zip(roles, expected), start=1):
            with self.subTest(role=role):
                initials, date = signed or ("______", "")
                text = "%-9s  %s  %s" % (label, initials, date)
                # In the heading's group, so that a viewer moves the block as one.
                self.assertMark(line, "SignSummary", "Sign-off", text, role, DARK_INK, 7,
                                placed([x, y - 13 * i, x + 180, y - 13 * i + 12]),
                                "q BT /Helv 7 Tf %s rg 2 3 Td (%s) Tj ET Q"
                                % (DARK_INK, pdf_escaped(text)), (180, 12),
                                {"/IRT": heading, "/RT": pikepdf.Name.Group}, matrix=matrix(12))

    def assertSignOff(self, mark, role, initials, baseline):
        text = "%s: %s %s" % (role, initials, TODAY)
        self.assertMark(mark, "SignOff", "Sign-off", text, role, DARK_INK, 7,
                        [400, baseline - 2, 488, baseline + 12],
                        "q BT /Helv 7 Tf %s rg 1.2 3.6 Td (%s) Tj ET Q"
                        % (DARK_INK, pdf_escaped(text)), (88, 14),
                        {"/WPInitials": pikepdf.String(initials)})

    def test_two_preparers_a_reviewer_and_the_summary_on_plain_turned_and_cropped_pages(self):
        out = self.run_fixed_clock("sign_offs.qms")
        printed = "alert: Sign-off summary printed to the current page.\n"
        self.assertEqual(out, printed + "alert: Initials are required.\n" + printed
                         + "alert: Enter initials before placing a sign-off.\n" + 2 * printed
                         + "saved: %s\n" % self.marked)
        latest = (("A(B)\\C", TODAY), ("MK", TODAY))
        with pikepdf.open(self.marked) as pdf:
            marks = own_marks(pdf.pages[0])
            self.assertEqual(len(marks), 11)
            # Before any sign-off every role waits for its initials.
            self.assertSummary(marks[0:4], 612, 792, None, None)
            self.assertSignOff(marks[4], "P", "JD", 500)
            self.assertSignOff(marks[5], "P", "A(B)\\C", 480)
            self.assertSignOff(marks[6], "R", "MK", 460)
            # The later preparer replaced the first.
            self.assertSummary(marks[7:11], 612, 792, *latest)
            self.assertEqual(own_marks(pdf.pages[1]), [])
            # The turned page is seen 792 wide; the cropped page's box is [36 72 540 720].
            self.assertSummary(own_marks(pdf.pages[2]), 612, 792, *latest, turned=True)
            self.assertSummary(own_marks(pdf.pages[3]), 540, 720, *latest)
            self.assertEqual(own_marks(pdf.pages[4]), [])


    def test_sign_offs_and_summaries_are_drawn_dark_and_upright_in_their_boxes(self):
        self.run_fixed_clock("sign_offs.qms")
        with pikepdf.open(self.marked) as pdf:
            # poppler renders the media box, which is the letter page on both.
            for index in (0, 3):
                rendering = Rendering(self.marked, index, LETTER)
                for mark in own_marks(pdf.pages[index]):
                    with self.subTest(page=index, text=str(mark.Contents)):
                        # The summary's lines touch one another: no ring around them.
                        ring = 0 if mark.WPKind == "/SignSummary" else 2
                        self.assertDrawnUpright(rendering, mark, ring=ring)


NOTE_STREAM = ("q 1.00 0.95 0.72 rg 0 0 160 36 re f 0.71 0.14 0.09 RG 0.6 w 0.4 0.4 159.2 35.2 re S "
               "BT /Helv 7 Tf 0.11 0.14 0.19 rg 4 22 Td (%s) Tj ET Q")


def stamp_stream(code, width):
    return ("q %s RG 1.1 w 1 1 %d 13 re S BT /Helv 8 Tf %s rg 4 4 Td (%s) Tj ET Q"
            % (RED, width - 2, RED, pdf_escaped(code)))


class NoteAndStampPathTest(MarksSessionCase):
    def test_a_note_on_three_lines_stamps_of_both_widths_and_the_legend(self):
        out = self.run_fixed_clock("notes_and_stamps.qms")
        self.assertEqual(out, "alert: Type a review note first.\n"
                              "alert: Tickmark legend printed to the current page.\n"
                              "saved: %s\n" % self.marked)
        with pikepdf.open(self.marked) as pdf:
            marks = own_marks(pdf.pages[0])
            self.assertEqual(len(marks), 17)
            shown = "Agree (see A-1) to \\ledger and TB"
            self.assertMark(marks[0], "Note", "Review note", shown, None, DARK_INK, 7,
                            [100, 296, 260, 332], NOTE_STREAM % pdf_escaped(shown), (160, 36))
            self.assertEqual([str(m.WPKind) for m in marks[1:3]], ["/Tickmark"] * 2)
            stamps = [("DRAFT", "Draft", 300, 200), ("CONF", "Confidential", 300, 180),
                      ("N/A", "Not applicable", 360, 200), ("OK", "Okay", 360, 180),
                      ("?", "Question", 400, 200), ("PY", "Prior year", 400, 180),
                      ("DRAFT", "Draft", 300, 160)]
            for mark, (code, label, left, baseline) in zip(marks[3:10], stamps):
                with self.subTest(stamp=code, baseline=baseline):
                    width = 44 if len(code) > 3 else 32
                    self.assertMark(mark, "Stamp", label, code, code, RED, 8,
                                    [left, baseline - 2, left + width, baseline + 14],
                                    stamp_stream(code, width), (width, 16))
            # Stamps share the tickmarks' codes: OK and PY keep the ticks' meanings, and each
            # code is listed once.
            self.assertLegend(marks[10:], 36, 140, [
                ("OK", "Okay / accepted"), ("PY", "Agrees to prior year"), ("DRAFT", "Draft"),
                ("CONF", "Confidential"), ("N/A", "Not applicable"), ("?", "Question")])


    def test_the_note_and_the_stamps_are_drawn_upright_in_their_colours(self):
        self.run_fixed_clock("notes_and_stamps.qms")
        with pikepdf.open(self.marked) as pdf:
            rendering = Rendering(self.marked, 0, LETTER)
            marks = own_marks(pdf.pages[0])
            note = marks[0]
            self.assertDrawnUpright(rendering, note)
            # The pale yellow box fills the note.
            yellow = [p for p in rendering.drawn(rect(note)) if p[2] == (255, 242, 184)]
            self.assertGreater(len(yellow), 0.8 * 160 * 36 * rendering.scale ** 2)
            for stamp in marks[3:10]:
                with self.subTest(stamp=str(stamp.Contents), box=rect(stamp)):
                    self.assertDrawnUpright(rendering, stamp)


if __name__ == "__main__":
    unittest.main()
