#!/usr/bin/env python3
"""Hostile and damaged PDFs, written here byte by byte, through every command that reads or
writes a document: `marks`, `marks --json`, `run ... save` and `run ... -o`. Nothing crashes (the
suite's sanitizer build runs this too), everything printed is valid UTF-8 on lines of its own,
and each file gets the answer a user should get."""
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

QUILLMARK = os.environ["QUILLMARK"]
REPLACEMENT = "\ufffd"


def pdf(page_dicts, annots=(), pages_extra=b"", deep_annot=None):
    """A PDF with the given page dictionaries (bytes, without << >>) and annotations on page 1."""
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", None]
    page_refs = []
    annot_refs = []
    for annot in annots:
        objects.append(b"<< " + annot + b" >>")
        annot_refs.append(b"%d 0 R" % len(objects))
    for index, page in enumerate(page_dicts):
        extra = b" /Annots [" + b" ".join(annot_refs) + b"]" if index == 0 and annot_refs else b""
        objects.append(b"<< /Type /Page /Parent 2 0 R " + page + extra + b" >>")
        page_refs.append(b"%d 0 R" % len(objects))
    count = b"%d" % len(page_refs)
    objects[1] = (b"<< /Type /Pages /Kids [" + b" ".join(page_refs) + b"] /Count " +
                  (pages_extra or count) + b" >>")
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1,
                                                                                xref)
    return bytes(out)


LETTER = b"/MediaBox [0 0 612 792]"


def mark(contents=b"(tick)", kind=b"/Tickmark", rect=b"/Rect [72 72 94 86]", name=b"(WP_1)",
         extra=b""):
    return (b"/Type /Annot /Subtype /FreeText " + rect + b" /Contents " + contents +
            b" /Zentrel true /WPKind " + kind + b" /NM " + name + b" " + extra)


CORPUS = {
    "surrogate": pdf([LETTER], [mark(contents=b"<FEFFD8000041DC00>")]),
    "non_utf8_names": pdf([LETTER], [mark(kind=b"/Caf#E9#FF", name=b"(Caf\xe9)")]),
    "controls": pdf([LETTER], [mark(contents=b"(\x1b[2J\\000bell\x07 line\\nbreak)",
                                    name=b"(a\\rb)")]),
    "no_rect": pdf([LETTER], [mark(rect=b"")]),
    "bad_rect": pdf([LETTER], [mark(rect=b"/Rect [1 (x) 3]")]),
    "negative_count": pdf([LETTER], pages_extra=b"-5"),
    "huge_count": pdf([LETTER], pages_extra=b"2147483647"),
    "far_media_box": pdf([b"/MediaBox [40000 40000 40612 40792]"]),
    "beyond_16_bits": pdf([b"/MediaBox [0 0 70000 792]"]),
    "user_unit_zero": pdf([LETTER + b" /UserUnit 0.0"]),
    "user_unit_zero_int": pdf([LETTER + b" /UserUnit 0"]),
    "deep_nesting": pdf([LETTER], [mark(extra=b"/Deep " + b"[" * 250 + b"]" * 250)]),
    "deeper_nesting": pdf([LETTER], [mark(extra=b"/Deep " + b"[" * 3000 + b"]" * 3000)]),
}

# A user's session on page 1: the tickmark tool armed, a click near the top left of the page.
TICK_SCRIPT = ('menu "Tickmark Palette"\n'
               'press 1103 in "Quillmark Tickmarks"\n'
               'click 30 30\n')


def lines_are_clean(test, text, what):
    for line in text.splitlines():
        test.assertIsNone(re.search(r"[\x00-\x08\x0b-\x1f\x7f\x80-\x9f]", line),
                          "%s has a control character: %r" % (what, line))


class HostileInputTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)
        self.env = dict(os.environ, QUILLMARK_LOG=os.path.join(self.dir, "log.txt"))
        self.script = os.path.join(self.dir, "tick.qms")
        with open(self.script, "w") as f:
            f.write(TICK_SCRIPT)
        self.save_script = os.path.join(self.dir, "save.qms")
        with open(self.save_script, "w") as f:
            f.write(TICK_SCRIPT + "save\n")

    def file(self, name):
        path = os.path.join(self.dir, name + ".pdf")
        with open(path, "wb") as f:
            f.write(CORPUS[name])
        return path

    def quillmark(self, *args):
        result = subprocess.run([QUILLMARK, *args], capture_output=True, env=self.env)
        self.assertGreaterEqual(result.returncode, 0, "killed by a signal: %r" % (args,))
        self.assertIn(result.returncode, (0, 1, 2), result.stderr)
        out = result.stdout.decode("utf-8")  # strict: raises on anything but valid UTF-8
        err = result.stderr.decode("utf-8")
        self.assertNotIn("Sanitizer", err)
        self.assertNotIn("runtime error", err)
        lines_are_clean(self, out, "stdout")
        lines_are_clean(self, err, "stderr")
        return result.returncode, out, err

    def test_every_command_survives_every_file(self):
        for name in CORPUS:
            with self.subTest(file=name):
                path = self.file(name)
                self.quillmark("marks", path)
                code, out, _ = self.quillmark("marks", "--json", path)
                if code == 0:
                    json.loads(out)
                self.quillmark("run", self.file(name), self.save_script)
                self.quillmark("run", self.file(name), self.script, "-o",
                               os.path.join(self.dir, name + "-copy.pdf"))

    def marks_json(self, name):
        code, out, err = self.quillmark("marks", "--json", self.file(name))
        self.assertEqual(code, 0, err)
        return json.loads(out), err

    def test_texts_that_are_not_utf8_are_replaced_not_fatal(self):
        report, _ = self.marks_json("surrogate")
        self.assertEqual(report["marks"][0]["text"], REPLACEMENT + "A" + REPLACEMENT)
        report, _ = self.marks_json("non_utf8_names")
        self.assertEqual(report["marks"][0]["kind"], "Caf" + REPLACEMENT + REPLACEMENT)
        self.assertEqual(report["marks"][0]["name"], "Caf\u00e9")

    def test_control_characters_are_escaped_in_the_plain_report(self):
        code, out, _ = self.quillmark("marks", self.file("controls"))
        self.assertEqual(code, 0)
        self.assertEqual(len(out.splitlines()), 3, out)
        self.assertIn(r'text "\x1B[2J\x00bell\x07 line\nbreak"', out)
        self.assertIn(r"name a\rb", out)
        report, _ = self.marks_json("controls")
        self.assertEqual(report["marks"][0]["text"], "\x1b[2J\x00bell\x07 line\nbreak")

    def test_a_mark_without_a_rectangle_says_so(self):
        for name in ("no_rect", "bad_rect"):
            with self.subTest(file=name):
                report, _ = self.marks_json(name)
                self.assertIsNone(report["marks"][0]["rect"])
                code, out, _ = self.quillmark("marks", self.file(name))
                self.assertIn("rect none", out)

    def test_a_negative_page_count_warns_as_a_damaged_file(self):
        report, err = self.marks_json("negative_count")
        self.assertEqual(report["marks"], [])
        self.assertIn("the page tree claims a negative number of pages", err)
        code, _, err = self.quillmark("run", self.file("negative_count"), self.script)
        self.assertIn("warning: ", err)
        self.assertIn("negative number of pages", err)

    def tick(self, name, click):
        """Runs the tick session with `click` as its click; the exit code, stderr and the marks of
        the copy saved with -o."""
        script = os.path.join(self.dir, "click.qms")
        with open(script, "w") as f:
            f.write(TICK_SCRIPT.replace("click 30 30", click))
        copy = os.path.join(self.dir, name + "-ticked.pdf")
        code, _, err = self.quillmark("run", self.file(name), script, "-o", copy)
        marks = None
        if os.path.exists(copy):
            marks = json.loads(self.quillmark("marks", "--json", copy)[1])["marks"]
        return code, err, marks

    def test_points_beyond_the_coordinates_are_refused_never_wrapped(self):
        code, err, marks = self.tick("far_media_box", "click 30 30")
        self.assertEqual(code, 1)
        self.assertIn(":3: The point lies beyond the page coordinates marks can use", err)
        self.assertIsNone(marks)
        # 32,767 points still fit: the tick is cut at the edge, never 65,514 points wide.
        code, err, marks = self.tick("beyond_16_bits", "click 32767 30")
        self.assertEqual(code, 0, err)
        x0, _, x1, _ = marks[0]["rect"]
        self.assertEqual(x0, 32767)
        self.assertAlmostEqual(x1, 32768, places=3)

    def test_a_user_unit_of_zero_counts_as_one(self):
        for name in ("user_unit_zero", "user_unit_zero_int"):
            with self.subTest(file=name):
                code, err, marks = self.tick(name, "click 30 30")
                self.assertEqual(code, 0, err)
                self.assertEqual(marks[0]["rect"][:2], [30, 760])

    def test_deep_nesting_is_told_in_our_words(self):
        copy = os.path.join(self.dir, "copy.pdf")
        code, out, err = self.quillmark("run", self.file("deep_nesting"), self.script, "-o", copy)
        self.assertEqual(code, 1)
        self.assertEqual(err, "quillmark: Cannot save as %s: its objects are nested too deeply.\n"
                         % copy)
        self.assertFalse(os.path.exists(copy))


if __name__ == "__main__":
    unittest.main()
