#!/usr/bin/env python3
"""README.md and docs/architecture.md against the tree: every source folder they
name exists (a table row may say "no folder yet"), and every switch in README's
table of environment switches is read somewhere in src/.

Usage: docs_check.py SOURCE_DIR
Exits 0 when both hold, 1 otherwise (the problems are printed).
"""
import os
import re
import sys


def main():
    root = sys.argv[1]
    readme = open(os.path.join(root, "README.md")).read()
    arch = open(os.path.join(root, "docs", "architecture.md")).read()
    sources = []
    for folder, _, names in os.walk(os.path.join(root, "src")):
        for n in names:
            sources.append(open(os.path.join(folder, n), errors="replace").read())
    source_text = "\n".join(sources)
    problems = []

    layout = readme.split("## Layout", 1)[1].split("\n## ", 1)[0]
    for line in arch.splitlines() + layout.split(". "):
        if "no folder yet" in line:
            continue
        for path in re.findall(r"`(src/[A-Za-z0-9_/]+)`", line):
            if not os.path.isdir(os.path.join(root, path)):
                problems.append("names a folder that does not exist: %s" % path)

    switches = readme.split("## Environment switches", 1)[1].split("\n#", 1)[0]
    for row in switches.splitlines():
        if not row.startswith("| `"):
            continue
        first_cell = row.split("|")[1]
        for name in re.findall(r"`((?:VLD|NL)_[A-Z0-9_]+)", first_cell):
            if '"%s"' % name not in source_text:
                problems.append("switch in the table that nothing reads: %s" % name)

    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
