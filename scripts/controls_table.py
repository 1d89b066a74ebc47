#!/usr/bin/env python3
"""Writes README's table of each window's controls from the windows themselves.

Every Quillmark menu item that opens a window is chosen in a session on the sample workpaper; each
window that appears is listed with the names its controls can be pressed by in a script (a button
by its text, an edit by the label in front of it) and their IDs, as `print-controls` gives them.

    scripts/controls_table.py QUILLMARK            print the table
    scripts/controls_table.py QUILLMARK --write    put it into README.md
    scripts/controls_table.py QUILLMARK --check    exit 1 when README.md's table is stale
"""
import json
import os
import subprocess
import sys
import tempfile

README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "README.md")
BEGIN = "<!-- controls table: written by scripts/controls_table.py, do not edit by hand -->"
END = "<!-- end of controls table -->"
MENU_ITEMS = ["Tickmark Palette", "Cross-Reference", "Sign-off", "Review Note", "Stamps",
              "Highlighter", "Redact...", "Scientific Calculator", "About Quillmark..."]


def session(quillmark, folder, lines):
    script = os.path.join(folder, "session.qms")
    with open(script, "w", encoding="utf-8") as f:
        f.write("".join(line + "\n" for line in lines))
    result = subprocess.run([quillmark, "run", os.path.join(folder, "sample.pdf"), script],
                            capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("controls_table: the session failed: " + result.stderr.strip())
    return result.stdout.splitlines()


def quoted(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def table(quillmark):
    rows = []
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([quillmark, "sample", os.path.join(folder, "sample.pdf")], check=True)
        for item in MENU_ITEMS:
            menu = 'menu %s' % quoted(item)
            out = session(quillmark, folder, [menu, "print-windows"])
            shown = json.loads(next(l for l in out if l.startswith("windows: "))[9:])
            for window in shown:
                title = window["title"]
                listed = session(quillmark, folder, [menu, "print-controls %s" % quoted(title)])
                line = next(l for l in listed if l.startswith("controls: "))
                names = line.split(": ", 2)[2]
                rows.append("| %s | `%s` | %s |" % (title, menu, names.replace("|", "\\|")))
    return "\n".join(["| Window | Opened by | Controls: name and ID |", "|---|---|---|"] + rows)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    generated = BEGIN + "\n" + table(sys.argv[1]) + "\n" + END
    with open(README, encoding="utf-8") as f:
        readme = f.read()
    start, stop = readme.find(BEGIN), readme.find(END)
    if start < 0 or stop < 0:
        sys.exit("controls_table: README.md has no controls table between its markers")
    current = readme[start:stop + len(END)]
    if "--check" in sys.argv:
        if current != generated:
            sys.exit("controls_table: README.md's table of controls is stale; "
                     "run scripts/controls_table.py build/quillmark --write")
    elif "--write" in sys.argv:
        with open(README, "w", encoding="utf-8") as f:
            f.write(readme.replace(current, generated))
    else:
        print(generated)


if __name__ == "__main__":
    main()
