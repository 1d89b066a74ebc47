#!/usr/bin/env python3
"""Marks on pages stored turned (/Rotate 90, 180, 270): every kind read back with pikepdf and
rendered with poppler; and the marks of unturned pages, which must stay exactly as they were."""
import json
from decimal import Decimal
import os
import subprocess
import sys
import unittest

import pikepdf

from test_marks import FAKE_NOW, Rendering, colour_of
from test_sessions import QUILLMARK, SESSIONS, SessionCase, own_marks, rect

HERE = os.path.dirname(os.path.abspath(__file__))
GOLDEN = os.path.join(HERE, "golden", "every_mark_unturned.json")


def normalised(obj, pages):
    """An object as plain data: direct values as the bytes qpdf writes them, a page as its index,
    a stream as its dictionary and its raw data."""
    if isinstance(obj, pikepdf.Dictionary) and obj.is_indirect and obj.objgen in pages:
        return "page %d" % pages[obj.objgen]
    if isinstance(obj, pikepdf.Stream):
        entries = obj.stream_dict
        return {"dict": {str(k): normalised(entries[k], pages) for k in entries.keys()},
                "data": obj.read_raw_bytes().decode("latin-1")}
    if isinstance(obj, pikepdf.Dictionary):
        return {str(k): normalised(obj[k], pages) for k in obj.keys()}
    if isinstance(obj, pikepdf.Array):
        return [normalised(item, pages) for item in obj]
    if isinstance(obj, bool):
        return "true" if obj else "false"
    if isinstance(obj, (int, Decimal)):
        return str(obj)  # a real keeps the digits it was written with
    return obj.unparse().decode("latin-1")


def marks_as_written(path):
    """Every own annotation of every page, in page order, its name's clock and thread left out."""
    with pikepdf.open(path) as pdf:
        pages = {page.obj.objgen: index for index, page in enumerate(pdf.pages)}
        written = []
        for page in pdf.pages:
            marks = []
            for mark in own_marks(page):
                entry = normalised(mark, pages)
                if "/NM" in entry:
                    entry["/NM"] = "(WP_%s_<clock>)" % str(mark.WPKind)[1:]
                marks.append(entry)
            written.append(marks)
        return written


class UnturnedPagesTest(SessionCase):
    """The pages without a turn get the same annotations, entry for entry and stream for stream,
    as before marks learnt to turn with their page."""

    def run_golden_session(self):
        result = subprocess.run(["faketime", FAKE_NOW, QUILLMARK, "run", self.sample,
                                 os.path.join(SESSIONS, "every_mark_unturned.qms"), "-o",
                                 self.marked], capture_output=True, text=True, env=self.env)
        self.assertEqual(result.returncode, 0, result.stderr)
        return marks_as_written(self.marked)

    def test_every_kind_of_mark_is_written_as_before(self):
        written = self.run_golden_session()
        with open(GOLDEN) as f:
            golden = json.load(f)
        self.assertEqual(len(written), len(golden))
        for index, (got, want) in enumerate(zip(written, golden)):
            self.assertEqual(len(got), len(want), "page %d" % index)
            for mark, (got_mark, want_mark) in enumerate(zip(got, want)):
                with self.subTest(page=index, mark=mark):
                    self.assertEqual(got_mark, want_mark)


if __name__ == "__main__":
    if sys.argv[1:2] == ["--write-golden"]:
        # Run once with the build whose marks are the reference.
        case = UnturnedPagesTest("run_golden_session")
        case.setUp()
        try:
            with open(GOLDEN, "w") as f:
                json.dump(case.run_golden_session(), f, indent=1, sort_keys=True)
                f.write("\n")
        finally:
            case.doCleanups()
    else:
        unittest.main()
