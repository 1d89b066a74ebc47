#!/usr/bin/env python3
"""Redaction on small fixtures written here with pikepdf, each showing one way a redaction can
leave something inside its region, take something outside it, or be judged wrongly by the check.
Each fixture is redacted as a user does it (`quillmark run` with a session script that drags the
regions and applies them) and the written file is read back by other programs: qpdf, pikepdf,
pdftotext and pdftoppm's pixels. The check (`check-redactions`, and the host's note after the
save) is tried where it must say clean and where it must not."""
import io
import os
import shutil
import struct
import subprocess
import tempfile
import unittest
import zlib

import pikepdf

QUILLMARK = os.environ["QUILLMARK"]
PAGE = 300  # every fixture page is PAGE x PAGE points


def page_pdf(path, content, resources=None, rotate=None, extra=None):
    """A one-page PDF of the given content stream and resources."""
    pdf = pikepdf.new()
    page = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, PAGE, PAGE],
                              Contents=pdf.make_stream(content.encode("latin-1")),
                              Resources=pikepdf.Dictionary(resources or {}))
    if rotate is not None:
        page.Rotate = rotate
    pdf.pages.append(pikepdf.Page(page))
    if extra is not None:
        extra(pdf, pdf.pages[0])
    pdf.save(path)


def helvetica(pdf):
    return pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name.Helvetica,
        Encoding=pikepdf.Name.WinAnsiEncoding))


def with_helvetica(pdf, page):
    """Puts Helvetica into the page's resources as /F1."""
    page.Resources.Font = pikepdf.Dictionary(F1=helvetica(pdf))


def text_pdf(path, lines, rotate=None, size=9):
    """Helvetica lines: (x, baseline, text) or (x, baseline, text, superscript)."""
    content = ""
    for line in lines:
        x, y, text = line[:3]
        content += "BT /F1 %g Tf %g %g Td (%s) Tj" % (size, x, y, text)
        if len(line) > 3:
            content += " /F1 %g Tf 3.5 Ts (%s) Tj 0 Ts" % (size * 0.6, line[3])
        content += " ET\n"
    page_pdf(path, content, rotate=rotate, extra=with_helvetica)


def gray_image(pdf, rows, bpc=8):
    """A Flate image of DeviceGray rows (lists of 0..255, or of 0/1 for bpc 1), top row first."""
    width = len(rows[0])
    if bpc == 8:
        data = b"".join(bytes(r) for r in rows)
    else:
        data = b""
        for r in rows:
            bits = 0
            line = bytearray((width + 7) // 8)
            for x, v in enumerate(r):
                if v:
                    line[x // 8] |= 0x80 >> (x % 8)
            data += bytes(line)
    return pdf.make_stream(zlib.compress(data), Type=pikepdf.Name.XObject,
                           Subtype=pikepdf.Name.Image, Width=width, Height=len(rows),
                           ColorSpace=pikepdf.Name.DeviceGray, BitsPerComponent=bpc,
                           Filter=pikepdf.Name.FlateDecode)


def scan_rows(side, secret_top, bottom=255):
    """A scan-like page: in the top half, black strokes on white paper (the secret); the bottom
    half all `bottom`."""
    rows = []
    for y in range(side):
        if y < side // 2:
            rows.append([0 if (x // 3 + y // 2) % 3 == 0 else 255 for x in range(side)]
                        if secret_top else [255] * side)
        else:
            rows.append([bottom] * side)
    return rows


def script_for(regions=(), apply=True, save_as="out.pdf", clicks=()):
    """A session that drags each region (user space, on an unturned PAGE-high page) and clicks
    each word mark at its page point (no alert may follow), then applies them, saving as
    `save_as` (None: the Save As is cancelled)."""
    lines = ['menu "Redact..."', 'press "Arm tool" in "Quillmark Redact"']
    for x0, y0, x1, y1 in regions:
        lines.append("drag %d %d %d %d" % (x0, PAGE - y1, x1, PAGE - y0))
    for x, y in clicks:
        lines += ["click-at %g %g" % (x, y), "expect no-alert"]
    if apply:
        lines += ["answer yes", 'save-as "%s"' % save_as if save_as else "save-as cancel",
                  'press "Apply redactions..." in "Quillmark Redact"']
    return "\n".join(lines) + "\n"


def read_png(path):
    """Rows of grey levels (the first channel) of an 8-bit PNG written by pdftoppm."""
    with open(path, "rb") as f:
        data = f.read()
    pos, chunks, width, height, channels = 8, b"", 0, 0, 1
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
            channels = {0: 1, 2: 3, 4: 2, 6: 4}[body[9]]
        elif kind == b"IDAT":
            chunks += body
        pos += 12 + length
    raw = zlib.decompress(chunks)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for r in range(height):
        kind = raw[r * (stride + 1)]
        line = bytearray(raw[r * (stride + 1) + 1:(r + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = prev[i]
            corner = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + pred) & 255
        rows.append(list(line[0::channels]))
        prev = line
    return rows


class FixtureCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)
        self.env = dict(os.environ, QUILLMARK_LOG=os.path.join(self.dir, "log.txt"))

    def path(self, name):
        return os.path.join(self.dir, name)

    def quillmark(self, *args):
        return subprocess.run([QUILLMARK, *args], capture_output=True, text=True, env=self.env,
                              cwd=self.dir)

    def run_session(self, pdf, script, *extra):
        with open(self.path("session.qms"), "w") as f:
            f.write(script)
        return self.quillmark("run", pdf, self.path("session.qms"), *extra)

    def run_script(self, pdf, script, *extra):
        """The transcript of a session that must succeed."""
        result = self.run_session(pdf, script, *extra)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        return result.stdout

    def redact(self, pdf, regions):
        """Applies the regions and answers the transcript; the file written is out.pdf."""
        return self.run_script(pdf, script_for(regions))

    def check(self, pdf, *regions):
        args = ["check-redactions", pdf]
        for page, x0, y0, x1, y1 in regions:
            args += ["--region", str(page), str(x0), str(y0), str(x1), str(y1)]
        return self.quillmark(*args)

    def grey_page(self, pdf):
        """The page drawn by poppler at 72 dpi, in grey levels, rows from the top."""
        prefix = self.path("render")
        subprocess.run(["pdftoppm", "-r", "72", "-gray", "-png", "-singlefile", pdf, prefix],
                       check=True)
        return read_png(prefix + ".png")

    def assert_only_inside_changed(self, before, after, rects, tolerance=0):
        """Every pixel outside the marks' rectangles (two pixels of slack) is as it was, within
        `tolerance` grey levels (a curve split in two is smoothed a little differently)."""
        old, new = self.grey_page(before), self.grey_page(after)
        self.assertEqual(len(old), len(new))
        for y in range(len(old)):
            for x in range(len(old[0])):
                ux, uy = x, PAGE - y
                if any(r[0] - 2 <= ux <= r[2] + 2 and r[1] - 2 <= uy <= r[3] + 2 for r in rects):
                    continue
                self.assertLessEqual(abs(old[y][x] - new[y][x]), tolerance,
                                     "pixel %d,%d (user %d,%d)" % (x, y, ux, uy))

    def crop(self, rows, x0, y0, x1, y1):
        """The grey levels of a user-space box, a pixel in from its edges."""
        return [rows[PAGE - y][x] for y in range(int(y0) + 1, int(y1) - 1)
                for x in range(int(x0) + 1, int(x1) - 1)]


class ImageCheckTest(FixtureCase):
    """The check reads an image's rows the way it is drawn: over a blackened region of a scan it
    says clean, over secret pixels it says not clean."""

    IMAGE = "q 100 0 0 100 100 100 cm /Scan Do Q\n"
    SECRET_HALF = (100, 150, 200, 200)  # the image's top half in user space

    def scan(self, name, bottom):
        path = self.path(name)
        page_pdf(path, self.IMAGE, extra=lambda pdf, page: page.Resources.__setitem__(
            "/XObject", pikepdf.Dictionary(Scan=gray_image(pdf, scan_rows(40, True, bottom)))))
        return path

    def test_a_blackened_scan_region_is_verified_clean_and_looks_so(self):
        out = self.redact(self.scan("scan.pdf", 255), [self.SECRET_HALF])
        self.assertIn("note: Redaction verified: 1 regions clean\n", out)
        rows = self.grey_page(self.path("out.pdf"))
        self.assertEqual(set(self.crop(rows, *self.SECRET_HALF)), {0})
        self.assertEqual(set(self.crop(rows, 100, 100, 200, 150)), {255})
        result = self.check(self.path("out.pdf"), (1, *self.SECRET_HALF))
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertIn("1 given region, nothing inside", result.stdout)

    def test_secret_pixels_are_found_whatever_the_other_rows_hold(self):
        # The rows that mirror the secret ones are black here, as the fill is.
        scan = self.scan("scan.pdf", 0)
        self.run_script(scan, script_for([self.SECRET_HALF], apply=False), "-o",
                        self.path("marked.pdf"))
        cases = [("marked", [self.path("marked.pdf")]),
                 ("given", [scan, (1, *self.SECRET_HALF)])]
        for name, args in cases:
            with self.subTest(name):
                result = self.check(*args)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn("image pixels", result.stdout)


class RunOutputTest(FixtureCase):
    """`quillmark run -o` after an apply: the host's verification is printed, and a save whose
    check fails is a failed run."""

    REGION = (30, 190, 150, 215)

    def setUp(self):
        super().setUp()
        self.pdf = self.path("text.pdf")
        text_pdf(self.pdf, [(40, 200, "SECRETWORD")], size=12)

    def test_the_save_of_run_o_after_an_apply_prints_the_verification(self):
        out = self.run_script(self.pdf, script_for([self.REGION], save_as=None), "-o",
                              self.path("saved.pdf"))
        self.assertTrue(out.endswith("note: Redaction verified: 1 regions clean\nsaved: " +
                                     self.path("saved.pdf") + "\n"), out)

    def test_a_save_whose_check_fails_is_a_run_whose_answer_is_no(self):
        # After the apply, a tickmark placed on the blackened region: the written file holds an
        # annotation there, which the check must report and the exit code must carry.
        script = script_for([self.REGION], save_as=None) + (
            'menu "Tickmark Palette"\npress 1103 in "Quillmark Tickmarks"\n'
            "click-at 90 202\n")
        saved = self.path("saved.pdf")
        result = self.run_session(self.pdf, script, "-o", saved)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertRegex(result.stderr,
                         r"^quillmark: Redaction check failed: page 1, region 30 190 150 215: "
                         r"annotation /\w+\n$")
        self.assertIn("note: Redaction check failed: ", result.stdout)
        # The file is written all the same (the user asked for it); the answer is what is no.
        self.assertIn("saved: " + saved + "\n", result.stdout)
        with pikepdf.open(saved) as written:
            self.assertEqual(len(written.pages[0].Annots), 1)


class GivenRegionsTest(FixtureCase):
    """check-redactions --region: a file already redacted, checked after the fact."""

    def setUp(self):
        super().setUp()
        self.pdf = self.path("text.pdf")
        text_pdf(self.pdf, [(40, 200, "SECRETWORD"), (40, 100, "Stays here")], size=12)

    def test_before_and_after_the_apply(self):
        self.redact(self.pdf, [(30, 190, 150, 215)])
        cases = [
            ("redacted, its region", self.path("out.pdf"), [(1, 30, 190, 150, 215)], 0,
             "1 given region, nothing inside"),
            ("redacted, a region inside it", self.path("out.pdf"), [(1, 50, 195, 100, 210)], 0,
             "nothing inside"),
            ("redacted, two regions, one over kept text", self.path("out.pdf"),
             [(1, 30, 190, 150, 215), (1, 30, 90, 150, 115)], 1, 'text "Stayshere"'),
            ("the original", self.pdf, [(1, 30, 190, 150, 215)], 1, 'text "SECRETWORD"'),
        ]
        for name, pdf, regions, code, expected in cases:
            with self.subTest(name):
                result = self.check(pdf, *regions)
                self.assertEqual(result.returncode, code, result.stdout + result.stderr)
                self.assertIn(expected, result.stdout)

    def test_regions_that_cannot_be_used_are_refused(self):
        cases = [("no such page", ["2", "0", "0", "10", "10"], "page 2 is not in"),
                 ("page zero", ["0", "0", "0", "10", "10"], "whole number from 1"),
                 ("a fraction of a page", ["1.5", "0", "0", "10", "10"], "whole number from 1"),
                 ("turned round", ["1", "10", "10", "0", "0"], "LEFT < RIGHT"),
                 ("not a number", ["1", "a", "0", "10", "10"], ""),
                 ("too few numbers", ["1", "0", "0", "10"], "")]
        for name, numbers, message in cases:
            with self.subTest(name):
                result = self.quillmark("check-redactions", self.pdf, "--region", *numbers)
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                self.assertIn(message, result.stderr)
                self.assertEqual(result.stdout, "")



class OverlappingRegionsTest(FixtureCase):
    """Regions that overlap: each one's fill lies over part of the other, which the check takes
    for the fill it is; a filled rectangle of the page's own inside a region is still found."""

    CONTENT = ("BT /F1 12 Tf 40 200 Td (SECRETWORD) Tj ET\n"
               "q 0 0 1 rg 160 195 30 10 re f Q\n")  # a bar, as a chart draws one

    def test_overlapping_regions_are_verified_and_a_bar_inside_one_is_not(self):
        pdf = self.path("overlap.pdf")
        page_pdf(pdf, self.CONTENT, extra=with_helvetica)
        for name, regions in [("one inside the other", [(30, 190, 150, 215), (60, 195, 100, 210)]),
                              ("crossing", [(30, 190, 150, 215), (100, 180, 200, 205)])]:
            with self.subTest(name):
                out = self.redact(pdf, regions)
                self.assertIn("note: Redaction verified: 2 regions clean\n", out)
                self.assertNotIn("SECRETWORD", pdftotext(self.path("out.pdf")))
                after = self.check(self.path("out.pdf"), *[(1, *r) for r in regions])
                self.assertEqual(after.returncode, 0, after.stdout + after.stderr)
        # The bar is no region's fill: it lies inside the second region without covering it.
        before = self.check(pdf, (1, 30, 190, 150, 215), (1, 155, 190, 200, 215))
        self.assertEqual(before.returncode, 1, before.stdout + before.stderr)
        self.assertIn("filled path at 160,195", before.stdout)


def pdftotext(pdf):
    return subprocess.run(["pdftotext", "-layout", pdf, "-"], check=True, capture_output=True,
                          text=True).stdout


def redact_annotation_rects(pdf):
    with pikepdf.open(pdf) as doc:
        return [[float(v) for v in a.Rect] for a in doc.pages[0].get("/Annots", [])
                if a.Subtype == "/Redact"]


class WordMarkTest(FixtureCase):
    """A word mark takes the word's own glyphs and nothing of the lines above and below, on tight
    leading, with superscripts and on a turned page; glyphs visibly under a dragged box go."""

    # 9 pt Helvetica set 9.7 pt apart: the font's box (11.7 pt) reaches into both neighbours.
    LINES = [(40, 200, "Atomic Energy gypsy"), (40, 190.3, "Nuclear Power plant", "12"),
             (40, 180.6, "CHEMISTRY OF Salt", "3")]

    def word_mark(self, pdf, x, y):
        """Marks the word at page point (x, y), applies it; the transcript."""
        return self.run_script(pdf, script_for(clicks=[(x, y)]))

    def test_a_word_on_tightly_set_lines_takes_only_itself(self):
        for name, rotate in [("upright", None), ("turned", 90)]:
            with self.subTest(name):
                pdf = self.path(name + ".pdf")
                text_pdf(pdf, self.LINES, rotate=rotate)
                out = self.word_mark(pdf, 55, 193)
                self.assertIn("note: Redaction verified: 1 regions clean\n", out)
                text = pdftotext(self.path("out.pdf"))
                self.assertNotIn("Nuclear", text)
                for kept in ["Atomic Energy gypsy", "Power plant12", "CHEMISTRY OF Salt3"]:
                    self.assertIn(kept, text.replace("  ", " "))
                rects = redact_annotation_rects(self.path("out.pdf")) or None
                self.assertIsNone(rects)  # applied: no mark left
                with pikepdf.open(self.path("out.pdf")) as doc:
                    content = doc.pages[0].Contents.read_bytes()
                # The fill drawn is the region: between the neighbouring lines' ink.
                fill = [float(v) for v in content.split(b"rg ")[1].split(b" m")[0].split()]
                self.assertGreater(min(fill[1], 190.3 - 2.5), 190.3 - 3)
                self.assertLess(fill[1], 190.3)

    def test_the_word_and_its_superscript_go_the_next_line_s_stays(self):
        pdf = self.path("words.pdf")
        text_pdf(pdf, self.LINES)
        self.word_mark(pdf, 98, 193)  # "Power"
        text = pdftotext(self.path("out.pdf"))
        self.assertNotIn("Power", text)
        self.assertIn("Nuclear", text)
        self.assertIn("CHEMISTRY OF Salt3", text.replace("  ", " "))

    def test_nothing_outside_the_word_changes_on_the_page(self):
        pdf = self.path("words.pdf")
        text_pdf(pdf, self.LINES)
        marked = self.path("marked.pdf")
        self.run_script(pdf, script_for(clicks=[(55, 193)], apply=False), "-o", marked)
        rects = redact_annotation_rects(marked)
        self.assertEqual(len(rects), 1)
        x0, y0, x1, y1 = rects[0]
        # Within the line: above the next line's caps, below the last line's descenders.
        self.assertGreater(y0, 180.6 + 6.5)
        self.assertLess(y1, 200 - 2)
        self.word_mark(pdf, 55, 193)
        self.assert_only_inside_changed(pdf, self.path("out.pdf"), rects)

    def test_glyphs_visibly_under_a_box_go_and_the_check_says_so_first(self):
        pdf = self.path("words.pdf")
        text_pdf(pdf, self.LINES)
        # A box over the line of "Nuclear" that also covers the descenders of "Energy gypsy"
        # above it, and stops short of the capitals below it.
        box = (38, 189, 150, 199)
        marked = self.path("marked.pdf")
        self.run_script(pdf, script_for([box], apply=False), "-o", marked)
        before = self.check(marked)
        self.assertEqual(before.returncode, 1)
        self.assertIn('text "gygypy"', before.stdout)
        self.assertIn('text "NuclearPowerplant12"', before.stdout)
        self.assertNotIn("CHEMISTRY", before.stdout)
        out = self.redact(pdf, [box])
        self.assertIn("note: Redaction verified: 1 regions clean\n", out)
        text = pdftotext(self.path("out.pdf"))
        for gone in ["gypsy", "Energy", "Nuclear"]:
            self.assertNotIn(gone, text)
        self.assertIn("Atomic", text)
        self.assertIn("CHEMISTRY", text)


def byte_forms(secret):
    """The forms a secret could be stored in: plain, hex either case, UTF-16 either order."""
    raw = secret.encode("latin-1")
    hexed = raw.hex().encode()
    return [raw, hexed, hexed.upper(), secret.encode("utf-16-be"), secret.encode("utf-16-le")]


def everything_in(path):
    """The file's bytes, qpdf's --qdf form of it (streams decoded) and every object pikepdf reads,
    streams decoded, referenced or not."""
    with open(path, "rb") as f:
        parts = [f.read()]
    parts.append(subprocess.run(["qpdf", "--qdf", "--object-streams=disable", path, "-"],
                                check=True, capture_output=True).stdout)
    with pikepdf.open(path) as pdf:
        for obj in pdf.objects:
            if isinstance(obj, pikepdf.Stream):
                try:
                    parts.append(obj.read_bytes())
                except pikepdf.PdfError:
                    parts.append(obj.read_raw_bytes())
                parts.append(bytes(obj.stream_dict.unparse(resolved=True)))
            elif isinstance(obj, (pikepdf.Dictionary, pikepdf.Array, pikepdf.String)):
                parts.append(bytes(obj.unparse(resolved=True)))
    return parts


class LeftInsideTest(FixtureCase):
    """What lay under a region and stayed in the file another way: through the structure tree,
    in a structure element's words, in a tiling pattern, in the page's thumbnail, in a hidden
    layer or as text of size 0. The check lists each before the apply; after it nothing of them
    is anywhere in the file."""

    REGION = (50, 150, 250, 250)

    def assert_gone(self, pdf, secrets, kept=()):
        parts = everything_in(pdf)
        for secret in secrets:
            for form in byte_forms(secret):
                with self.subTest(secret=secret, form=form):
                    self.assertFalse(any(form in part for part in parts))
        for secret in kept:
            self.assertTrue(any(secret.encode() in part for part in parts), secret)

    def check_then_apply(self, pdf, findings, secrets, kept=()):
        marked = self.path("marked.pdf")
        self.run_script(pdf, script_for([self.REGION], apply=False), "-o", marked)
        result = self.check(marked)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        for finding in findings:
            self.assertIn(finding, result.stdout)
        out = self.redact(pdf, [self.REGION])
        self.assertIn("note: Redaction verified: 1 regions clean\n", out)
        self.assert_gone(self.path("out.pdf"), secrets, kept)
        subprocess.run(["qpdf", "--check", self.path("out.pdf")], check=True,
                       capture_output=True)

    def test_annotations_the_structure_tree_refers_to(self):
        def extra(pdf, page):
            font = helvetica(pdf)
            def look(text):
                return pdf.make_stream(("BT /F1 10 Tf 2 5 Td (%s) Tj ET" % text).encode(),
                                       Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form,
                                       BBox=[0, 0, 100, 20],
                                       Resources=pikepdf.Dictionary(
                                           Font=pikepdf.Dictionary(F1=font)))
            widget = pdf.make_indirect(pikepdf.Dictionary(
                Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Widget, Rect=[60, 200, 160, 220],
                FT=pikepdf.Name.Tx, T=pikepdf.String("Account"),
                V=pikepdf.String("FIELDVALUESECRET"), DV=pikepdf.String("FIELDDEFAULTSECRET"),
                AP=pikepdf.Dictionary(N=look("FIELDLOOKSECRET")), StructParent=0, P=page.obj))
            note = pdf.make_indirect(pikepdf.Dictionary(
                Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.FreeText,
                Rect=[60, 170, 160, 190], Contents=pikepdf.String("FREETEXTSECRET"),
                DA=pikepdf.String("/Helv 10 Tf 0 g"), StructParent=1, P=page.obj,
                AP=pikepdf.Dictionary(N=look("FREELOOKSECRET"))))
            page.obj.Annots = pdf.make_indirect(pikepdf.Array([widget, note]))
            root = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.StructTreeRoot))
            doc = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.StructElem,
                                                       S=pikepdf.Name.Document, P=root))
            form = pdf.make_indirect(pikepdf.Dictionary(
                Type=pikepdf.Name.StructElem, S=pikepdf.Name.Form, P=doc, Pg=page.obj,
                Alt=pikepdf.String("FORMALTSECRET"),
                K=pikepdf.Dictionary(Type=pikepdf.Name.OBJR, Obj=widget, Pg=page.obj)))
            annot = pdf.make_indirect(pikepdf.Dictionary(
                Type=pikepdf.Name.StructElem, S=pikepdf.Name.Annot, P=doc, Pg=page.obj,
                K=pikepdf.Array([pikepdf.Dictionary(Type=pikepdf.Name.OBJR, Obj=note)])))
            doc.K = pikepdf.Array([form, annot])
            root.K = doc
            root.ParentTree = pdf.make_indirect(pikepdf.Dictionary(
                Nums=pikepdf.Array([0, form, 1, annot])))
            pdf.Root.StructTreeRoot = root
            pdf.Root.AcroForm = pikepdf.Dictionary(Fields=pikepdf.Array([widget]))
        pdf = self.path("tagged.pdf")
        page_pdf(pdf, "", extra=extra)
        self.check_then_apply(pdf, ['form field "Account"', "annotation /FreeText"],
                              ["FIELDVALUESECRET", "FIELDDEFAULTSECRET", "FIELDLOOKSECRET",
                               "FREETEXTSECRET", "FREELOOKSECRET", "FORMALTSECRET"])
        with pikepdf.open(self.path("out.pdf")) as out:
            def objrs(node, depth=0):
                if depth > 20:
                    return []
                if isinstance(node, pikepdf.Array):
                    return [o for k in node for o in objrs(k, depth + 1)]
                if isinstance(node, pikepdf.Dictionary):
                    if node.get("/Type") == "/OBJR":
                        return [node]
                    return objrs(node.get("/K", pikepdf.Array()), depth + 1)
                return []
            self.assertEqual(objrs(out.Root.StructTreeRoot), [])

    def test_the_check_finds_an_annotation_only_the_structure_tree_holds(self):
        # As another program's redaction leaves it: off the page, its appearance kept.
        def extra(pdf, page):
            look = pdf.make_stream(b"0 g 0 0 100 20 re f", Type=pikepdf.Name.XObject,
                                   Subtype=pikepdf.Name.Form, BBox=[0, 0, 100, 20])
            note = pdf.make_indirect(pikepdf.Dictionary(
                Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.FreeText,
                Rect=[60, 170, 160, 190], P=page.obj, AP=pikepdf.Dictionary(N=look)))
            root = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.StructTreeRoot))
            root.K = pdf.make_indirect(pikepdf.Dictionary(
                Type=pikepdf.Name.StructElem, S=pikepdf.Name.Annot, P=root, Pg=page.obj,
                K=pikepdf.Dictionary(Type=pikepdf.Name.OBJR, Obj=note)))
            pdf.Root.StructTreeRoot = root
        pdf = self.path("left.pdf")
        page_pdf(pdf, "", extra=extra)
        cases = [("over it", self.REGION, 1, "annotation /FreeText held by the structure tree"),
                 ("beside it", (200, 20, 290, 100), 0, "nothing inside")]
        for name, region, code, expected in cases:
            with self.subTest(name):
                result = self.check(pdf, (1, *region))
                self.assertEqual(result.returncode, code, result.stdout + result.stderr)
                self.assertIn(expected, result.stdout)

    def test_the_words_of_structure_elements_whose_content_went(self):
        def extra(pdf, page):
            with_helvetica(pdf, page)
            page.Resources.XObject = pikepdf.Dictionary(Fig=gray_image(pdf, [[0, 255] * 4] * 8))
            root = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.StructTreeRoot))
            para = pdf.make_indirect(pikepdf.Dictionary(
                Type=pikepdf.Name.StructElem, S=pikepdf.Name.P, P=root, Pg=page.obj, K=0,
                ActualText=pikepdf.String("ACTUALTEXTSECRET"), Alt=pikepdf.String("ALTSECRET"),
                E=pikepdf.String("EXPANSIONSECRET")))
            figure = pdf.make_indirect(pikepdf.Dictionary(
                Type=pikepdf.Name.StructElem, S=pikepdf.Name.Figure, P=root, Pg=page.obj, K=1,
                Alt=pikepdf.String("FIGUREALTSECRET")))
            kept = pdf.make_indirect(pikepdf.Dictionary(
                Type=pikepdf.Name.StructElem, S=pikepdf.Name.P, P=root, Pg=page.obj, K=2,
                ActualText=pikepdf.String("KEPTACTUALTEXT")))
            root.K = pikepdf.Array([para, figure, kept])
            root.ParentTree = pdf.make_indirect(pikepdf.Dictionary(
                Nums=pikepdf.Array([0, pikepdf.Array([para, figure, kept])])))
            page.obj.StructParents = 0
            pdf.Root.StructTreeRoot = root
        pdf = self.path("tagged.pdf")
        page_pdf(pdf, "/P <</MCID 0>> BDC BT /F1 12 Tf 60 220 Td (Abbr.) Tj ET EMC\n"
                      "/Figure <</MCID 1>> BDC q 40 0 0 20 60 170 cm /Fig Do Q EMC\n"
                      "/P <</MCID 2>> BDC BT /F1 12 Tf 60 60 Td (Outside) Tj ET EMC\n",
                 extra=extra)
        self.check_then_apply(pdf, ['text "Abbr."', "image pixels"],
                              ["ACTUALTEXTSECRET", "ALTSECRET", "EXPANSIONSECRET",
                               "FIGUREALTSECRET"], kept=["KEPTACTUALTEXT"])

    def test_the_words_of_marked_content_that_lost_part_of_it(self):
        pdf = self.path("span.pdf")
        page_pdf(pdf, "/Span <</ActualText (INLINESECRET)>> BDC BT /F1 12 Tf 60 200 Td (Secret) "
                      "Tj 200 0 Td (Kept) Tj ET EMC\n", extra=with_helvetica)
        self.check_then_apply(pdf, ['text "Secret"'], ["INLINESECRET"], kept=["Kept"])

    def test_a_tiling_pattern_whose_cell_draws_inside(self):
        def extra(pdf, page):
            font = helvetica(pdf)
            cell = pdf.make_stream(b"BT /F1 8 Tf 0 2 Td (PATTERNSECRET) Tj ET",
                                   Type=pikepdf.Name.Pattern, PatternType=1, PaintType=1,
                                   TilingType=1, BBox=[0, 0, 80, 12], XStep=80, YStep=12,
                                   Resources=pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font)))
            page.Resources.Pattern = pikepdf.Dictionary(P0=cell)
        pdf = self.path("pattern.pdf")
        page_pdf(pdf, "q /Pattern cs /P0 scn 60 160 180 80 re f Q\n", extra=extra)
        self.check_then_apply(pdf, ["pattern tiling pattern"], ["PATTERNSECRET"])

    def test_the_page_s_thumbnail(self):
        def extra(pdf, page):
            page.obj.Thumb = pdf.make_stream(b"THUMBSECRET" * 12, Width=4, Height=11,
                                             ColorSpace=pikepdf.Name.DeviceRGB,
                                             BitsPerComponent=8)
            with_helvetica(pdf, page)
        pdf = self.path("thumb.pdf")
        page_pdf(pdf, "BT /F1 12 Tf 60 200 Td (Visible) Tj ET\n", extra=extra)
        self.check_then_apply(pdf, ["thumbnail the page's /Thumb image"], ["THUMBSECRET"])

    def test_a_hidden_layer_and_text_of_size_zero(self):
        def extra(pdf, page):
            with_helvetica(pdf, page)
            layer = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.OCG,
                                                         Name=pikepdf.String("Hidden")))
            page.Resources.Properties = pikepdf.Dictionary(L0=layer)
            pdf.Root.OCProperties = pikepdf.Dictionary(
                OCGs=pikepdf.Array([layer]),
                D=pikepdf.Dictionary(OFF=pikepdf.Array([layer])))
        pdf = self.path("hidden.pdf")
        page_pdf(pdf, "/OC /L0 BDC BT /F1 12 Tf 60 220 Td (LAYERSECRET) Tj ET EMC\n"
                      "BT /F1 0 Tf 60 190 Td (ZEROSIZESECRET) Tj ET\n"
                      "BT /F1 12 Tf 60 60 Td (Outside) Tj ET\n", extra=extra)
        self.check_then_apply(pdf, ['text "LAYERSECRET"', 'text "ZEROSIZESECRET"'],
                              ["LAYERSECRET", "ZEROSIZESECRET"], kept=["Outside"])


class ImagesPartlyInsideTest(FixtureCase):
    """An image partly under a region keeps what lies outside it: an inline image, a stencil
    mask, an image with a soft mask; the copy keeps the colour space and depth, compressed."""

    RIGHT_HALF = (150, 90, 210, 210)  # the right half of an image drawn at 100..200

    def rows_after(self, content, extra=None, found_before=None):
        pdf = self.path("image.pdf")
        page_pdf(pdf, content, extra=extra)
        if found_before:
            # The check after the fact finds what the region holds (one plain colour there would
            # count as a fill).
            before = self.check(pdf, (1, *self.RIGHT_HALF))
            self.assertEqual(before.returncode, 1, before.stdout + before.stderr)
            self.assertIn(found_before, before.stdout)
        out = self.redact(pdf, [self.RIGHT_HALF])
        self.assertIn("note: Redaction verified: 1 regions clean\n", out)
        return self.grey_page(self.path("out.pdf"))

    def test_an_inline_image(self):
        data = bytes(([128] * 4 + [30] * 4) * 8)
        rows = self.rows_after("q 100 0 0 100 100 100 cm BI /W 8 /H 8 /CS /G /BPC 8 ID " +
                               data.decode("latin-1") + " EI Q\n")
        self.assertEqual(set(self.crop(rows, 100, 100, 150, 200)), {128})
        self.assertEqual(set(self.crop(rows, 150, 100, 200, 200)), {0})
        with pikepdf.open(self.path("out.pdf")) as pdf:
            content = pdf.pages[0].Contents.read_bytes()
        self.assertIn(b"BI", content)
        self.assertNotIn(bytes([30, 30, 30, 30]), content)

    def test_an_inline_image_with_a_colour_key(self):
        # The key hides the left half (sample 128); the content writer gives an inline image no
        # key, so the redacted copy must become an image XObject that keeps it, in the colour
        # space the image named: a device space, or one from the page's resources.
        def separation(pdf):
            tint = pdf.make_stream(b"{1 exch sub}", FunctionType=4, Domain=[0, 1],
                                   Range=[0, 1])
            return pikepdf.Array([pikepdf.Name.Separation, pikepdf.Name.Spot,
                                  pikepdf.Name.DeviceGray, tint])

        def lab(pdf):
            return pikepdf.Array([pikepdf.Name.Lab,
                                  pikepdf.Dictionary(WhitePoint=[0.9505, 1, 1.089])])

        def icc(pdf):
            # No profile MuPDF or poppler can use: both draw it in its alternate space.
            return pikepdf.Array([pikepdf.Name.ICCBased, pdf.make_stream(
                b"not a profile", N=1, Alternate=pikepdf.Name.DeviceGray)])

        cases = [
            # name, /CS, components, the colour space resource
            ("device grey", "/G", 1, None),
            ("named Separation", "/Sp", 1, separation),
            ("named Lab", "/Sp", 3, lab),
            ("named ICCBased", "/Sp", 1, icc),
        ]
        for name, space, n, resource in cases:
            with self.subTest(name):
                data = bytes(([128] * n * 4 + [30] * n * 4) * 8)
                key = [120, 130] * n

                def extra(pdf, page, resource=resource):
                    if resource is not None:
                        page.Resources.ColorSpace = pikepdf.Dictionary(Sp=resource(pdf))

                rows = self.rows_after(
                    "q 100 0 0 100 100 100 cm BI /W 8 /H 8 /CS %s /BPC 8 /Mask [%s] /F /AHx ID "
                    "%s> EI Q\n" % (space, " ".join(map(str, key)), data.hex()), extra)
                self.assertEqual(set(self.crop(rows, 100, 100, 150, 200)), {255})
                self.assertLessEqual(max(self.crop(rows, 150, 100, 200, 200)), 40)
                with pikepdf.open(self.path("out.pdf")) as pdf:
                    xobjects = pdf.pages[0].Resources.XObject
                    images = [xobjects[k] for k in xobjects.keys()]
                    self.assertEqual(len(images), 1)
                    self.assertEqual(plain(images[0].Mask), key)
                    samples = images[0].read_bytes()
                    self.assertEqual(samples[:4 * n], bytes([128] * 4 * n))
                    self.assertNotIn(bytes([30] * 4 * n), samples)
                    if resource is None:
                        self.assertEqual(images[0].ColorSpace, pikepdf.Name.DeviceGray)
                        self.assertEqual(samples, bytes(([128] * 4 + [0] * 4) * 8))
                    else:
                        with pikepdf.open(self.path("image.pdf")) as original:
                            named = original.pages[0].Resources.ColorSpace.Sp
                            self.assertEqual(images[0].ColorSpace[0], named[0])
                            self.assertEqual(len(images[0].ColorSpace), len(named))

    def test_a_stencil_mask(self):
        def extra(pdf, page):
            page.Resources.XObject = pikepdf.Dictionary(Stencil=pdf.make_stream(
                zlib.compress(bytes(2 * 16)), Type=pikepdf.Name.XObject,
                Subtype=pikepdf.Name.Image, Width=16, Height=16, ImageMask=True,
                BitsPerComponent=1, Filter=pikepdf.Name.FlateDecode))
        rows = self.rows_after("q 0.5 g 100 0 0 100 100 100 cm /Stencil Do Q\n", extra,
                               "painted pixels of a 16x16 stencil")
        self.assertEqual(set(self.crop(rows, 100, 100, 150, 200)), {128})
        self.assertEqual(set(self.crop(rows, 150, 100, 200, 200)), {0})

    def test_an_image_with_a_soft_mask(self):
        def extra(pdf, page):
            # Grey 90 all over; the mask hides the top-left quarter.
            mask = gray_image(pdf, [[0] * 4 + [255] * 4] * 4 + [[255] * 8] * 4)
            image = gray_image(pdf, [[90] * 8] * 8)
            image.SMask = mask
            page.Resources.XObject = pikepdf.Dictionary(Im=image)
        rows = self.rows_after("q 100 0 0 100 100 100 cm /Im Do Q\n", extra)
        self.assertEqual(set(self.crop(rows, 100, 150, 150, 200)), {255})  # still hidden
        self.assertEqual(set(self.crop(rows, 100, 100, 150, 150)), {90})
        self.assertEqual(set(self.crop(rows, 150, 100, 200, 200)), {0})
        with pikepdf.open(self.path("out.pdf")) as pdf:
            images = [o for o in pdf.objects if isinstance(o, pikepdf.Stream) and
                      o.get("/Subtype") == "/Image" and "/SMask" in o]
            self.assertEqual(len(images), 1)
            mask = images[0].SMask.read_bytes()
            # The mask's pixels under the region are cleared too.
            self.assertEqual(set(mask[4:8] + mask[60:64]), {0})

    def test_a_one_bit_scan_stays_one_bit_and_small(self):
        width, height = 1224, 1584  # a letter page at 144 dpi
        rows = []
        for y in range(height):
            line = 30 <= (y % 40) < 44 and 100 <= y < 1500
            rows.append([0 if line and (x // 9) % 7 != 0 and 100 <= x < 1100 else 1
                         for x in range(width)])
        def extra(pdf, page):
            page.Resources.XObject = pikepdf.Dictionary(Scan=gray_image(pdf, rows, bpc=1))
        pdf = self.path("scan.pdf")
        page_pdf(pdf, "q 300 0 0 300 0 0 cm /Scan Do Q\n", extra=extra)
        out = self.redact(pdf, [(50, 200, 150, 230)])
        self.assertIn("note: Redaction verified: 1 regions clean\n", out)
        before, after = os.path.getsize(pdf), os.path.getsize(self.path("out.pdf"))
        self.assertLessEqual(after, 1.5 * before, (before, after))
        with pikepdf.open(self.path("out.pdf")) as doc:
            image = [o for o in doc.objects if isinstance(o, pikepdf.Stream) and
                     o.get("/Subtype") == "/Image"][0]
            self.assertEqual(int(image.BitsPerComponent), 1)
            self.assertEqual(image.ColorSpace, "/DeviceGray")
            self.assertIn(image.Filter, ["/CCITTFaxDecode", "/FlateDecode"])
        old, new = self.grey_page(pdf), self.grey_page(self.path("out.pdf"))
        self.assertEqual(set(self.crop(new, 50, 200, 150, 230)), {0})
        for y in range(len(old)):
            for x in range(len(old[0])):
                if not (48 <= x <= 152 and PAGE - 232 <= y <= PAGE - 198):
                    self.assertEqual(old[y][x], new[y][x], (x, y))


def pack(samples, bpc):
    """Samples (ints) packed at `bpc` bits each, big-endian, into bytes; the caller pads rows."""
    if bpc == 8:
        return bytes(samples)
    if bpc == 16:
        return b"".join(v.to_bytes(2, "big") for v in samples)
    bits = "".join(format(v, "0%db" % bpc) for v in samples)
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def unpack(data, bpc, count, offset=0):
    """`count` samples at `bpc` bits from the byte `offset` of `data`."""
    if bpc == 8:
        return list(data[offset:offset + count])
    if bpc == 16:
        return [int.from_bytes(data[offset + 2 * i:offset + 2 * i + 2], "big")
                for i in range(count)]
    bits = "".join(format(b, "08b") for b in data[offset:offset + (count * bpc + 7) // 8])
    return [int(bits[i * bpc:(i + 1) * bpc], 2) for i in range(count)]


def plain(obj):
    """A PDF object as plain Python values, references followed and streams decoded, so that
    objects can be compared across files whatever their numbers and compression."""
    if isinstance(obj, pikepdf.Stream):
        keys = {k: plain(v) for k, v in obj.items()
                if k not in ("/Length", "/Filter", "/DecodeParms")}
        return ("stream", keys, obj.read_bytes())
    if isinstance(obj, pikepdf.Dictionary):
        return {k: plain(v) for k, v in obj.items()}
    if isinstance(obj, pikepdf.Array):
        return [plain(v) for v in obj]
    if isinstance(obj, pikepdf.Name):
        return str(obj)
    if isinstance(obj, pikepdf.String):
        return bytes(obj)
    if isinstance(obj, (int, float, bool)) or obj is None:
        return obj
    return float(obj)


def described(image):
    """What must not change in a redacted image: its colour space, depth and Decode."""
    return {key: plain(image[key]) if key in image else None
            for key in ("/ColorSpace", "/BitsPerComponent", "/Decode")}


def jp2_boxes(data):
    """The boxes of a JP2 file (or of a box's body): (type, body) pairs."""
    boxes, at = [], 0
    while at + 8 <= len(data):
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        size = size or len(data) - at
        boxes.append((kind, data[at + 8:at + size]))
        at += size
    return boxes


def jp2_box(kind, body):
    return struct.pack(">I4s", 8 + len(body), kind) + body


def jpeg2000(planes, depth, header=None):
    """A lossless JPEG 2000 image written by opj_compress from `planes` (one list of rows of
    samples per component, `depth` bits each): a bare codestream, or with `header` (boxes, maybe
    none) a JP2 file whose header box gets those boxes."""
    height, width = len(planes[0]), len(planes[0][0])
    with tempfile.TemporaryDirectory() as folder:
        raw = os.path.join(folder, "in.raw")
        out = os.path.join(folder, "out.j2k" if header is None else "out.jp2")
        with open(raw, "wb") as f:  # planar, big-endian above 8 bits
            f.write(b"".join(v.to_bytes(2 if depth > 8 else 1, "big")
                             for plane in planes for row in plane for v in row))
        subprocess.run(["opj_compress", "-i", raw, "-o", out, "-n", "2", "-F",
                        "%d,%d,%d,%d,u" % (width, height, len(planes), depth)],
                       check=True, capture_output=True)
        with open(out, "rb") as f:
            data = f.read()
    if not header:
        return data
    return b"".join(jp2_box(kind, body + b"".join(header) if kind == b"jp2h" else body)
                    for kind, body in jp2_boxes(data))


def jbig2_scan(width, height):
    """A JBIG2 stream as PDF embeds it (no file header, no end-of-page segment): a page of the
    size and one generic region coded with MMR, that is CCITT G4, which PIL writes through
    libtiff; and the page as drawn (1 for ink). The page is lines of words, like a typed
    statement."""
    from PIL import Image, ImageDraw
    # libtiff codes runs of 0 bits as white: ink is drawn as 1, as JBIG2 takes black.
    page = Image.new("1", (width, height), 0)
    draw = ImageDraw.Draw(page)
    for line, top in enumerate(range(60, height - 60, 24)):
        left = 60 + (line * 37) % 50
        while left < width - 120:
            length = 20 + (left * 13 + line * 7) % 90
            draw.rectangle([left, top, left + length, top + 11], fill=1)
            left += length + 14
    # One strip: G4 strips are coded apart and cannot be joined.
    from PIL import TiffImagePlugin
    TiffImagePlugin.STRIP_SIZE = width * height
    tiff = io.BytesIO()
    page.save(tiff, "TIFF", compression="group4")
    stored = Image.open(io.BytesIO(tiff.getvalue())).tag_v2
    assert len(stored[273]) == 1, "one strip"
    g4 = tiff.getvalue()[stored[273][0]:stored[273][0] + stored[279][0]]

    def segment(number, kind, data):
        return struct.pack(">IBBBI", number, kind, 0, 1, len(data)) + data
    info = struct.pack(">IIIIBH", width, height, 0, 0, 0, 0)
    region = struct.pack(">IIIIBB", width, height, 0, 0, 0, 1) + g4
    return segment(0, 48, info) + segment(1, 38, region), page


class ImageKindsTest(FixtureCase):
    """A redacted image keeps its colour space (Indexed with its palette, Separation, DeviceN,
    Lab, ICCBased), its bits per component and its Decode; its samples under the region take the
    colour its own samples show nearest the fill (black), and every other sample stays as it was.
    Read back with pikepdf; the image is 20 x 20 samples drawn at 100..200, the region takes its
    top-left quarter (samples 0..9 of rows 0..9)."""

    SIDE = 20
    REGION = (100, 150, 150, 200)

    @staticmethod
    def sample(x, y, k, top):
        return ((x * 7 + y * 13 + k * 5) * 37 % 256) * top // 255

    def page_with(self, make_image, content=b"q 100 0 0 100 100 100 cm /Im Do Q\n",
                  resources=None):
        """A one-page file drawing the image `make_image(pdf)` makes as /Im."""
        pdf = pikepdf.new()
        page = pikepdf.Dictionary(
            Type=pikepdf.Name.Page, MediaBox=[0, 0, PAGE, PAGE],
            Contents=pdf.make_stream(content),
            Resources=pikepdf.Dictionary(resources or {}))
        if make_image is not None:
            page.Resources.XObject = pikepdf.Dictionary(Im=make_image(pdf))
        pdf.pages.append(pikepdf.Page(page))
        path = self.path("image.pdf")
        pdf.save(path)
        return path

    def fixture(self, colour_space, n, bpc, top, decode=None):
        rows = [pack([self.sample(x, y, k, top) for x in range(self.SIDE) for k in range(n)],
                     bpc) for y in range(self.SIDE)]

        def image(pdf):
            made = pdf.make_stream(zlib.compress(b"".join(rows)), Type=pikepdf.Name.XObject,
                                   Subtype=pikepdf.Name.Image, Width=self.SIDE,
                                   Height=self.SIDE, BitsPerComponent=bpc,
                                   Filter=pikepdf.Name.FlateDecode)
            made.ColorSpace = colour_space(pdf)
            if decode is not None:
                made.Decode = decode
            return made
        return self.page_with(image), rows

    def image_after(self, path):
        out = self.redact(path, [self.REGION])
        self.assertIn("note: Redaction verified: 1 regions clean\n", out)
        with pikepdf.open(self.path("out.pdf")) as pdf:
            xobjects = pdf.pages[0].Resources.XObject
            image = xobjects[list(xobjects.keys())[0]]
            return described(image), image.Filter, image.read_bytes()

    def assert_samples(self, old, data, n, bpc, filled, tolerance=lambda x, y: 0):
        """The samples `data` (n components, bpc bits, rows padded to bytes) are `old(x, y)`
        outside the region, within `tolerance(x, y)`, and one value inside: `filled` if given."""
        stride = (self.SIDE * n * bpc + 7) // 8
        self.assertEqual(len(data), stride * self.SIDE)
        inside = set()
        for y in range(self.SIDE):
            new = unpack(data, bpc, self.SIDE * n, y * stride)
            for x in range(self.SIDE):
                pixel = new[x * n:(x + 1) * n]
                if y < 10 and x < 10:
                    inside.add(tuple(pixel))
                    continue
                for was, now in zip(old(x, y), pixel):
                    self.assertLessEqual(abs(was - now), tolerance(x, y), (x, y, old(x, y), pixel))
        self.assertEqual(len(inside), 1, inside)
        if filled is not None:
            self.assertEqual(inside, {tuple(filled)})

    def assert_shown_and_checked(self, path):
        """What the region shows is black, or as near it as the image's colours go; the check,
        after the fact, finds the image's pixels in the original and nothing in the copy."""
        shown = self.grey_page(self.path("out.pdf"))
        self.assertEqual(set(self.crop(shown, *self.REGION)), {0})
        for pdf, code in [(path, 1), (self.path("out.pdf"), 0)]:
            result = self.check(pdf, (1, *self.REGION))
            self.assertEqual(result.returncode, code, result.stdout + result.stderr)
            self.assertEqual("image pixels" in result.stdout, code == 1, result.stdout)

    def test_every_kind_keeps_its_space_depth_and_samples_outside(self):
        def device(name):
            return lambda pdf: pikepdf.Name(name)

        def indexed(base, palette):
            return lambda pdf: pikepdf.Array([pikepdf.Name.Indexed, pikepdf.Name(base),
                                              len(palette) // (3 if base == "/DeviceRGB" else 1)
                                              - 1, pikepdf.String(bytes(palette))])

        def tint(components, base_n, c1):
            def make(pdf):
                return pdf.make_indirect(pikepdf.Dictionary(
                    FunctionType=2, Domain=[0, 1] * components, C0=[0] * base_n, C1=c1, N=1))
            return make

        def separation(pdf):
            return pikepdf.Array([pikepdf.Name.Separation, pikepdf.Name("/Spot"),
                                  pikepdf.Name.DeviceCMYK, tint(1, 4, [0, 0, 0, 1])(pdf)])

        def devicen(pdf):
            # Two inks, each a grey from white to black: full tint of either shows black.
            fn = pdf.make_stream(b"{ add dup 1 gt { pop 1 } if 1 exch sub }", FunctionType=4,
                                 Domain=[0, 1, 0, 1], Range=[0, 1])
            return pikepdf.Array([pikepdf.Name.DeviceN,
                                  pikepdf.Array([pikepdf.Name("/InkA"), pikepdf.Name("/InkB")]),
                                  pikepdf.Name.DeviceGray, fn])

        def lab(pdf):
            return pikepdf.Array([pikepdf.Name.Lab, pikepdf.Dictionary(
                WhitePoint=[0.9505, 1, 1.089], Range=[-100, 100, -100, 100])])

        def icc(pdf):
            from PIL import ImageCms
            profile = ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes()
            return pikepdf.Array([pikepdf.Name.ICCBased, pdf.make_stream(profile, N=3)])

        grey_ramp = [v for v in range(0, 256, 17)]  # 16 greys, black first
        no_black = [200, 160, 120, 90]  # four greys, none of them black
        cases = [
            # name, colour space, components, bits, top sample, Decode, samples under the fill
            ("grey 2 bits", device("/DeviceGray"), 1, 2, 3, None, [0]),
            ("grey 4 bits", device("/DeviceGray"), 1, 4, 15, None, [0]),
            ("grey 16 bits", device("/DeviceGray"), 1, 16, 65535, None, [0]),
            ("grey 4 bits, inverted Decode", device("/DeviceGray"), 1, 4, 15, [1, 0], [15]),
            ("RGB 16 bits", device("/DeviceRGB"), 3, 16, 65535, None, [0, 0, 0]),
            ("CMYK 8 bits", device("/DeviceCMYK"), 4, 8, 255, None, None),
            ("Indexed 4 bits", indexed("/DeviceGray", grey_ramp), 1, 4, 15, None, [0]),
            # The darkest entry last: no index past it, though 8 bits could name one.
            ("Indexed 8 bits, RGB", indexed("/DeviceRGB", [255, 255, 255, 250, 0, 0, 9, 9, 9]),
             1, 8, 2, None, [2]),
            ("Indexed 2 bits, no black", indexed("/DeviceGray", no_black), 1, 2, 3, None, [3]),
            ("Separation 8 bits", separation, 1, 8, 255, None, [255]),
            ("DeviceN 8 bits", devicen, 2, 8, 255, None, None),
            ("Lab 8 bits", lab, 3, 8, 255, None, None),
            ("ICCBased 8 bits", icc, 3, 8, 255, None, [0, 0, 0]),
        ]
        for name, space, n, bpc, top, decode, filled in cases:
            with self.subTest(name):
                path, rows = self.fixture(space, n, bpc, top, decode)
                with pikepdf.open(path) as pdf:
                    before = described(pdf.pages[0].Resources.XObject.Im)
                after, filter_, data = self.image_after(path)
                self.assertEqual(after, before)
                self.assertEqual(filter_, "/FlateDecode")
                self.assert_samples(
                    lambda x, y: unpack(rows[y], bpc, self.SIDE * n)[x * n:(x + 1) * n],
                    data, n, bpc, filled)
                self.assert_shown_and_checked(path)

    def test_a_jbig2_scan_stays_one_bit_deep_and_small(self):
        """A letter page scanned at 150 dpi and stored as JBIG2: the copy is one bit deep (G4 or
        Flate), grey as before, the file at most 1.5 times as large, and every pixel outside the
        region as the scan had it. The copy's pixels are read with pikepdf and PIL (poppler's
        JBIG2 decoder misreads this scan's longer runs; MuPDF and jbig2dec read it as drawn)."""
        width, height = 1275, 1650
        scan, drawn = jbig2_scan(width, height)

        def image(pdf):
            return pdf.make_stream(scan, Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Image,
                                   Width=width, Height=height, BitsPerComponent=1,
                                   ColorSpace=pikepdf.Name.DeviceGray,
                                   Filter=pikepdf.Name.JBIG2Decode)
        path = self.page_with(image, content=b"q 300 0 0 300 0 0 cm /Im Do Q\n")
        with pikepdf.open(path) as pdf:
            before = described(pdf.pages[0].Resources.XObject.Im)
        after, filter_, _ = self.image_after(path)
        self.assertEqual(after, before)
        self.assertIn(filter_, ["/CCITTFaxDecode", "/FlateDecode"])
        self.assertLessEqual(os.path.getsize(self.path("out.pdf")), 1.5 * os.path.getsize(path))
        with pikepdf.open(self.path("out.pdf")) as pdf:
            xobjects = pdf.pages[0].Resources.XObject
            copy = pikepdf.PdfImage(xobjects[list(xobjects.keys())[0]]).as_pil_image()
        self.assertEqual(copy.size, (width, height))
        # The region in the scan's pixels (300 points across both ways), a pixel of slack.
        x_scale, y_scale = width / PAGE, height / PAGE
        x0, x1 = self.REGION[0] * x_scale - 1, self.REGION[2] * x_scale + 1
        y0, y1 = (PAGE - self.REGION[3]) * y_scale - 1, (PAGE - self.REGION[1]) * y_scale + 1
        ink, shown = drawn.load(), copy.convert("L").load()
        wrong = [(x, y) for y in range(height) for x in range(width)
                 if not (x0 <= x <= x1 and y0 <= y <= y1) and (shown[x, y] == 0) != (ink[x, y] == 1)]
        self.assertEqual(wrong[:5], [])
        self.assert_shown_and_checked(path)

    def test_jpeg_2000_becomes_flate_of_its_samples_in_the_space_they_are_in(self):
        side = range(self.SIDE)

        def plane(k, depth):
            return [[self.sample(x, y, k, 255) >> (8 - depth) if depth <= 8 else
                     self.sample(x, y, k, 255) * 257 for x in side] for y in side]

        # Opacity: opaque but for the right quarter, half seen through.
        opacity = [[255 if x < 15 else 128 for x in side] for y in side]
        rgb = [plane(k, 8) for k in range(3)]
        alpha_channel = jp2_box(b"cdef", struct.pack(">H", 4) + b"".join(
            struct.pack(">HHH", k, 0, k + 1) for k in range(3)) + struct.pack(">HHH", 3, 1, 0))
        palette = pikepdf.Array([pikepdf.Name.Indexed, pikepdf.Name.DeviceRGB, 3,
                                 pikepdf.String(bytes([255, 255, 255, 250, 0, 0, 9, 9, 9,
                                                       0, 0, 200]))])
        grey = {"/ColorSpace": pikepdf.Name.DeviceGray}
        cases = [
            # name, planes, depth, boxes added to a JP2 file's header (None: a bare codestream),
            # dictionary, what the copy says of its samples, samples under the fill
            ("grey 8 bits, bare", [plane(0, 8)], 8, None, grey,
             {"/ColorSpace": "/DeviceGray", "/BitsPerComponent": 8}, [0]),
            ("grey 4 bits", [plane(0, 4)], 4, None, grey, {"/BitsPerComponent": 4}, [0]),
            ("grey 1 bit", [plane(0, 1)], 1, (), grey, {"/BitsPerComponent": 1}, [0]),
            # Decoded to 8 bits, and so written; the colour key follows.
            ("grey 16 bits, colour key", [plane(0, 16)], 16, (),
             dict(grey, **{"/Mask": pikepdf.Array([60000, 65535])}),
             {"/BitsPerComponent": 8, "/Mask": [233, 255]}, [0]),
            ("Indexed", [plane(0, 2)], 8, None, {"/ColorSpace": palette},
             {"/ColorSpace": plain(palette), "/BitsPerComponent": 8}, [2]),
            ("RGB, no colour space named", rgb, 8, (), {},
             {"/ColorSpace": "/DeviceRGB", "/BitsPerComponent": 8}, [0, 0, 0]),
            ("RGB, a colour space that does not fit it", rgb, 8, (), grey,
             {"/ColorSpace": "/DeviceRGB"}, [0, 0, 0]),
            ("RGB and opacity, SMaskInData 1", rgb + [opacity], 8, (alpha_channel,),
             {"/SMaskInData": 1}, {"/ColorSpace": "/DeviceRGB", "/SMaskInData": None},
             [0, 0, 0]),
            ("RGB and opacity, SMaskInData 2", rgb + [opacity], 8, (alpha_channel,),
             {"/SMaskInData": 2}, {"/SMaskInData": None}, [0, 0, 0]),
        ]
        for name, planes, depth, jp2, dictionary, expected, filled in cases:
            with self.subTest(name):
                stream = jpeg2000(planes, depth, jp2)

                def image(pdf):
                    made = pdf.make_stream(stream, Type=pikepdf.Name.XObject,
                                           Subtype=pikepdf.Name.Image, Width=self.SIDE,
                                           Height=self.SIDE, Filter=pikepdf.Name.JPXDecode)
                    for key, value in dictionary.items():
                        made[key] = value
                    return made
                path = self.page_with(image)
                self.redact(path, [self.REGION])
                with pikepdf.open(self.path("out.pdf")) as pdf:
                    xobjects = pdf.pages[0].Resources.XObject
                    copy = xobjects[list(xobjects.keys())[0]]
                    self.assertIn(copy.Filter, ["/FlateDecode"] +
                                  (["/CCITTFaxDecode"] if depth == 1 else []))
                    for key, value in expected.items():
                        self.assertEqual(plain(copy[key]) if key in copy else None, value, key)
                    bpc, n = int(copy.BitsPerComponent), 3 if len(planes) > 2 else 1
                    data = (copy.read_bytes() if bpc > 1 else
                            pikepdf.PdfImage(copy).as_pil_image().tobytes())
                    written = [[v >> (depth - bpc) for v in row] for p in planes for row in p]
                    seen_through = (lambda x, y: 1 if opacity[y][x] < 255 else 0) \
                        if len(planes) == 4 else (lambda x, y: 0)
                    self.assert_samples(
                        lambda x, y: [written[k * self.SIDE + y][x] for k in range(n)],
                        data, n, bpc, filled, seen_through)
                    if len(planes) == 4:
                        # The codestream's opacity is the soft mask, hiding what lay under the
                        # region; colours it premultiplied are premultiplied with black.
                        mask = copy.SMask
                        self.assertEqual(described(mask), {
                            "/ColorSpace": "/DeviceGray", "/BitsPerComponent": 8,
                            "/Decode": None})
                        self.assertEqual(plain(mask.get("/Matte")),
                                         [0, 0, 0] if dictionary["/SMaskInData"] == 2 else None)
                        self.assert_samples(lambda x, y: [opacity[y][x]], mask.read_bytes(), 1,
                                            8, [0])
                self.assert_shown_and_checked(path)

    def test_a_lab_inline_image_keeps_its_space_and_decode(self):
        decode = [0, 100, -100, 100, -100, 100]
        rows = [bytes(self.sample(x, y, k, 255) for x in range(self.SIDE) for k in range(3))
                for y in range(self.SIDE)]
        content = ("q 100 0 0 100 100 100 cm BI /W %d /H %d /CS /L0 /BPC 8 /D [%s] /F /AHx ID "
                   "%s> EI Q\n" % (self.SIDE, self.SIDE, " ".join(map(str, decode)),
                                   b"".join(rows).hex())).encode()
        lab = pikepdf.Array([pikepdf.Name.Lab, pikepdf.Dictionary(
            WhitePoint=[0.9505, 1, 1.089], Range=[-100, 100, -100, 100])])
        path = self.page_with(None, content, {"/ColorSpace": pikepdf.Dictionary(L0=lab)})
        self.redact(path, [self.REGION])
        with pikepdf.open(self.path("out.pdf")) as pdf:
            images = [op.operands[0] for op in pikepdf.parse_content_stream(pdf.pages[0])
                      if op.operator == pikepdf.Operator("INLINE IMAGE")]
            self.assertEqual(len(images), 1)
            image = images[0]
            self.assertEqual(plain(image.obj.D), decode)  # pikepdf leaves /D unabbreviated
            self.assertEqual((image.obj.ColorSpace, int(image.obj.BitsPerComponent)),
                             ("/L0", 8))
            self.assertEqual(plain(pdf.pages[0].Resources.ColorSpace.L0), plain(lab))
            self.assert_samples(lambda x, y: list(rows[y][3 * x:3 * x + 3]),
                                image.read_bytes(), 3, 8, None)
        self.assert_shown_and_checked(path)

    def test_a_grey_jpeg_becomes_flate_of_its_own_samples(self):
        from io import BytesIO
        from PIL import Image
        picture = Image.new("L", (64, 64))
        picture.putdata([(x * 4 + y * 2) % 256 for y in range(64) for x in range(64)])
        jpeg = BytesIO()
        picture.save(jpeg, "JPEG", quality=90)
        path = self.page_with(lambda pdf: pdf.make_stream(
            jpeg.getvalue(), Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Image, Width=64,
            Height=64, ColorSpace=pikepdf.Name.DeviceGray, BitsPerComponent=8,
            Filter=pikepdf.Name.DCTDecode))
        with pikepdf.open(path) as pdf:
            decoded = pikepdf.PdfImage(pdf.pages[0].Resources.XObject.Im)
            original = list(decoded.as_pil_image().getdata())
        after, filter_, data = self.image_after(path)
        self.assertEqual((after["/ColorSpace"], after["/BitsPerComponent"]),
                         ("/DeviceGray", 8))
        self.assertEqual(filter_, "/FlateDecode")
        for y in range(64):
            for x in range(64):
                if y < 32 and x < 32:
                    self.assertEqual(data[y * 64 + x], 0, (x, y))
                else:
                    # The JPEG's own decoding, give or take its decoder's rounding.
                    self.assertLessEqual(abs(data[y * 64 + x] - original[y * 64 + x]), 2, (x, y))


class PathsCutTest(FixtureCase):
    """A path crossing a region is cut at it: what lies outside is drawn as it was, nothing of its
    geometry inside remains, and the check sees the path there before and nothing after."""

    REGION = (100, 150, 200, 250)

    def test_lines_and_curves_crossing_the_region(self):
        content = ("q 0 0 1 RG 2 w 20 200 m 280 200 l S Q\n"  # a rule across the page
                   "q 1 0 0 rg 40 160 m 150 240 l 260 160 l h f Q\n"  # a triangle, apex inside
                   "q 0 g 30 60 m 30 290 150 290 270 60 c 2 w S Q\n"  # a curve over the top
                   "q 0 0.5 0 rg 10 10 280 30 re f Q\n")  # outside, untouched
        pdf = self.path("paths.pdf")
        page_pdf(pdf, content)
        marked = self.path("marked.pdf")
        self.run_script(pdf, script_for([self.REGION], apply=False), "-o", marked)
        before = self.check(marked)
        self.assertEqual(before.returncode, 1)
        self.assertIn("stroked path", before.stdout)
        self.assertIn("filled path", before.stdout)
        self.assertNotIn("path at 10,10", before.stdout)
        out = self.redact(pdf, [self.REGION])
        self.assertIn("note: Redaction verified: 1 regions clean\n", out)
        self.assert_only_inside_changed(pdf, self.path("out.pdf"), [self.REGION], tolerance=64)
        rows = self.grey_page(self.path("out.pdf"))
        self.assertEqual(set(self.crop(rows, *self.REGION)), {0})
        after = self.check(self.path("out.pdf"), (1, *self.REGION))
        self.assertEqual(after.returncode, 0, after.stdout)
        with pikepdf.open(self.path("out.pdf")) as doc:
            content = doc.pages[0].Contents.read_bytes()
        # The triangle's apex, inside the region, is gone from the file.
        self.assertNotIn(b"150 240", content)


if __name__ == "__main__":
    unittest.main()
