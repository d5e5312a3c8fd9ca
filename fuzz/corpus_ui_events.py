#!/usr/bin/env python3
"""Writes a small seed corpus for fuzz_ui_events into the folder given (default
corpus_ui_events): one script per event kind, the edge cases of the format (long lines,
missing values, signs, huge numbers, blank and comment lines) and a full table."""
import os
import sys

SEEDS = {
    "keys": "1000 K 6 1\n1100 K 6 0\n1200 T 1536\n",
    "mouse": "0 M 5 -3 7\n10 P 40 50 1\n20 W -2\n",
    "pad": "0 J 1000 -1000 4096\n5 A 4 255\n",
    "dumps": "60 S\n61 R\n62 C shot.pcx\n70 Q\n",
    "scroll_lock": "10 K 70 1\n20 K 70 1\n30 K 70 0\n40 K 70 1\n",
    "edges": "  5\tT 1\n100K 5\n-1 R\n99999999999 Q\n7 W x 3\n# comment\n\n12\n3 Z 1 2\n",
    "long_line": "1 C " + "a" * 200 + " 77 Q\n" + "2 K " + "9" * 300 + "\n",
    "no_newline": "5 C name-without-newline",
    "full_table": "".join("%d T %d\n" % (i, i) for i in range(300)),
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "corpus_ui_events"
    os.makedirs(out, exist_ok=True)
    for name, text in SEEDS.items():
        with open(os.path.join(out, name + ".txt"), "w") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
