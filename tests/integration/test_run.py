#!/usr/bin/env python3
"""`quillmark run` as a user runs it: exit codes, what it writes and what it leaves alone."""
import hashlib
import os
import shutil
import subprocess
import tempfile
import unittest

import pikepdf

QUILLMARK = os.environ["QUILLMARK"]


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class RunCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)
        self.env = dict(os.environ, QUILLMARK_LOG=self.path("Quillmark_Log.txt"))
        self.sample = self.path("sample.pdf")
        result = self.quillmark("sample", self.sample)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.sample_hash = sha256(self.sample)

    def path(self, name):
        return os.path.join(self.dir, name)

    def quillmark(self, *args):
        return subprocess.run([QUILLMARK, *args], capture_output=True, text=True, env=self.env)

    def script(self, text, name="session.qms"):
        path = self.path(name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def run_script(self, text, *extra):
        return self.quillmark("run", self.sample, self.script(text), *extra)

    def assertSampleUntouched(self):
        self.assertEqual(sha256(self.sample), self.sample_hash)


class ExitCodesTest(RunCase):
    def test_a_script_that_does_not_parse_runs_nothing(self):
        out = self.path("out.pdf")
        result = self.run_script('save\npage one\nclick 1 2\nfrob "x"\n', "-o", out)
        self.assertEqual(result.returncode, 2)
        script = self.path("session.qms")
        self.assertEqual(result.stderr.splitlines(), [
            script + ':2: expected a page number as a whole number, found "one"',
            script + ':4: unknown command "frob"',
        ])
        self.assertEqual(result.stdout, "")
        self.assertSampleUntouched()
        self.assertFalse(os.path.exists(out))

    def test_usage_errors_exit_with_2(self):
        script = self.script("page 1\n")
        for args in (["run"], ["run", self.sample], ["run", self.sample, script, "-o"],
                     ["run", self.sample, script, "-o", ""],
                     ["run", self.sample, script, "--frobnicate"]):
            with self.subTest(args=args):
                result = self.quillmark(*args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, "")
        self.assertSampleUntouched()

    def test_documents_and_scripts_that_cannot_be_read_exit_with_2_naming_the_file(self):
        garbage = self.path("garbage.pdf")
        with open(garbage, "wb") as f:
            f.write(b"%PDF-1.7\n" + bytes(range(256)) * 8)
        script = self.script("page 1\n")
        for document, script_file, named in (
                (self.path("missing.pdf"), script, self.path("missing.pdf")),
                (garbage, script, garbage),
                (self.sample, self.path("missing.qms"), self.path("missing.qms")),
                (self.sample, self.dir, self.dir)):
            with self.subTest(document=document, script=script_file):
                result = self.quillmark("run", document, script_file)
                self.assertEqual(result.returncode, 2)
                lines = result.stderr.strip().splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertIn(named, lines[0])
        self.assertSampleUntouched()

    def test_a_plugins_folder_without_the_plugin_exits_with_2(self):
        empty = self.path("plugins")
        os.mkdir(empty)
        result = self.run_script("page 1\n", "--plugins", empty)
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr, "quillmark: no Brenmoor.api in %s\n" % empty)

    def test_a_failed_check_exits_with_1_and_saves_nothing(self):
        out = self.path("out.pdf")
        result = self.run_script('page 2\nexpect window "Nowhere"\nsave\n', "-o", out)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr,
                         self.path("session.qms") + ':2: expected a window "Nowhere", found none\n')
        self.assertFalse(os.path.exists(out))
        self.assertSampleUntouched()

    def test_a_gesture_that_cannot_be_made_exits_with_1(self):
        result = self.run_script('page 9\n')
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, self.path("session.qms") + ":1: The document has no page 9.\n")

    def test_a_page_point_out_of_the_views_reach_is_not_clicked_elsewhere(self):
        out = self.path("out.pdf")
        result = self.run_script("zoom 6400\nclick-at 546 676\n", "-o", out)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, self.path("session.qms") +
                         ":2: The point lies outside the page view at this zoom; zoom out to "
                         "reach it.\n")
        self.assertFalse(os.path.exists(out))


class SavingTest(RunCase):
    def test_o_saves_a_complete_copy_and_leaves_the_input_alone(self):
        out = self.path("out.pdf")
        result = self.run_script("page 1\nclick 10 10\nexpect no-alert\n", "-o", out)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "saved: %s\n" % out)
        self.assertSampleUntouched()
        subprocess.run(["qpdf", "--check", out], check=True, capture_output=True)
        with pikepdf.open(out) as pdf:
            self.assertEqual(len(pdf.pages), 5)

    def test_o_naming_the_input_is_refused_before_anything_runs(self):
        link = self.path("same.pdf")
        os.symlink(self.sample, link)
        for target in (self.sample, link):
            with self.subTest(target=target):
                result = self.run_script("save-as cancel\n", "-o", target)
                self.assertEqual(result.returncode, 2)
                self.assertIn("names the document itself", result.stderr)
                self.assertSampleUntouched()

    def test_save_appends_to_the_input_and_says_so(self):
        result = self.run_script("save\n")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "saved: %s\n" % self.sample)
        with open(self.sample, "rb") as f:
            written = f.read()
        original = self.path("original.pdf")
        self.quillmark("sample", original)
        with open(original, "rb") as f:
            self.assertTrue(written.startswith(f.read()))


if __name__ == "__main__":
    unittest.main()
