#!/usr/bin/env python3
"""Prints every annotation of a PDF as JSON, read independently of the project's own code.

Output: {"pages": [{"annots": [ANNOT, ...]}, ...]}, one entry per page in order. An ANNOT maps each
key (without the slash) to its value: names as "/Name", strings as their decoded text, numbers,
booleans, arrays, dictionaries, and streams as {"stream": true, "indirect": ..., "dict": {...},
"data": the decoded data as Latin-1 text}. A page dictionary met inside (the /P entry) is given as
"<page>". Each ANNOT also carries "_indirect": the keys whose value is an indirect object, and
"_raw": the raw bytes of its top-level string values, as Latin-1 text.

With --serve, reads one path a line from standard input and answers each with that output on one
line (or {"error": MESSAGE}), so that a test process starts Python once for all its read-backs.
"""
import json
import sys

import pikepdf


def convert(value, path):
    if isinstance(value, pikepdf.Name):
        return str(value)
    if isinstance(value, pikepdf.String):
        return str(value)
    if isinstance(value, bool) or isinstance(value, int) or value is None:
        return value
    if isinstance(value, pikepdf.Stream):
        return {
            "stream": True,
            "indirect": value.is_indirect,
            "dict": convert_dict(value.stream_dict, path),
            "data": value.read_bytes().decode("latin-1"),
        }
    if isinstance(value, pikepdf.Dictionary):
        if value.get("/Type") == pikepdf.Name.Page:
            return "<page>"
        return convert_dict(value, path)
    if isinstance(value, pikepdf.Array):
        return [convert(item, path) for item in value]
    try:
        return float(value)
    except (TypeError, ValueError):
        return repr(value)


def convert_dict(dictionary, path):
    key = dictionary.objgen if dictionary.is_indirect else None
    if key is not None and key in path:
        return "<cycle>"
    inner = path | {key} if key is not None else path
    return {name[1:]: convert(dictionary[name], inner) for name in dictionary.keys()}


def dump_annot(annot):
    result = convert_dict(annot, frozenset())
    result["_indirect"] = sorted(
        k[1:] for k in annot.keys()
        if isinstance(annot.get(k), pikepdf.Object) and annot.get(k).is_indirect
    )
    result["_raw"] = {
        k[1:]: bytes(annot.get(k)).decode("latin-1")
        for k in annot.keys()
        if isinstance(annot.get(k), pikepdf.String)
    }
    return result


def dump(path):
    with pikepdf.open(path) as pdf:
        pages = []
        for page in pdf.pages:
            annots = page.obj.get("/Annots", pikepdf.Array())
            pages.append({"annots": [dump_annot(annot) for annot in annots]})
        return {"pages": pages}


def serve():
    for line in sys.stdin:
        try:
            answer = dump(line.rstrip("\n"))
        except Exception as error:  # the asking test reports it
            answer = {"error": str(error)}
        sys.stdout.write(json.dumps(answer, sort_keys=True) + "\n")
        sys.stdout.flush()


def main():
    if sys.argv[1:] == ["--serve"]:
        serve()
    else:
        json.dump(dump(sys.argv[1]), sys.stdout, indent=1, sort_keys=True)


if __name__ == "__main__":
    main()
