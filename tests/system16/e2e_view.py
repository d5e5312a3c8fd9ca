#!/usr/bin/env python3
"""The 68000 boards' presentation through the real program, headless: what the screen
shows of a System 16B and a System 18 game running programs/s16_main.s. The boards draw
nothing into the view, so the picture is the "-show" memory window (words of the code,
the same in every run) and the "-perf" line on an empty view.

Each run leaves the timed run's picture of the screen bitmap ("native-test.pcx"); the
frame sits at the display's centre. Checks, in view coordinates (x 0-319, y 0-223):
- plain: a horizontal game with "-show 400" gives the reference view H, and the memory
  window is in it;
- viewport: ".viewport 16 8 288 208" shows a 288 x 208 frame P(x, y) = H(16 + x, 8 + y),
  the rectangle from (352 + 16, 88 + 8) of the work bitmap;
- vertical: ".vertical" with "-show 400 -perf" shows a 224 x 320 frame, the view turned
  counter-clockwise, V(x, y) = H(319 - y, x); on System 18 kind 4 clockwise,
  V(x, y) = H(y, 223 - x); and in both the performance line (view rows 0-7) is seen
  where the turn puts it, with nothing in the eight columns beside it.
The message line (the title, eight rows for the first five seconds) is left out.

Usage: e2e_view.py PROGRAM PROGRAM_DIR WORKDIR
Exits 0 when every check holds, 1 otherwise (the failures are printed).
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))  # the tests folder: the shared harness modules
from boards68k import e2e68k  # noqa: E402
from boards8.e2e_run import pcx_pixels  # noqa: E402
from system16 import e2e_system16 as s16  # noqa: E402

SHOW = ["-notitle", "-show", "400"]
S16B, S18 = s16.BOARDS[1], s16.BOARDS[3]


class Frame:
    """The game frame of a screen picture: its pixels in frame coordinates, and which
    of them the message line may cover."""

    def __init__(self, pic, fw, fh):
        self.w, self.h, pixels = pic[0], pic[1], pic[2]
        self.fw, self.fh = fw, fh
        self.cx, self.cy = (self.w - fw) // 2, (self.h - fh) // 2
        self.rows = [pixels[y * self.w:(y + 1) * self.w] for y in range(self.h)]
        top = (self.cy if self.cy >= 8 else self.h) - 8  # the message line's first row
        self.message = range(top - self.cy, top - self.cy + 8)

    def at(self, x, y):
        return self.rows[y + self.cy][x + self.cx]


def picture(exe, work, tag, cfg, programs, extra="", args=SHOW):
    run = s16.prepare(exe, os.path.join(work, tag), cfg, programs, extra=extra)
    p = run.run("s16e2e", seconds=2, args=args)
    path = run.path("native-test.pcx")
    if p.returncode != 0 or not os.path.exists(path):
        return None, ["%s: exit code %d, picture %s" % (tag, p.returncode, os.path.exists(path))], p
    return pcx_pixels(path), [], p


def compare(tag, frame, source, ref, skip=lambda x, y: False):
    """Every pixel of the frame outside the message line against ref(source(x, y))."""
    bad = []
    for y in range(frame.fh):
        if y in frame.message:
            continue
        for x in range(frame.fw):
            sx, sy = source(x, y)
            if sy in ref.message or skip(x, y):
                continue
            if frame.at(x, y) != ref.at(sx, sy):
                bad.append((x, y))
    if bad:
        return ["%s: %d pixels differ from the view, the first at %s" % (tag, len(bad), bad[0])]
    return []


def main():
    exe, program_dir, work = (os.path.abspath(a) for a in sys.argv[1:4])
    programs = {}
    for stem in ("s16_main", "ym2151_sound", "ym3438_sound"):
        with open(os.path.join(program_dir, stem + ".bin"), "rb") as f:
            programs[stem] = f.read()
    pic, problems, p = picture(exe, work, "plain", S16B, programs)
    if not pic:
        return e2e68k.report(problems, p)
    ref = Frame(pic, 320, 224)
    lit = sum(1 for y in range(224) for x in range(320) if ref.at(x, y) == 255)
    print("plain: %d x %d screen, %d pixels of overlay text in the view" % (pic[0], pic[1], lit))
    if lit < 500:
        return e2e68k.report(["plain: the memory window is not in the view (%d pixels)" % lit], p)
    failed = 0

    pic, problems, p = picture(exe, work, "viewport", S16B, programs, extra=".viewport 16 8 288 208\n")
    if pic:
        print("viewport: %d x %d screen" % (pic[0], pic[1]))
        problems += compare("viewport", Frame(pic, 288, 208), lambda x, y: (16 + x, 8 + y), ref)
    failed |= e2e68k.report(problems, p)

    turns = [("vertical", S16B, lambda x, y: (319 - y, x), range(0, 8)),
             ("vertical_s18_kind4", dict(S18, board=".board18 4\n"), lambda x, y: (y, 223 - x), range(216, 224))]
    for tag, cfg, source, perf_columns in turns:
        pic, problems, p = picture(exe, work, tag, cfg, programs, extra=".vertical\n", args=SHOW + ["-perf"])
        if pic:
            frame = Frame(pic, 224, 320)
            print("%s: %d x %d screen" % (tag, pic[0], pic[1]))
            # The reference has no performance line: its eight view rows are left out here.
            problems += compare(tag, frame, source, ref, skip=lambda x, y: x in perf_columns)
            rows = [y for y in range(320) if y not in frame.message]
            perf = sum(1 for y in rows for x in perf_columns if frame.at(x, y) == 255)
            beside = range(8, 16) if perf_columns.start == 0 else range(208, 216)
            stray = sum(1 for y in rows for x in beside if frame.at(x, y) != 0)
            print("%s: %d pixels of the performance line, %d beside it" % (tag, perf, stray))
            if perf < 300 or stray:
                problems.append("%s: the performance line is not seen turned (%d pixels, %d beside)" %
                                (tag, perf, stray))
        failed |= e2e68k.report(problems, p)
    return failed


if __name__ == "__main__":
    sys.exit(main())
