#!/usr/bin/env python3
"""bench/same_objects.py, the benchmarks' check that the MuPDF floor writes the host's objects: it
must find every kind of difference it exists to catch."""
import importlib.util
import os
import unittest

_SPEC = importlib.util.spec_from_file_location(
    "same_objects", os.path.join(os.path.dirname(__file__), "..", "..", "bench", "same_objects.py"))
same_objects = importlib.util.module_from_spec(_SPEC)
_SPEC.loader.exec_module(same_objects)

ORIGINAL = b"%PDF-1.7\n1 0 obj\n<</Type/Catalog>>\nendobj\n"
TRAILER = b"trailer\n<</Size 4/Root 1 0 R/Prev 9/ID[<aa><bb>]>>\nstartxref\n99\n%%EOF\n"
ANNOT = b"<</Type/Annot/NM(WP_Tickmark_123_45)/F 4>>"
FORM = b"<</N 2 0 R>>"


def saved(*objects, trailer=TRAILER, original=ORIGINAL):
    return original + b"".join(b"%d 0 obj\n%s\nendobj\n" % (n, body)
                               for n, body in objects) + trailer


class SameObjectsTest(unittest.TestCase):
    def test_the_same_update_apart_from_mark_names_and_id_is_the_same(self):
        other = saved((2, b"<</Type/Annot/NM(WP_Tickmark_999_7_3)/F 4>>"), (3, FORM),
                      trailer=TRAILER.replace(b"<aa><bb>", b"<cc><dd>"))
        self.assertIsNone(same_objects.difference(ORIGINAL, saved((2, ANNOT), (3, FORM)), other))

    def test_every_difference_is_found(self):
        first = saved((2, ANNOT), (3, FORM))
        cases = {
            "a byte of an object": saved((2, ANNOT.replace(b"/F 4", b"/F 5")), (3, FORM)),
            "the order of the keys": saved((2, b"<</NM(WP_Tickmark_1_2)/Type/Annot/F 4>>"),
                                           (3, FORM)),
            "an object's number": saved((2, ANNOT), (4, FORM)),
            "an object more": saved((2, ANNOT), (3, FORM), (4, b"<<>>")),
            "a name that is no mark's": saved((2, ANNOT.replace(b"WP_Tickmark_123_45", b"X")),
                                              (3, FORM)),
            "the trailer": saved((2, ANNOT), (3, FORM),
                                 trailer=TRAILER.replace(b"/Size 4", b"/Size 5")),
            "another original": saved((2, ANNOT), (3, FORM), original=b"%PDF-1.6\n"),
        }
        for name, second in cases.items():
            with self.subTest(name):
                self.assertIsNotNone(same_objects.difference(ORIGINAL, first, second))

    def test_an_update_without_objects_proves_nothing(self):
        self.assertIsNotNone(same_objects.difference(ORIGINAL, ORIGINAL + TRAILER,
                                                     ORIGINAL + TRAILER))


if __name__ == "__main__":
    unittest.main()
