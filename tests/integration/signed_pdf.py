"""Signed PDFs made on the spot, as a signing program makes them: a self-signed certificate and a
detached PKCS#7 signature over the signature's byte ranges, both made with openssl.

The signature dictionary is laid out with a placeholder /ByteRange and a /Contents of zeros; the
byte ranges are then filled in (same width), the covered bytes signed and the signature written
into the hole. `one_revision` signs a file in the revision that makes it; `signed_update` appends a
revision of its own, holding the signature, to an unsigned file."""
import os
import re
import subprocess

import pikepdf

SIGNATURE_ROOM = 8192  # bytes of DER the /Contents string holds
PLACEHOLDER_RANGE = b"[ 0 9999999999 9999999999 9999999999 ]"
PLACEHOLDER_CONTENTS = b"<" + b"0" * (2 * SIGNATURE_ROOM) + b">"
FIELD_NAME = "Signature1"


class Signer:
    """A key and a self-signed certificate in `folder`."""

    def __init__(self, folder):
        self.key = os.path.join(folder, "signer-key.pem")
        self.cert = os.path.join(folder, "signer-cert.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                        "-keyout", self.key, "-out", self.cert, "-days", "2",
                        "-subj", "/CN=Quillmark Test Signer"],
                       check=True, capture_output=True)

    def detached_signature(self, data):
        return subprocess.run(["openssl", "cms", "-sign", "-binary", "-md", "sha256",
                               "-signer", self.cert, "-inkey", self.key, "-outform", "DER"],
                              input=data, check=True, capture_output=True).stdout

    def fill(self, path):
        """Puts the byte ranges and the signature into the placeholders of the file at `path`."""
        with open(path, "rb") as f:
            data = f.read()
        assert data.count(PLACEHOLDER_RANGE) == 1 and data.count(PLACEHOLDER_CONTENTS) == 1
        hole_start = data.index(PLACEHOLDER_CONTENTS)
        hole_end = hole_start + len(PLACEHOLDER_CONTENTS)
        ranges = b"[0 %d %d %d]" % (hole_start, hole_end, len(data) - hole_end)
        ranges = ranges[:-1] + b" " * (len(PLACEHOLDER_RANGE) - len(ranges)) + b"]"
        data = data.replace(PLACEHOLDER_RANGE, ranges)
        der = self.detached_signature(data[:hole_start] + data[hole_end:])
        assert len(der) <= SIGNATURE_ROOM
        contents = b"<" + der.hex().encode().ljust(2 * SIGNATURE_ROOM, b"0") + b">"
        data = data[:hole_start] + contents + data[hole_end:]
        with open(path, "wb") as f:
            f.write(data)
        return len(data)


def plain_copy(source, target):
    """`source` rewritten with cross-reference tables and no object streams: the shape a signing
    program finds most often, and one a revision of plain text can be appended to."""
    with pikepdf.open(source) as pdf:
        pdf.save(target, object_stream_mode=pikepdf.ObjectStreamMode.disable)


def signature_value():
    return pikepdf.Dictionary(Type=pikepdf.Name.Sig, Filter=pikepdf.Name("/Adobe.PPKLite"),
                              SubFilter=pikepdf.Name("/adbe.pkcs7.detached"),
                              ByteRange=pikepdf.Array([0, 9999999999, 9999999999, 9999999999]),
                              Contents=pikepdf.String(b"\0" * SIGNATURE_ROOM))


def one_revision(signer, source, target):
    """`source` signed as a whole in one revision: the signature covers the entire file."""
    with pikepdf.open(source) as pdf:
        value = pdf.make_indirect(signature_value())
        field = pdf.make_indirect(pikepdf.Dictionary(
            FT=pikepdf.Name.Sig, T=pikepdf.String(FIELD_NAME), V=value,
            Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Widget, Rect=[0, 0, 0, 0], F=132,
            P=pdf.pages[0].obj))
        pdf.Root.AcroForm = pikepdf.Dictionary(Fields=pikepdf.Array([field]), SigFlags=3)
        pdf.save(target, object_stream_mode=pikepdf.ObjectStreamMode.disable)
    return signer.fill(target)


def signed_update(signer, source, target):
    """`source` (with cross-reference tables) and, appended to it, a revision that adds the
    signature field and the signature over everything before and including it."""
    with open(source, "rb") as f:
        base = f.read()
    with pikepdf.open(source) as pdf:
        size = int(pdf.trailer.Size)
        root = pdf.Root.objgen[0]
        page = pdf.pages[0].objgen[0]
        catalog = pdf.Root.unparse(resolved=True)
        kept = b"".join(b" %s %s" % (key.encode(), pdf.trailer.get(key).unparse())
                        for key in ("/Info", "/ID") if key in pdf.trailer)
    previous = int(re.findall(rb"startxref\s+(\d+)", base)[-1])
    value_num, field_num = size, size + 1
    value = signature_value().unparse()
    assert PLACEHOLDER_RANGE in value and PLACEHOLDER_CONTENTS in value
    objects = {
        value_num: value,
        field_num: b"<< /FT /Sig /T (%s) /V %d 0 R /Type /Annot /Subtype /Widget "
                   b"/Rect [0 0 0 0] /F 132 /P %d 0 R >>" % (FIELD_NAME.encode(), value_num, page),
        root: catalog[:catalog.rindex(b">>")]
        + b" /AcroForm << /Fields [%d 0 R] /SigFlags 3 >> >>" % field_num,
    }
    update = bytearray(b"" if base.endswith(b"\n") else b"\n")
    offsets = {}
    for num in sorted(objects):
        offsets[num] = len(base) + len(update)
        update += b"%d 0 obj\n%s\nendobj\n" % (num, objects[num])
    xref_at = len(base) + len(update)
    update += b"xref\n0 1\n0000000000 65535 f\r\n"
    for num in sorted(objects):
        update += b"%d 1\n%010d 00000 n\r\n" % (num, offsets[num])
    update += b"trailer\n<< /Size %d /Root %d 0 R /Prev %d" % (size + 2, root, previous)
    update += kept + b" >>\nstartxref\n%d\n%%%%EOF\n" % xref_at
    with open(target, "wb") as f:
        f.write(base + bytes(update))
    return signer.fill(target)
