#!/usr/bin/env python3
"""Scanned evidence: a small known page drawn by poppler to a grey image and wrapped as an
image-only PDF, as a scanner gives it back. The words tools read it by recognition: `words`,
the pick-up with signs from neighbouring words, the highlighter, a redaction word mark that
blackens the pixels under it, and `ocr`, whose invisible text pdftotext finds and which keeps a
signed file signed."""
import json
import os
import shutil
import subprocess
import tempfile
import unittest

import pikepdf
from PIL import Image, ImageFilter

import signed_pdf

QUILLMARK = os.environ["QUILLMARK"]

# The page as printed: (text, left, baseline) in 20-point Helvetica on a 360 x 180 page. CR and
# DR stand a blank after their figures, as words of their own.
PRINTED = [("Opening", 20, 140), ("1,500.00", 170, 140), ("CR", 254, 140),
           ("Refund", 20, 100), ("(250.00)", 170, 100),
           ("Fees", 20, 60), ("75.00", 170, 60), ("DR", 226, 60),
           ("Total", 20, 20), ("1,175.00", 170, 20)]
PAGE = (360, 180)
DPI = 200


def printed_page(path):
    pdf = pikepdf.new()
    font = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font,
                                                Subtype=pikepdf.Name.Type1,
                                                BaseFont=pikepdf.Name.Helvetica,
                                                Encoding=pikepdf.Name.WinAnsiEncoding))
    content = b"".join(b"BT /F1 20 Tf %d %d Td (%s) Tj ET\n" % (x, y, text.encode())
                       for text, x, y in PRINTED)
    page = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, *PAGE],
                              Resources=pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font)),
                              Contents=pdf.make_stream(content))
    pdf.pages.append(pikepdf.Page(page))
    pdf.save(path)


def scan_of(source, target, folder, turn=0):
    """`source`'s first page as a grey image-only PDF; with `turn`, the image stored turned back
    and the page given /Rotate `turn`, so that it reads upright as shown."""
    stem = os.path.join(folder, "drawn")
    subprocess.run(["pdftoppm", "-gray", "-r", str(DPI), "-singlefile", source, stem], check=True)
    image = Image.open(stem + ".pgm")
    if turn:
        image = image.rotate(turn, expand=True)  # counter-clockwise: the page turns it back
    image.save(target, resolution=DPI)
    if turn:
        with pikepdf.open(target, allow_overwriting_input=True) as pdf:
            pdf.pages[0].Rotate = turn
            pdf.save(target)


class ScanCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.shared = tempfile.mkdtemp()
        cls.printed = os.path.join(cls.shared, "printed.pdf")
        printed_page(cls.printed)
        cls.scan = os.path.join(cls.shared, "scan.pdf")
        scan_of(cls.printed, cls.scan, cls.shared)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.shared)

    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)
        self.env = dict(os.environ, QUILLMARK_LOG=self.path("log.txt"))

    def path(self, name):
        return os.path.join(self.dir, name)

    def quillmark(self, *args, env=None):
        return subprocess.run([QUILLMARK, *args], capture_output=True, text=True,
                              env=env or self.env, cwd=self.dir)

    def words(self, pdf):
        result = self.quillmark("words", pdf, "--json")
        self.assertEqual(result.returncode, 0, result.stderr)
        return json.loads(result.stdout)

    def centre(self, pdf, text):
        for word in self.words(pdf)["words"]:
            if word["text"] == text:
                x0, y0, x1, y1 = word["box"]
                return (x0 + x1) / 2, (y0 + y1) / 2
        self.fail(f"no word {text} on {pdf}")

    def session(self, document, lines, *extra, env=None):
        script = self.path("session.qms")
        with open(script, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        result = self.quillmark("run", document, script, *extra, env=env)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        return result.stdout


class WordsOnAScanTest(ScanCase):
    def test_every_printed_word_is_read_in_its_place_and_marked_recognised(self):
        listed = self.words(self.scan)
        self.assertEqual([w["text"] for w in listed["words"]], [p[0] for p in PRINTED])
        for word, (text, x, baseline) in zip(listed["words"], PRINTED):
            with self.subTest(text):
                self.assertTrue(word["recognised"])
                self.assertGreater(word["confidence"], 50)
                x0, y0, x1, y1 = word["box"]
                self.assertAlmostEqual(x0, x, delta=2.5)
                self.assertLess(abs(y0 - baseline), 8)  # from the baseline or the descent
                self.assertLess(y1, baseline + 19)  # at most the font size above it

    def test_the_text_listing_says_which_words_were_recognised(self):
        result = self.quillmark("words", self.scan)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("10 words (10 recognised on the scan)", result.stdout)
        self.assertRegex(result.stdout, r"1,500\.00  \(recognised, \d+% sure\)")
        # No terminal, no progress line: standard error stays empty.
        self.assertEqual(result.stderr, "")

    def test_a_page_with_text_is_never_recognised(self):
        listed = self.words(self.printed)
        self.assertEqual(len(listed["words"]), len(PRINTED))
        self.assertFalse(any(w["recognised"] for w in listed["words"]))

    def test_a_turned_scan_is_read_as_shown_and_its_boxes_are_in_page_space(self):
        turned = self.path("turned.pdf")
        scan_of(self.printed, turned, self.dir, turn=90)
        listed = self.words(turned)
        self.assertEqual(listed["turn"], 90)
        self.assertEqual([w["text"] for w in listed["words"]], [p[0] for p in PRINTED])
        # Stored portrait: the page's x runs down the shown page, its y from left to right.
        x0, y0, x1, y1 = listed["words"][0]["box"]
        self.assertAlmostEqual(y0, 20, delta=2.5)
        self.assertGreater(y1 - y0, x1 - x0)

    def test_missing_recognition_is_told_and_the_text_still_listed(self):
        # A library the loader cannot take stands in for Tesseract not being installed.
        broken = os.path.join(self.dir, "libs")
        os.makedirs(broken, exist_ok=True)
        with open(os.path.join(broken, "libtesseract.so.5"), "wb") as library:
            library.write(b"not a library")
        cases = [("no language data", {"TESSDATA_PREFIX": self.dir}, "install tesseract-ocr-eng"),
                 ("no Tesseract", {"LD_LIBRARY_PATH": broken},
                  "Text recognition needs Tesseract, which cannot be loaded")]
        for name, change, told in cases:
            with self.subTest(name):
                env = dict(self.env, **change)
                result = self.quillmark("words", self.printed, env=env)
                self.assertEqual(result.returncode, 0, result.stderr)
                result = self.quillmark("words", self.scan, env=env)
                self.assertEqual(result.returncode, 0)
                self.assertIn("0 words", result.stdout)
                self.assertIn(told, result.stderr)


class ToolsOnAScanTest(ScanCase):
    def test_the_pick_up_reads_figures_with_their_signs(self):
        cases = [("1,500.00", "-1500"), ("(250.00)", "-250"), ("75.00", "75"),
                 ("1,175.00", "1175"), ("CR", "-1500")]
        lines = ['menu "Scientific Calculator"', 'press 1054 in "Quillmark Calculator"']
        for text, shown in cases:
            x, y = self.centre(self.scan, text)
            lines += [f"click-at {x:.2f} {y:.2f}",
                      f'expect text 1001 "{shown}" in "Quillmark Calculator"']
        lines.append("expect no-alert")
        self.session(self.scan, lines)

    def test_a_turned_scan_picks_up_too(self):
        turned = self.path("turned.pdf")
        scan_of(self.printed, turned, self.dir, turn=270)
        x, y = self.centre(turned, "(250.00)")
        self.session(turned, ['menu "Scientific Calculator"',
                              'press 1054 in "Quillmark Calculator"',
                              f"click-at {x:.2f} {y:.2f}",
                              'expect text 1001 "-250" in "Quillmark Calculator"'])

    def test_a_highlight_covers_the_recognised_word(self):
        x, y = self.centre(self.scan, "Refund")
        out = self.path("highlighted.pdf")
        self.session(self.scan, ['menu "Highlighter"', 'press 1283 in "Quillmark Highlighter"',
                                 f"click-at {x:.2f} {y:.2f}", "expect no-alert"], "-o", out)
        box = [w["box"] for w in self.words(self.scan)["words"] if w["text"] == "Refund"][0]
        with pikepdf.open(out) as pdf:
            annots = [a for a in pdf.pages[0].Annots if a.Subtype == "/Highlight"]
            self.assertEqual(len(annots), 1)
            rect = [float(v) for v in annots[0].Rect]
        for got, want in zip(rect, box):
            self.assertAlmostEqual(got, want, delta=0.01)
        self.assertGreater(rect[2] - rect[0], 50)  # the word, not the 36-wide box of a miss

    def test_a_redaction_word_mark_blackens_the_pixels_under_the_word(self):
        x, y = self.centre(self.scan, "(250.00)")
        transcript = self.session(self.scan, [
            'menu "Redact..."', 'press "Arm tool" in "Quillmark Redact"',
            f"click-at {x:.2f} {y:.2f}", "expect no-alert", "answer yes",
            'save-as "redacted.pdf"', 'press "Apply redactions..." in "Quillmark Redact"',
            'expect alert "Redactions applied. Content was permanently removed. '
            'Save a copy of this file."'])
        self.assertIn("note: Redaction verified: 1 regions clean", transcript)
        redacted = self.path("redacted.pdf")
        texts = [w["text"] for w in self.words(redacted)["words"]]
        self.assertNotIn("(250.00)", texts)
        self.assertIn("Refund", texts)
        # Drawn at 1 pixel a point (y down): the word's box is black, its neighbour is not.
        subprocess.run(["pdftoppm", "-gray", "-r", "72", "-singlefile", redacted,
                        self.path("shown")], check=True)
        shown = Image.open(self.path("shown.pgm"))
        word = [w["box"] for w in self.words(self.scan)["words"] if w["text"] == "(250.00)"][0]
        inside = shown.crop((round(word[0]) + 1, PAGE[1] - round(word[3]) + 1,
                             round(word[2]) - 1, PAGE[1] - round(word[1]) - 1))
        self.assertEqual(inside.getextrema(), (0, 0))
        beside = shown.crop((20, PAGE[1] - 115, 90, PAGE[1] - 95))
        self.assertEqual(beside.getextrema()[1], 255)

    def test_a_word_mark_covers_the_ink_its_word_box_leaves_out(self):
        # A soft scan: the letters' edges fade out in grey beyond the box recognition draws
        # around the word, and beyond the box of the word in an OCR layer made from it. Every
        # pixel of the word's ink (darker than 192) must come out black, and the pixels of every
        # other word must come out as they were.
        soft = self.path("soft.pdf")
        stem = self.path("drawn")
        subprocess.run(["pdftoppm", "-gray", "-r", str(DPI), "-singlefile", self.printed, stem],
                       check=True)
        Image.open(stem + ".pgm").filter(ImageFilter.GaussianBlur(1.5)).save(
            soft, resolution=DPI)
        layered = self.path("layered.pdf")
        result = self.quillmark("ocr", soft, "-o", layered)
        self.assertEqual(result.returncode, 0, result.stderr)

        def drawn(pdf):
            subprocess.run(["pdftoppm", "-gray", "-r", str(DPI), "-singlefile", pdf,
                            self.path("page")], check=True)
            with Image.open(self.path("page.pgm")) as image:
                width, grey = image.size[0], image.tobytes()
            return lambda p: grey[p[1] * width + p[0]]

        scale = DPI / 72

        def pixels(left, bottom, right, top):
            return [(px, py) for py in range(round((PAGE[1] - top) * scale),
                                             round((PAGE[1] - bottom) * scale))
                    for px in range(round(left * scale), round(right * scale))]

        before = drawn(soft)
        # (250.00) stands at 170 on the baseline 100: its ink lies within 166..262 x 94..120,
        # clear of the lines 40 points above and below and of Refund on its left.
        ink = [p for p in pixels(166, 92, 262, 122) if before(p) < 192]
        self.assertGreater(len(ink), 500)
        others = [(left, base - 8, left + 100, base + 20) for text, left, base in PRINTED
                  if text != "(250.00)"]
        for name, pdf in [("recognised", soft), ("OCR layer", layered)]:
            with self.subTest(name):
                x, y = self.centre(pdf, "(250.00)")
                transcript = self.session(pdf, [
                    'menu "Redact..."', 'press "Arm tool" in "Quillmark Redact"',
                    f"click-at {x:.2f} {y:.2f}", "answer yes", 'save-as "redacted.pdf"',
                    'press "Apply redactions..." in "Quillmark Redact"'])
                self.assertIn("note: Redaction verified: 1 regions clean", transcript)
                after = drawn(self.path("redacted.pdf"))
                left_over = [p for p in ink if after(p) != 0]
                self.assertEqual(left_over, [], "ink of the word left outside the black box")
                for box in others + [(20, 92, 150, 122)]:
                    changed = [p for p in pixels(*box) if before(p) != after(p)]
                    self.assertEqual(changed, [], box)

    def test_without_language_data_the_user_is_told_once_and_text_pages_work(self):
        env = dict(self.env, TESSDATA_PREFIX=self.dir)
        x, y = self.centre(self.printed, "1,500.00")
        transcript = self.session(self.scan, [
            'menu "Scientific Calculator"', 'press 1054 in "Quillmark Calculator"',
            f"click-at {x:.2f} {y:.2f}", 'expect text 1001 "0" in "Quillmark Calculator"',
            f"click-at {x:.2f} {y:.2f}"], env=env)
        self.assertEqual(transcript.count("note: Text on scanned pages cannot be read."), 1)
        self.assertIn("install tesseract-ocr-eng", transcript)


class OcrTest(ScanCase):
    def test_the_copy_is_searchable_and_keeps_the_original_bytes(self):
        out = self.path("searchable.pdf")
        result = self.quillmark("ocr", self.scan, "-o", out)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, f"{out}: 10 words recognised on 1 of 1 page\n")
        self.assertEqual(result.stderr, "")
        text = subprocess.run(["pdftotext", out, "-"], capture_output=True, text=True,
                              check=True).stdout.split()
        for word, _, _ in PRINTED:
            self.assertIn(word, text)
        with open(self.scan, "rb") as f:
            original = f.read()
        with open(out, "rb") as f:
            self.assertTrue(f.read().startswith(original))
        self.assertEqual(subprocess.run(["qpdf", "--check", out], capture_output=True).returncode,
                         0)
        # The layer is invisible: the copy draws as the scan does.
        for pdf, stem in ((self.scan, "before"), (out, "after")):
            subprocess.run(["pdftoppm", "-gray", "-r", "36", "-singlefile", pdf, self.path(stem)],
                           check=True)
        with open(self.path("before.pgm"), "rb") as a, open(self.path("after.pgm"), "rb") as b:
            self.assertEqual(a.read(), b.read())
        # Read again, the words come from the text alone, once each.
        listed = self.words(out)["words"]
        self.assertEqual([w["text"] for w in listed], [p[0] for p in PRINTED])
        self.assertFalse(any(w["recognised"] for w in listed))
        again = self.quillmark("ocr", out, "-o", self.path("again.pdf"))
        self.assertIn("0 words recognised on 0 of 1 page", again.stdout)

    def test_a_signed_scan_stays_signed(self):
        signer = signed_pdf.Signer(self.dir)
        plain = self.path("plain.pdf")
        signed_pdf.plain_copy(self.scan, plain)
        signed = self.path("signed.pdf")
        signed_pdf.signed_update(signer, plain, signed)
        out = self.path("signed-searchable.pdf")
        result = self.quillmark("ocr", signed, "-o", out)
        self.assertEqual(result.returncode, 0, result.stderr)
        check = subprocess.run(["pdfsig", out], capture_output=True, text=True)
        self.assertIn("Signature is Valid.", check.stdout)
        self.assertIn("Refund", subprocess.run(["pdftotext", out, "-"], capture_output=True,
                                               text=True).stdout)

    def test_bad_requests_write_nothing(self):
        cases = [
            (["--lang", "zzz"], "install tesseract-ocr-zzz"),
            (["--lang", "../eng"], "is not a recognition language"),
            (["--pages", "2-3"], "has no pages 2-3 (it has 1 page)"),
            (["--pages", "3-2"], "--pages takes A-B or A"),
        ]
        out = self.path("out.pdf")
        for extra, says in cases:
            with self.subTest(extra):
                result = self.quillmark("ocr", self.scan, "-o", out, *extra)
                self.assertEqual(result.returncode, 2)
                self.assertIn(says, result.stderr)
                self.assertFalse(os.path.exists(out))
        result = self.quillmark("ocr", self.scan, "-o", self.scan)
        self.assertEqual(result.returncode, 2)


if __name__ == "__main__":
    unittest.main()
