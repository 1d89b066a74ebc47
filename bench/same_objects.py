#!/usr/bin/env python3
"""Checks that two files hold the same incremental update after the same original: the objects
appended, byte for byte, apart from the marks' names (/NM), which carry the millisecond they were
made in; and the same trailer entries apart from /ID. Exit status 0 when they do, 1 with the first
difference otherwise.
Usage: same_objects.py ORIGINAL.pdf A.pdf B.pdf"""
import re
import sys

OBJECT = re.compile(rb"(\d+) (\d+) obj\b(.*?)\bendobj", re.S)
NAME = re.compile(rb"/NM\s*\(WP_[A-Za-z]+_\d+_\d+(?:_\d+)?\)")
TRAILER = re.compile(rb"trailer\s*(<<.*?>>)\s*startxref", re.S)
ID = re.compile(rb"/ID\s*\[[^\]]*\]")


def update(original, data):
    """The objects an update appends (names masked), its trailers (/ID left out) and how many
    mark names it holds; None when `data` does not begin with `original`."""
    if not data.startswith(original):
        return None
    appended = data[len(original):]
    objects = [(m.group(1), m.group(2), NAME.sub(b"/NM(WP_NAME)", m.group(3)))
               for m in OBJECT.finditer(appended)]
    trailers = [ID.sub(b"", t) for t in TRAILER.findall(appended)]
    return objects, trailers, len(NAME.findall(appended))


def difference(original, first, second):
    """None when the two files append the same update to `original`; else what differs."""
    a, b = update(original, first), update(original, second)
    if a is None or b is None:
        return "a file does not begin with the original file"
    if not a[0]:
        return "the first file appends no objects"
    if a[2] != b[2]:
        return f"{a[2]} mark names against {b[2]}"
    if len(a[0]) != len(b[0]):
        return f"{len(a[0])} objects appended against {len(b[0])}"
    for one, other in zip(a[0], b[0]):
        if one != other:
            return (f"object {one[0].decode()} differs:\n  {one[2][:300]!r}\n"
                    f"  {other[2][:300]!r}")
    if a[1] != b[1]:
        return f"the trailers differ:\n  {a[1]!r}\n  {b[1]!r}"
    return None


def main():
    if len(sys.argv) != 4:
        print(__doc__.splitlines()[-1], file=sys.stderr)
        return 2
    contents = []
    for path in sys.argv[1:4]:
        with open(path, "rb") as f:
            contents.append(f.read())
    found = difference(*contents)
    if found:
        print(f"same_objects.py: {found}", file=sys.stderr)
        return 1
    objects, _, names = update(contents[0], contents[1])
    print(f"same objects: {len(objects)} objects and the trailer alike ({names} mark names masked)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
