#!/usr/bin/env python3
"""A signed document stays signed: Save and Save As append the marks after the signed bytes, so
poppler still finds the signature valid; a document that had to be repaired is copied as a
complete rewrite, and the user is told that the copy's signature no longer verifies. The marks
report tells from the file whether it is signed and whether the marks came after the signature."""
import json
import os
import shutil
import subprocess
import tempfile
import unittest

import pikepdf

import signed_pdf

QUILLMARK = os.environ["QUILLMARK"]

TICKS = """menu "Tickmark Palette"
press 1200 in "Quillmark Tickmarks"
press 1103 in "Quillmark Tickmarks"
click-at 546 676
click-at 546 654
close "Quillmark Tickmarks"
"""

REPAIRED_NOTICE = ("alert: %s: the copy is a complete rewrite because the document's file was "
                   "damaged and had to be repaired when it was opened, so its signature no longer "
                   "verifies.")

# The two ways a document comes signed: signed as a whole, or signed in a revision of its own.
FIXTURES = {"one_revision": signed_pdf.one_revision, "signed_update": signed_pdf.signed_update}


def read(path):
    with open(path, "rb") as f:
        return f.read()


def own_marks(path):
    with pikepdf.open(path) as pdf:
        return [str(a.WPCode) for a in pdf.pages[0].get("/Annots", []) if "/Zentrel" in a]


class SignedCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.keys = tempfile.mkdtemp()
        cls.signer = signed_pdf.Signer(cls.keys)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.keys)

    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)
        self.env = dict(os.environ, QUILLMARK_LOG=self.path("Quillmark_Log.txt"))
        sample = self.path("sample.pdf")
        self.assertEqual(self.quillmark("sample", sample).returncode, 0)
        self.unsigned = self.path("unsigned.pdf")
        signed_pdf.plain_copy(sample, self.unsigned)
        self.script = self.path("ticks.qms")
        with open(self.script, "w", encoding="utf-8") as f:
            f.write(TICKS)

    def path(self, name):
        return os.path.join(self.dir, name)

    def quillmark(self, *args):
        return subprocess.run([QUILLMARK, *args], capture_output=True, text=True, env=self.env)

    def signed(self, how, name="signed.pdf"):
        path = self.path(name)
        FIXTURES[how](self.signer, self.unsigned, path)
        self.assertSignatureValid(path)
        return path

    def assertSignatureValid(self, path):
        result = subprocess.run(["pdfsig", path], capture_output=True, text=True)
        self.assertIn("Signature is Valid.", result.stdout, result.stdout + result.stderr)

    def assertSoundWithMarks(self, path, marks):
        check = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        self.assertEqual(own_marks(path), marks)

    def report(self, path):
        result = self.quillmark("marks", path, "--json")
        self.assertEqual(result.returncode, 0, result.stderr)
        return json.loads(result.stdout)

    def listing(self, path):
        result = self.quillmark("marks", path)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.splitlines()


class SaveKeepsTheSignatureTest(SignedCase):
    def test_save_appends_the_marks_after_the_signed_bytes(self):
        for how in FIXTURES:
            with self.subTest(fixture=how):
                path = self.signed(how, how + ".pdf")
                signed = read(path)
                result = self.quillmark("run", path, self.with_save())
                self.assertEqual(result.returncode, 0, result.stderr)
                saved = read(path)
                self.assertGreater(len(saved), len(signed))
                self.assertEqual(saved[:len(signed)], signed)
                self.assertSignatureValid(path)
                self.assertSoundWithMarks(path, ["TB", "TB"])

    def test_save_as_copies_the_signed_bytes_and_appends_the_marks(self):
        for how in FIXTURES:
            with self.subTest(fixture=how):
                path = self.signed(how, how + ".pdf")
                signed = read(path)
                copy = self.path(how + "-marked.pdf")
                result = self.quillmark("run", path, self.script, "-o", copy)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, "saved: %s\n" % copy)
                self.assertEqual(read(path), signed)
                copied = read(copy)
                self.assertGreater(len(copied), len(signed))
                self.assertEqual(copied[:len(signed)], signed)
                self.assertSignatureValid(copy)
                self.assertSoundWithMarks(copy, ["TB", "TB"])

    def test_a_repaired_document_is_copied_whole_and_the_user_is_told(self):
        path = self.signed("one_revision")
        data = read(path)
        at = data.rindex(b"startxref\n") + len(b"startxref\n")
        with open(path, "wb") as f:
            f.write(data[:at] + b"99999\n%%EOF\n")
        copy = self.path("marked.pdf")
        result = self.quillmark("run", path, self.script, "-o", copy)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.splitlines(), [REPAIRED_NOTICE % copy, "saved: " + copy])
        copied = read(copy)
        self.assertEqual(copied.count(b"%%EOF"), 1)
        self.assertNotEqual(copied[:at], data[:at])
        self.assertSoundWithMarks(copy, ["TB", "TB"])
        report = self.report(copy)
        self.assertTrue(report["signed"])
        self.assertFalse(report["signatures"][0]["revisionIntact"])
        self.assertFalse(report["signatures"][0]["marksAfter"])

    def test_an_unsigned_repaired_document_is_copied_without_a_notice(self):
        data = read(self.unsigned)
        at = data.rindex(b"startxref\n") + len(b"startxref\n")
        with open(self.unsigned, "wb") as f:
            f.write(data[:at] + b"99999\n%%EOF\n")
        copy = self.path("marked.pdf")
        result = self.quillmark("run", self.unsigned, self.script, "-o", copy)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "saved: %s\n" % copy)
        self.assertSoundWithMarks(copy, ["TB", "TB"])

    def with_save(self):
        script = self.path("ticks-and-save.qms")
        with open(script, "w", encoding="utf-8") as f:
            f.write(TICKS + "save\n")
        return script


class MarksReportTest(SignedCase):
    def test_marks_appended_after_the_signature_are_reported_so(self):
        for how in FIXTURES:
            with self.subTest(fixture=how):
                path = self.signed(how, how + ".pdf")
                signed_bytes = len(read(path))
                copy = self.path(how + "-marked.pdf")
                self.assertEqual(self.quillmark("run", path, self.script, "-o", copy).returncode, 0)
                report = self.report(copy)
                self.assertTrue(report["signed"])
                self.assertEqual(report["signatures"], [{
                    "field": "Signature1", "revisionIntact": True, "signedBytes": signed_bytes,
                    "marksAfter": True, "marksWithin": 0}])
                self.assertEqual(self.listing(copy)[:2], [
                    copy + ": 2 marks; signed (1 signature)",
                    'signature "Signature1": the signed revision is intact; the marks were '
                    "appended after it"])

    def test_marks_signed_with_the_document_lie_within_the_signed_revision(self):
        marked = self.path("marked.pdf")
        self.assertEqual(
            self.quillmark("run", self.unsigned, self.script, "-o", marked).returncode, 0)
        plain = self.path("plain-marked.pdf")
        signed_pdf.plain_copy(marked, plain)
        path = self.path("signed-after-marking.pdf")
        signed_pdf.signed_update(self.signer, plain, path)
        self.assertSignatureValid(path)
        report = self.report(path)
        self.assertEqual(report["signatures"][0]["revisionIntact"], True)
        self.assertEqual(report["signatures"][0]["marksAfter"], False)
        self.assertEqual(report["signatures"][0]["marksWithin"], 2)
        self.assertEqual(self.listing(path)[1], 'signature "Signature1": the signed revision is '
                                                "intact; 2 marks of 2 lie within the signed "
                                                "revision")

    def test_an_unsigned_file_and_a_signed_file_without_marks(self):
        self.assertEqual(self.report(self.unsigned)["signed"], False)
        self.assertEqual(self.report(self.unsigned)["signatures"], [])
        self.assertEqual(self.listing(self.unsigned), [self.unsigned + ": 0 marks; not signed"])
        path = self.signed("one_revision")
        self.assertEqual(self.listing(path), [
            path + ": 0 marks; signed (1 signature)",
            'signature "Signature1": the signed revision is intact; no marks'])

    def test_a_byte_range_that_does_not_hold_is_no_intact_revision(self):
        path = self.signed("signed_update")
        data = read(path)
        start = data.index(b"/ByteRange [0 ") + len(b"/ByteRange ")
        end = data.index(b"]", start) + 1
        width = end - start
        total = len(data)
        hole = data.index(b"/Contents <", start) + len(b"/Contents ")
        hole_end = data.index(b">", hole) + 1
        cases = {
            "not from the start": b"[10 %d %d %d]" % (hole - 10, hole_end, total - hole_end),
            "beyond the file": b"[0 %d %d %d]" % (hole, hole_end, total - hole_end + 1),
            "hole not the signature": b"[0 %d %d %d]" % (hole - 4, hole_end, total - hole_end),
            "ends inside a revision": b"[0 %d %d %d]" % (hole, hole_end, total - hole_end - 5),
            "too few numbers": b"[0 %d %d]" % (hole, hole_end),
            "not numbers": b"[/a /b /c /d]",
        }
        for name, ranges in cases.items():
            with self.subTest(case=name):
                self.assertLessEqual(len(ranges), width)
                damaged = self.path("damaged.pdf")
                with open(damaged, "wb") as f:
                    f.write(data[:start] + ranges.ljust(width) + data[end:])
                report = self.report(damaged)
                self.assertTrue(report["signed"])
                self.assertFalse(report["signatures"][0]["revisionIntact"])
                self.assertFalse(report["signatures"][0]["marksAfter"])


if __name__ == "__main__":
    unittest.main()
