#!/usr/bin/python3
"""PyMuPDF doing what bench_tick_floor does: the objects of a tickmark written straight into the
document and saved as one incremental update, in place or safely (PyMuPDF appends only to the file
it opened, so the safe way copies the document to a temporary file beside it, marks and saves
that, flushes it and renames it over the document, then flushes the folder).
Usage: tick_pymupdf.py LEDGER.pdf TICKS in-place|safe"""
import os
import shutil
import sys
import tempfile

import fitz

CONTENT = b"q BT /Helv 8 Tf 0.710 0.140 0.090 rg 1.4 3.4 Td (F) Tj ET Q"


def place_tick(doc, page_xref, h, v, serial, annots):
    font = doc.get_new_xref()
    doc.update_object(font, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica"
                            "/Encoding/WinAnsiEncoding>>")
    form = doc.get_new_xref()
    doc.update_object(form, f"<</Type/XObject/Subtype/Form/BBox[0 0 28 14]"
                            f"/Resources<</Font<</Helv {font} 0 R>>>>>>")
    doc.update_stream(form, CONTENT, new=True)
    annot = doc.get_new_xref()
    doc.update_object(
        annot,
        f"<</Type/Annot/Subtype/FreeText/Rect[{h} {v - 2} {h + 18} {v + 12}]/P {page_xref} 0 R"
        f"/Contents(F)/DA(0.710 0.140 0.090 rg /Helv 8 Tf)/IT/FreeTextTypewriter"
        f"/BS<</W 0/S/S>>/C[1 1 1]/IC[1 1 1]/F 4/Subj(Footed)/NM(WP_Tickmark_{serial}_1)"
        f"/Zentrel true/WPKind/Tickmark/WPCode(F)/T(Quillmark)/WPMeaning(Footed)"
        f"/AP<</N {form} 0 R>>>>")
    annots.setdefault(page_xref, []).append(annot)


def mark(doc, ticks):
    pages = doc.page_count
    page_xrefs = [doc.page_xref(i) for i in range(pages)]
    annots = {}
    for i in range(ticks):
        place_tick(doc, page_xrefs[i % pages], 72 + (i % 7) * 30, 700 - ((i // pages) % 40) * 16,
                   i, annots)
    for page_xref, made in annots.items():
        doc.xref_set_key(page_xref, "Annots", "[" + " ".join(f"{x} 0 R" for x in made) + "]")


def flush(path, flags=os.O_RDONLY):
    fd = os.open(path, flags)
    try:
        os.fsync(fd)
    finally:
        os.close(fd)


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in ("in-place", "safe"):
        print(__doc__.splitlines()[-1], file=sys.stderr)
        return 2
    path, ticks, mode = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    if mode == "in-place":
        doc = fitz.open(path)
        mark(doc, ticks)
        doc.saveIncr()
        return 0
    folder = os.path.dirname(os.path.abspath(path))
    fd, temp = tempfile.mkstemp(dir=folder, prefix=".bench-")
    os.close(fd)
    try:
        shutil.copyfile(path, temp)
        doc = fitz.open(temp)
        mark(doc, ticks)
        doc.saveIncr()
        doc.close()
        flush(temp)
        os.rename(temp, path)
        flush(folder, os.O_RDONLY | os.O_DIRECTORY)
    finally:
        if os.path.exists(temp):
            os.unlink(temp)
    return 0


if __name__ == "__main__":
    sys.exit(main())
