#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_ui_events into fuzz/corpus/ui_events/: one script
per event kind, the edge cases of the format (long lines read in pieces, missing
values, signs, numbers beyond 32 bits, blank and comment lines, no final newline),
a table that overflows its 256 events, and motion, wheel, pointer and controller
values at the ends of the 32-bit range.
Run from anywhere: python3 fuzz/ui_events_seeds.py"""
import hashlib
import pathlib
import shutil

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUT = ROOT / "fuzz" / "corpus" / "ui_events"

SEEDS = [
    "1000 K 6 1\n1100 K 6 0\n1200 T 1536\n",
    "0 M 5 -3 7\n10 P 40 50 1\n20 W -2\n",
    "0 J 1000 -1000 4096\n5 A 4 255\n",
    "60 S\n61 R\n62 C shot.pcx\n70 Q\n",
    "10 K 70 1\n20 K 70 1\n30 K 70 0\n40 K 70 1\n",
    "  5\tT 1\n100K 5\n-1 R\n99999999999 Q\n7 W x 3\n# comment\n\n12\n3 Z 1 2\n",
    "1 C " + "a" * 200 + " 77 Q\n" + "2 K " + "9" * 300 + "\n",
    "5 C name-without-newline",
    "".join("%d T %d\n" % (i, i) for i in range(300)),
    # Totals at the ends of the value range: motion and wheel steps summed past 32 bits.
    "0 M 2147483647 -2147483648 1\n1 M 2147483647 -2147483648 0\n2 W 2147483647\n3 W 2147483647\n"
    "4 W -2147483648\n5 W -2147483648\n6 M 4294967295 4294967296 7\n",
    "0 P 2147483647 -2147483648 3\n1 T -1\n2 K 72 1\n3 W 5\n4 J -2147483648 2147483647 65535\n"
    "5 A 0 -2147483648\n6 A 4 2147483647\n7 K 1 1\n8 Q\n",
]


def main():
    shutil.rmtree(OUT, ignore_errors=True)
    OUT.mkdir(parents=True)
    for s in SEEDS:
        data = s.encode()
        (OUT / hashlib.sha1(data).hexdigest()).write_bytes(data)
    print(f"{len(SEEDS)} event-script seeds")


if __name__ == "__main__":
    main()
