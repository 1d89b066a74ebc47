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


def update(original, path):
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(original):
        sys.exit(f"same_objects.py: {path} does not begin with the original file")
    appended = data[len(original):]
    objects = [(m.group(1), m.group(2), NAME.sub(b"/NM(WP_NAME)", m.group(3)))
               for m in OBJECT.finditer(appended)]
    trailers = [ID.sub(b"", t) for t in TRAILER.findall(appended)]
    return objects, trailers, len(NAME.findall(appended))


def main():
    if len(sys.argv) != 4:
        print(__doc__.splitlines()[-1], file=sys.stderr)
        return 2
    with open(sys.argv[1], "rb") as f:
        original = f.read()
    a, b = (update(original, path) for path in sys.argv[2:4])
    if not a[0]:
        print(f"same_objects.py: {sys.argv[2]} appends no objects", file=sys.stderr)
        return 1
    if a[2] != b[2]:
        print(f"same_objects.py: {a[2]} mark names against {b[2]}", file=sys.stderr)
        return 1
    if len(a[0]) != len(b[0]):
        print(f"same_objects.py: {len(a[0])} objects appended against {len(b[0])}", file=sys.stderr)
        return 1
    for first, second in zip(a[0], b[0]):
        if first != second:
            print(f"same_objects.py: object {first[0].decode()} differs:\n  {first[2][:300]!r}\n"
                  f"  {second[2][:300]!r}", file=sys.stderr)
            return 1
    if a[1] != b[1]:
        print(f"same_objects.py: the trailers differ:\n  {a[1]!r}\n  {b[1]!r}", file=sys.stderr)
        return 1
    print(f"same objects: {len(a[0])} objects and the trailer alike ({a[2]} mark names masked)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
