#!/usr/bin/env python3
"""`quillmark run` as a user runs it: exit codes, what it writes and what it leaves alone."""
import hashlib
import json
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
        for spelling in ("-o", "--output", "--output="):
            with self.subTest(spelling=spelling):
                out = self.path("out%d.pdf" % len(spelling))
                args = [spelling + out] if spelling.endswith("=") else [spelling, out]
                result = self.run_script("page 1\nclick 10 10\nexpect no-alert\n", *args)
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


class OwnerLockedTest(RunCase):
    """Files locked by an owner password only: every reader opens them without asking."""

    def lock(self, name, *permissions):
        path = self.path(name)
        subprocess.run(["qpdf", "--encrypt", "", "owner", "256", *permissions, "--", self.sample,
                        path], check=True)
        return path

    def encryption(self, path):
        return subprocess.run(["qpdf", "--show-encryption", path], capture_output=True,
                              text=True, check=True).stdout

    def test_marked_and_saved_it_keeps_its_encryption(self):
        locked = self.lock("locked.pdf")
        before = self.encryption(locked)
        self.assertIn("R = 6", before)
        script = self.script('menu "Tickmark Palette"\npress "TB" in "Quillmark Tickmarks"\n'
                             'click-at 546 676\nsave\n')
        result = self.quillmark("run", locked, script)
        self.assertEqual(result.returncode, 0, result.stderr)
        check = subprocess.run(["qpdf", "--check", locked], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        self.assertEqual(self.encryption(locked), before)
        marks = json.loads(self.quillmark("marks", locked, "--json").stdout)["marks"]
        self.assertEqual([(m["kind"], m["code"]) for m in marks], [("Tickmark", "TB")])
        # The mark's strings are stored encrypted: qpdf decrypts them, the raw file hides them.
        objects = json.loads(subprocess.run(["qpdf", "--json=2", locked], capture_output=True,
                                            check=True).stdout)["qpdf"][1]
        codes = [o["value"]["/WPCode"] for o in objects.values()
                 if isinstance(o, dict) and isinstance(o.get("value"), dict)
                 and "/WPCode" in o["value"]]
        self.assertEqual(codes, ["u:TB"])
        with open(locked, "rb") as f:
            self.assertNotIn(b"WP_Tickmark", f.read())

    def test_without_the_permission_to_annotate_it_is_read_but_not_marked(self):
        locked = self.lock("no-notes.pdf", "--annotate=n")
        before = sha256(locked)
        result = self.quillmark("run", locked, self.script("page 1\n"))
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
        self.assertIn(locked, result.stderr)
        self.assertIn("permission to add annotations", result.stderr)
        self.assertEqual(sha256(locked), before)
        listed = self.quillmark("marks", locked)
        self.assertEqual(listed.returncode, 0, listed.stderr)
        words = self.quillmark("words", locked, "--page", "1")
        self.assertEqual(words.returncode, 0, words.stderr)

    def test_a_user_password_is_still_refused(self):
        path = self.path("user.pdf")
        subprocess.run(["qpdf", "--encrypt", "user", "owner", "256", "--", self.sample, path],
                       check=True)
        for args in (["run", path, self.script("page 1\n")], ["marks", path]):
            with self.subTest(args=args[0]):
                result = self.quillmark(*args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
                self.assertIn("needs a password", result.stderr)


class NewcomerMistakesTest(RunCase):
    def test_swapped_arguments_and_a_script_that_is_not_text_say_so_in_one_line(self):
        script = self.script("page 1\n")
        binary = self.path("picture.qms")
        with open(binary, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR" * 50)
        for args, said in ((["run", script, self.sample], "is a PDF, not a session script"),
                           (["run", self.sample, binary], "is not a session script")):
            with self.subTest(said=said):
                result = self.quillmark(*args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
                self.assertIn(said, result.stderr)
        self.assertSampleUntouched()

    def test_unknown_names_are_named_with_the_nearest_known_one(self):
        root = " (quillmark --help lists them)"
        for args, line in (
                (["rnu"], 'quillmark: unknown command "rnu"; did you mean "run"?' + root),
                (["wrods", self.sample],
                 'quillmark: unknown command "wrods"; did you mean "words"?' + root),
                (["marks", self.sample, "--jsn"],
                 'quillmark: unknown option "--jsn"; did you mean "--json"?'
                 " (quillmark help marks lists what it takes)"),
                (["words", self.sample, "--pgae=2"],
                 'quillmark: unknown option "--pgae"; did you mean "--page"?'
                 " (quillmark help words lists what it takes)"),
                (["run", self.sample, "s.qms", "--outptu", "x.pdf"],
                 'quillmark: unknown option "--outptu"; did you mean "--output"?'
                 " (quillmark help run lists what it takes)"),
                (["help", "wrods"], 'quillmark: unknown command "wrods"; did you mean "words"?' + root),
                (["--verison"], 'quillmark: unknown option "--verison"; did you mean "--version"?' + root)):
            with self.subTest(args=args):
                result = self.quillmark(*args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr, line + "\n")

    def test_another_commands_option_is_never_offered(self):
        # run takes --output and --plugins, marks neither.
        result = self.quillmark("marks", self.sample, "--outpt")
        self.assertEqual(result.returncode, 2)
        self.assertNotIn("--output", result.stderr)
        self.assertIn("(quillmark help marks lists what it takes)", result.stderr)

    def test_help_shows_the_commands_or_what_one_takes(self):
        listing = self.quillmark("help")
        self.assertEqual(listing.returncode, 0, listing.stderr)
        for command in ("marks", "words", "check-redactions", "sample", "ledger", "run", "open", "help"):
            self.assertIn(command, listing.stdout)
        run_help = self.quillmark("help", "run")
        self.assertEqual(run_help.returncode, 0, run_help.stderr)
        self.assertIn("-o,--output", run_help.stdout)
        self.assertIn("--plugins", run_help.stdout)
        self.assertNotIn("--json", run_help.stdout)
        self.assertEqual(self.quillmark("help", "run").stdout, self.quillmark("run", "--help").stdout)

    def test_version(self):
        result = self.quillmark("--version")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stdout.strip(), r"^\d+\.\d+\.\d+$")


class WordsTest(RunCase):
    def test_the_boxes_are_where_click_at_finds_the_words(self):
        result = self.quillmark("words", self.sample, "--page", "1", "--json")
        self.assertEqual(result.returncode, 0, result.stderr)
        listed = json.loads(result.stdout)
        self.assertEqual((listed["page"], listed["pages"]), (1, 5))
        self.assertEqual(listed["page_box"], [0, 0, 612, 792])
        self.assertEqual(listed["turn"], 0)
        cash = next(w for w in listed["words"] if w["text"] == "1,234.56")
        x0, y0, x1, y1 = cash["box"]
        self.assertAlmostEqual(x1, 540, delta=0.5)
        self.assertLess(y0, 676)
        self.assertGreater(y1, 676)
        # A tick clicked at the word's middle lands on it.
        script = self.script('menu "Tickmark Palette"\npress "F" in "Quillmark Tickmarks"\n'
                             "click-at %.2f %.2f\nsave\n" % ((x0 + x1) / 2, (y0 + y1) / 2))
        self.assertEqual(self.quillmark("run", self.sample, script).returncode, 0)
        text = self.quillmark("words", self.sample, "--page", "1").stdout.splitlines()
        self.assertTrue(text[0].startswith(self.sample + ": page 1 of 5, "))
        self.assertTrue(any(line.endswith("  1,234.56") and "click-at" in line for line in text))

    def test_a_page_the_file_does_not_have_is_one_line(self):
        result = self.quillmark("words", self.sample, "--page", "9")
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr,
                         "quillmark: %s has no page 9 (it has 5 pages)\n" % self.sample)


if __name__ == "__main__":
    unittest.main()
