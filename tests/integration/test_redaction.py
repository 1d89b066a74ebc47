#!/usr/bin/env python3
"""Redaction as a user does it on the secrets sample, then a forensic read of the saved file:
no secret in the raw bytes or in any decoded stream of any object, in plain, hex or UTF-16 form;
the text outside the regions still there (pdftotext); each region filled (pdftoppm); the
original byte for byte unchanged."""
import binascii
import hashlib
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import pikepdf

QUILLMARK = os.environ["QUILLMARK"]
SESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sessions")

SECRETS = ["ACCT-4411-9902", "HEXSECRET77", "5550172", "XOBJSECRET", "NOTESECRET",
           "FREETEXTSECRET", "FIELDSECRET88", "WORDSECRET"]
# 5550172 as the sample's digit font codes it: 'a' draws 0, 'b' 1, ...
GLYPH_CODES = "".join(chr(ord("a") + int(d)) for d in "5550172")
SECRET_PIXEL = bytes([13, 200, 77])
OUTSIDE = ["Outside text stays readable", "Balance per ledger 1,234.56", "Neighbour"]
# User space: x0, y0, x1, y1 (the sample's kSecretsRegions).
REGIONS = [(70, 640, 330, 720), (340, 630, 420, 700), (500, 630, 560, 700),
           (70, 540, 330, 600), (340, 530, 560, 590), (70, 460, 320, 500)]


def sha256(path):
    return hashlib.sha256(read(path)).hexdigest()


def read(path):
    with open(path, "rb") as f:
        return f.read()


def forms_of(secret):
    """The byte forms a secret could be stored in."""
    raw = secret.encode("latin-1")
    hexed = binascii.hexlify(raw)
    return [raw, hexed, hexed.upper(), secret.encode("utf-16-be"), secret.encode("utf-16-le")]


def every_decoded_stream(path):
    """(object number, bytes) for every stream object in the file, referenced or not."""
    with pikepdf.open(path) as pdf:
        for obj in pdf.objects:
            if isinstance(obj, pikepdf.Stream):
                try:
                    data = obj.read_bytes()
                except pikepdf.PdfError:
                    data = obj.read_raw_bytes()
                yield obj.objgen[0], data
            elif isinstance(obj, (pikepdf.Dictionary, pikepdf.Array, pikepdf.String)):
                yield obj.objgen[0], bytes(obj.unparse(resolved=True))


class RedactionCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)
        self.env = dict(os.environ, QUILLMARK_LOG=os.path.join(self.dir, "log.txt"))
        self.sample = os.path.join(self.dir, "secrets.pdf")
        subprocess.run([QUILLMARK, "sample", "--secrets", self.sample], check=True, env=self.env)
        self.sample_hash = sha256(self.sample)

    def run_session(self, name, *extra):
        result = subprocess.run([QUILLMARK, "run", self.sample, os.path.join(SESSIONS, name),
                                 *extra], capture_output=True, text=True, env=self.env,
                                cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(sha256(self.sample), self.sample_hash)
        return result.stdout


class SecretsBeforeApplyTest(RedactionCase):
    def test_the_sample_holds_every_secret_where_the_scan_looks(self):
        raw = read(self.sample)
        streams = b"".join(data for _, data in every_decoded_stream(self.sample))
        # The digit font's figure is stored as its codes only.
        for secret in [s for s in SECRETS if s != "5550172"] + [GLYPH_CODES]:
            with self.subTest(secret=secret):
                self.assertTrue(any(form in raw + streams for form in forms_of(secret)))
        self.assertIn(SECRET_PIXEL * 2, streams)

    def test_check_redactions_lists_what_applying_would_remove(self):
        marked = os.path.join(self.dir, "marked.pdf")
        self.run_session("redaction_marks_only.qms", "-o", marked)
        result = subprocess.run([QUILLMARK, "check-redactions", marked], capture_output=True,
                                text=True, env=self.env)
        self.assertEqual(result.returncode, 1, result.stderr)
        out = result.stdout
        self.assertIn("7 marked regions; applying them would remove:", out)
        for found in ['text "ACCT-4411-9902"', 'text "HEXSECRET77"', 'text "5550172"',
                      'text "XOBJSECRET"', 'text "WORDSECRET"', "stroked path", "filled path",
                      "image pixels", "annotation /Text", "annotation /FreeText",
                      'form field "Account"']:
            with self.subTest(found=found):
                self.assertIn(found, out)
        self.assertNotIn("Neighbour", out)

    def test_check_redactions_on_an_unmarked_file_finds_nothing(self):
        result = subprocess.run([QUILLMARK, "check-redactions", self.sample],
                                capture_output=True, text=True, env=self.env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("0 marked regions, nothing inside", result.stdout)


class ApplyAndSaveAsTest(RedactionCase):
    def setUp(self):
        super().setUp()
        self.out = self.run_session("redaction.qms")
        self.redacted = os.path.join(self.dir, "redacted.pdf")

    def test_the_transcript_tells_the_design_order_and_the_verification(self):
        self.assertEqual(self.out, (
            "confirm: This permanently removes the marked content and cannot be undone in this "
            "file.\nSave a copy first. Apply redactions now? -> yes\n"
            "alert: Redactions applied. Content was permanently removed. Save a copy of this "
            "file.\n"
            "save-as: redacted.pdf\n"
            "note: Redaction verified: 7 regions clean\n"))

    def test_no_secret_survives_in_any_form_anywhere_in_the_file(self):
        raw = read(self.redacted)
        streams = list(every_decoded_stream(self.redacted))
        for secret in SECRETS + [GLYPH_CODES]:
            for form in forms_of(secret):
                with self.subTest(secret=secret, form=form):
                    self.assertNotIn(form, raw)
                    for number, data in streams:
                        self.assertNotIn(form, data, "object %d" % number)
        for number, data in streams:
            self.assertNotIn(SECRET_PIXEL * 2, data, "object %d" % number)

    def test_one_revision_and_a_sound_file(self):
        raw = read(self.redacted)
        self.assertEqual(raw.count(b"%%EOF"), 1)
        subprocess.run(["qpdf", "--check", self.redacted], check=True, capture_output=True)
        with pikepdf.open(self.redacted) as pdf:
            fields = pdf.Root.get("/AcroForm", pikepdf.Dictionary()).get("/Fields", [])
            self.assertEqual(len(fields), 0)
            annots = [str(a.Subtype) for a in pdf.pages[0].get("/Annots", [])]
            self.assertEqual(annots, [])

    def test_the_text_outside_stays_selectable(self):
        text = subprocess.run(["pdftotext", "-layout", self.redacted, "-"], check=True,
                              capture_output=True, text=True).stdout
        for line in OUTSIDE:
            self.assertIn(line, text)
        for secret in SECRETS:
            self.assertNotIn(secret, text)

    def test_each_region_shows_its_fill(self):
        prefix = os.path.join(self.dir, "page")
        subprocess.run(["pdftoppm", "-r", "72", "-png", "-singlefile", self.redacted, prefix],
                       check=True)
        pixels = read_png(prefix + ".png")
        for x0, y0, x1, y1 in REGIONS:
            with self.subTest(region=(x0, y0, x1, y1)):
                # Near the top-left corner, clear of the REDACTED overlay text.
                x, y = int(x0) + 3, 792 - int(y1) + 3
                self.assertEqual(pixels[y][x], (0, 0, 0))


def read_png(path):
    """RGB rows of a PNG written by pdftoppm (8-bit RGB, no interlace)."""
    import struct
    import zlib
    data = read(path)
    pos, chunks, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            chunks += body
        pos += 12 + length
    raw = zlib.decompress(chunks)
    stride = width * 3
    rows, prev = [], bytearray(stride)
    for r in range(height):
        kind = raw[r * (stride + 1)]
        line = bytearray(raw[r * (stride + 1) + 1:(r + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 3] if i >= 3 else 0
            up = prev[i]
            corner = prev[i - 3] if i >= 3 else 0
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
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, 3)])
        prev = line
    return rows


class SeveralPagesTest(RedactionCase):
    def test_marks_on_two_pages_are_applied_together_and_verified(self):
        workpaper = os.path.join(self.dir, "workpaper.pdf")
        subprocess.run([QUILLMARK, "sample", workpaper], check=True, env=self.env)
        before = sha256(workpaper)
        result = subprocess.run([QUILLMARK, "run", workpaper,
                                 os.path.join(SESSIONS, "redaction_pages.qms")],
                                capture_output=True, text=True, env=self.env, cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertTrue(result.stdout.endswith(
            "save-as: pages.pdf\nnote: Redaction verified: 2 regions clean\n"), result.stdout)
        self.assertEqual(sha256(workpaper), before)
        with pikepdf.open(os.path.join(self.dir, "pages.pdf")) as pdf:
            for page in pdf.pages[:2]:
                self.assertNotIn("/Redact", [str(a.Subtype) for a in page.get("/Annots", [])])


class RefusalsTest(RedactionCase):
    def test_no_marks_no_answer_and_a_cancelled_save_as(self):
        out = self.run_session("redaction_declined.qms")
        self.assertEqual(out, (
            "alert: No pending Quillmark redaction marks. Arm the tool and mark a region first.\n"
            "confirm: This permanently removes the marked content and cannot be undone in this "
            "file.\nSave a copy first. Apply redactions now? -> no\n"
            "confirm: This permanently removes the marked content and cannot be undone in this "
            "file.\nSave a copy first. Apply redactions now? -> yes\n"
            "alert: Redactions applied. Content was permanently removed. Save a copy of this "
            "file.\n"
            "save-as: cancelled\n"
            "alert: Save As did not complete. Use File > Save As so the original is not "
            "overwritten.\n"))


if __name__ == "__main__":
    unittest.main()
