#!/usr/bin/env python3
"""The anchor for redacting: PyMuPDF's apply_redactions, as its users call it, on the same regions
(page points from the page's bottom-left corner, the same on every page), the document then saved
complete and garbage-collected to a new file. It reads nothing back and checks nothing.
Usage: redact_pymupdf.py IN.pdf PAGES LEFT BOTTOM RIGHT TOP [LEFT BOTTOM RIGHT TOP]..."""
import sys

import fitz


def main():
    if len(sys.argv) < 7 or (len(sys.argv) - 3) % 4:
        sys.exit("usage: redact_pymupdf.py IN.pdf PAGES LEFT BOTTOM RIGHT TOP [...]")
    numbers = [float(v) for v in sys.argv[3:]]
    regions = [numbers[i:i + 4] for i in range(0, len(numbers), 4)]
    # The same bare objects make every annotation's destructor fail; there is nothing to free.
    sys.unraisablehook = lambda unraisable: None
    doc = fitz.open(sys.argv[1])
    for page in doc.pages(0, int(sys.argv[2])):
        height = page.rect.height
        rects = [fitz.Rect(left, height - top, right, height - bottom)
                 for left, bottom, right, top in regions]
        # Page.add_redact_annot and Page.apply_redactions, step by step: Debian's PyMuPDF 1.21
        # cannot wrap an annotation it made or walk a page's annotations (its SWIG wrapper hands
        # back bare objects: "'SwigPyObject' object has no attribute 'parent'"), which they do
        # only to keep the annotation and to read back the fills they were given; the fills are
        # the regions here.
        for rect in rects:
            page._add_redact_annot(rect, fill=(0, 0, 0))
        page._apply_redactions(fitz.PDF_REDACT_IMAGE_PIXELS)
        shape = page.new_shape()
        for rect in rects:
            shape.draw_rect(rect)
            shape.finish(fill=(0, 0, 0), color=(0, 0, 0))
        shape.commit()
    doc.save(sys.argv[1] + ".redacted.pdf", garbage=2)
    return 0


if __name__ == "__main__":
    sys.exit(main())
