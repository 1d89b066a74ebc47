#!/usr/bin/env python3
"""The quillmark command as a user runs it, its output files read back with qpdf and pikepdf."""
import hashlib
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
import urllib.request

import pikepdf

QUILLMARK = os.environ["QUILLMARK"]
DEMO_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                           "demo.qms")


def run(*args):
    return subprocess.run([QUILLMARK, *args], capture_output=True, text=True)


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class CliCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)
        self.sample = os.path.join(self.dir, "sample.pdf")
        result = run("sample", self.sample)
        self.assertEqual(result.returncode, 0, result.stderr)

    def path(self, name):
        return os.path.join(self.dir, name)


class SampleTest(CliCase):
    def test_sample_is_a_valid_workpaper_with_the_promised_pages(self):
        subprocess.run(["qpdf", "--check", self.sample], check=True, capture_output=True)
        with pikepdf.open(self.sample) as pdf:
            self.assertGreaterEqual(len(pdf.pages), 4)
            rotations = [int(p.obj.get("/Rotate", 0)) for p in pdf.pages]
            self.assertIn(90, rotations)
            cropped = [p for p in pdf.pages if "/CropBox" in p.obj and
                       [float(x) for x in p.obj.CropBox] != [float(x) for x in p.obj.MediaBox]]
            self.assertTrue(cropped)
            annots = [a for p in pdf.pages for a in p.obj.get("/Annots", [])]
            self.assertEqual(len(annots), 1)
            self.assertNotIn("/Zentrel", annots[0])

    def test_the_foreign_annotation_is_not_listed(self):
        result = run("marks", self.sample, "--json")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(json.loads(result.stdout)["marks"], [])


class ReadmeTest(unittest.TestCase):
    def test_the_table_of_controls_is_written_from_the_windows_as_they_are(self):
        generator = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                 "scripts", "controls_table.py")
        result = subprocess.run([sys.executable, generator, QUILLMARK, "--check"],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)


class BadInputTest(CliCase):
    def test_files_that_cannot_be_opened_fail_with_one_line_naming_the_file(self):
        missing = self.path("missing.pdf")
        text = self.path("notes.pdf")
        with open(text, "w") as f:
            f.write("these are not the droids\n" * 20)
        garbage = self.path("garbage.pdf")
        with open(garbage, "wb") as f:
            f.write(b"%PDF-1.7\n" + bytes(range(256)) * 8)
        encrypted = self.path("encrypted.pdf")
        subprocess.run(["qpdf", "--encrypt", "user", "owner", "256", "--", self.sample, encrypted],
                       check=True)
        for path in (missing, text, garbage, encrypted):
            with self.subTest(path=os.path.basename(path)):
                before = sha256(path) if os.path.exists(path) else None
                files_before = sorted(os.listdir(self.dir))
                result = run("marks", path)
                self.assertEqual(result.returncode, 2)
                lines = result.stderr.strip().splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertIn(path, lines[0])
                if before:
                    self.assertEqual(sha256(path), before)
                self.assertEqual(sorted(os.listdir(self.dir)), files_before)

    def test_usage_errors_exit_with_2(self):
        for args in ([], ["marks"], ["frobnicate"], ["ledger", self.path("l.pdf"), "--pages", "0"]):
            with self.subTest(args=args):
                self.assertEqual(run(*args).returncode, 2)


class WorkbenchModuleTest(CliCase):
    """`quillmark open` loads the workbench from the module beside the program; no other command
    does, and a module that is missing or not this program's gives one clear line."""

    def test_the_module_beside_quillmark_serves_the_page_until_a_polite_kill(self):
        with subprocess.Popen([QUILLMARK, "open", self.sample], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True) as server:
            try:
                first = server.stdout.readline()
                self.assertTrue(first.startswith("Quillmark workbench: http://127.0.0.1:"),
                                first + server.stderr.read() if not first else first)
                url = first.split(": ", 1)[1].strip()
                direct = urllib.request.build_opener(urllib.request.ProxyHandler({}))
                with direct.open(url, timeout=10) as answer:
                    self.assertEqual(answer.status, 200)
            finally:
                server.send_signal(signal.SIGTERM)
                out, err = server.communicate(timeout=20)
            self.assertEqual(server.returncode, 0, err)
            self.assertIn("Quillmark workbench ended.", out)

    def test_a_module_missing_or_not_this_programs_is_one_line_and_exit_2(self):
        program_dir = os.path.join(self.dir, "program")
        os.mkdir(program_dir)
        program = os.path.join(program_dir, "quillmark")
        shutil.copy2(QUILLMARK, program)
        module = os.path.join(program_dir, "quillmark-workbench.so")
        plug_in = os.path.join(os.path.dirname(QUILLMARK), "plugins", "Brenmoor.api")
        cases = [
            ("missing", None, "the workbench cannot be loaded ("),
            ("not a library", b"this is not a module\n" * 10, "the workbench cannot be loaded ("),
            ("another library", plug_in, "is not the workbench of this quillmark"),
        ]
        for name, content, expected in cases:
            with self.subTest(name):
                if os.path.exists(module):
                    os.remove(module)
                if isinstance(content, bytes):
                    with open(module, "wb") as f:
                        f.write(content)
                elif content is not None:
                    shutil.copy2(content, module)
                before = sha256(self.sample)
                result = subprocess.run([program, "open", self.sample], capture_output=True,
                                        text=True, timeout=30)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stdout, "")
                lines = result.stderr.strip().splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertTrue(lines[0].startswith("quillmark: "), lines[0])
                self.assertIn(expected, lines[0])
                self.assertIn(module, lines[0])
                self.assertEqual(sha256(self.sample), before)
        # The other commands never load it.
        result = subprocess.run([program, "marks", self.sample], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)


class DemoTest(CliCase):
    """The README's main job: the bundled demo session on the sample, then the marks listed."""

    def test_demo_session_ticks_in_two_colours_with_a_custom_tick_and_the_legend(self):
        before = sha256(self.sample)
        marked = self.path("sample-marked.pdf")
        env = dict(os.environ, QUILLMARK_LOG=self.path("Quillmark_Log.txt"))
        result = subprocess.run([QUILLMARK, "run", self.sample, DEMO_SCRIPT, "-o", marked],
                                capture_output=True, text=True, env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "alert: Tickmark legend printed to the current page.\n"
                                        "saved: %s\n" % marked)
        self.assertEqual(sha256(self.sample), before)
        subprocess.run(["qpdf", "--check", marked], check=True, capture_output=True)

        listing = run("marks", marked)
        self.assertEqual(listing.returncode, 0, listing.stderr)
        self.assertIn("18 marks", listing.stdout)
        marks = json.loads(run("marks", marked, "--json").stdout)["marks"]
        self.assertTrue(all(m["page"] == 1 and m["subtype"] == "FreeText" for m in marks))
        ticks = [m for m in marks if m["kind"] == "Tickmark"]
        self.assertEqual([m["code"] for m in ticks],
                         ["TB", "TB", "TB", "F", "F", "V", "V", "C", "CK", "CK", "FX"])
        # Down the figures column: each tick sits lower on the page than the one before.
        tops = [m["rect"][3] for m in ticks]
        self.assertEqual(tops, sorted(tops, reverse=True))
        legend = [m["text"] for m in marks if m["kind"] == "Legend"]
        self.assertEqual(legend, ["TICKMARK LEGEND", "TB    Traced to trial balance",
                                  "F     Footed", "V     Vouched", "C     Confirmed",
                                  "CK    Check / footing tick", "FX    Agreed to FX rate"])

        with pikepdf.open(marked) as pdf:
            annots = pdf.pages[0].obj.Annots
            self.assertEqual(bytes(annots[0].AP.N.read_bytes()),
                             b"q BT /Helv 8 Tf 0.710 0.140 0.090 rg 1.4 3.4 Td (TB) Tj ET Q")
            self.assertEqual(bytes(annots[5].AP.N.read_bytes()),
                             b"q BT /Helv 8 Tf 0.120 0.300 0.480 rg 1.4 3.4 Td (V) Tj ET Q")

    def test_there_is_no_demo_command_any_more(self):
        self.assertEqual(run("demo", self.sample).returncode, 2)


if __name__ == "__main__":
    unittest.main()
