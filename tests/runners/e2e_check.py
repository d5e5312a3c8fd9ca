#!/usr/bin/env python3
"""End-to-end run of veldrane on a synthetic two-CPU 68000 game, headless, with a
timed quit. CPU 0's level-4 handler counts frames in work RAM; the saved SRAM file
must hold the number of frames the program emulated, which the analog-input trace
counts independently (one row per input poll: the start-up's and one per frame).

Usage: e2e_check.py PROGRAM CPU0.bin CPU1.bin WORKDIR
Exits 0 when every check holds, 1 otherwise (the failures are printed).
"""
import os
import shutil
import subprocess
import sys

SCRIPT = """!REM End_To_End
* two 68000s, each with its own 64 KB of code, sharing the work RAM bank
.romsize 1
.romload C0E.BIN C0O.BIN
.romsize 1
.romload C1E.BIN C1O.BIN
.defram 0xff 64
.game e2e
.end
"""


def split_lanes(program):
    code = program.ljust(0x10000, b"\xff")
    return code[0::2], code[1::2]


def main():
    program, cpu0, cpu1, work = (os.path.abspath(a) for a in sys.argv[1:5])
    shutil.rmtree(work, ignore_errors=True)
    for d in ("bin", "bin/datas", "GCS", "ROMS"):  # datas: the default RAM folder
        os.makedirs(os.path.join(work, d))
    exe = os.path.join(work, "bin", os.path.basename(program))
    shutil.copy(program, exe)
    for tag, path in (("C0", cpu0), ("C1", cpu1)):
        even, odd = split_lanes(open(path, "rb").read())
        open(os.path.join(work, "ROMS", tag + "E.BIN"), "wb").write(even)
        open(os.path.join(work, "ROMS", tag + "O.BIN"), "wb").write(odd)
    open(os.path.join(work, "GCS", "e2e.gcs"), "w").write(SCRIPT)
    trace = os.path.join(work, "trace.csv")
    env = dict(os.environ, VLD_HEADLESS="1", VLD_SKIP_INFO="1", VLD_TEST_SECONDS="2", VLD_ANALOG_TRACE=trace,
               VLD_INPUT_EXTERNAL="1")
    env.pop("VLD_UI_EVENTS", None)
    p = subprocess.run([exe, "e2e", "-notitle"], cwd=os.path.join(work, "bin"), env=env,
                       capture_output=True, text=True, timeout=120)
    problems = []
    if p.returncode != 0:
        problems.append("exit code %d" % p.returncode)
    if "Average frame rate = " not in p.stdout:
        problems.append("no average frame rate line")
    ram_path = os.path.join(work, "bin", "datas", "noname.ram")
    if not os.path.exists(ram_path):
        problems.append("no SRAM file")
    else:
        ram = open(ram_path, "rb").read()
        if len(ram) != 65536:
            problems.append("SRAM file of %d bytes" % len(ram))
        counter = int.from_bytes(ram[0:4], "big")
        rows = open(trace).read().splitlines()[1:] if os.path.exists(trace) else []
        frames = len(rows) - 1
        print("frames emulated %d, counter %d" % (frames, counter))
        if frames < 30:
            problems.append("only %d frames emulated" % frames)
        if counter != frames:
            problems.append("counter %d, frames %d" % (counter, frames))
    if problems:
        print("\n".join(problems))
        print("--- stdout\n" + p.stdout + "--- stderr\n" + p.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
