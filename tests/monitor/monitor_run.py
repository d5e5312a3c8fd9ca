#!/usr/bin/env python3
"""Runs veldrane on a synthetic 68000 game that meets an opcode the interpreter does
not implement, and compares what the run produced with golden files
(tests/monitor/golden/RUN.*): the log (standard output), the error output and the
exit code; the scripted report also checks its dump files.

Runs:
  transcript       the monitor with the commands  r, d 1234, j 400, t 10, c zz, q
                   on its standard input; exit code 255 (-1)
  end_of_input     the monitor with nothing on its standard input: the end of the
                   input leaves it as q does; exit code 255
  scripted_report  VLD_UI_EVENTS set (to a file that does not exist: its value is not
                   looked at): the report line on the error output, BAD_OP.BIN (the
                   code image as held, 64 KB) and BAD_CPU.BIN (D0-D7, A0-A7 as 16
                   little-endian longs), no board dump (no bank mapper); exit code 3

Usage: monitor_run.py RUN PROGRAM GAME.bin WORKDIR GOLDEN_DIR
Set UPDATE_GOLDEN=1 to rewrite the golden files from the run instead of comparing.
"""
import os
import re
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import program_run  # noqa: E402

SCRIPT = """!REM Monitor_Test
.romsize 1
.romload ME.BIN MO.BIN
.defram 0xff 64
.game monitor
.shortname monitor
.end
"""

INPUT = {"transcript": "r\nd 1234\nj 400\nt 10\nc zz\nq\n", "end_of_input": "", "scripted_report": ""}


def main():
    run, program, game, work, golden = sys.argv[1], *(os.path.abspath(a) for a in sys.argv[2:6])
    code, even, odd = program_run.code_lanes(game)
    exe, bindir, env = program_run.prepare(program, work, "monitor", SCRIPT, {"ME.BIN": even, "MO.BIN": odd})
    if run == "scripted_report":
        env["VLD_UI_EVENTS"] = "no-such-script.txt"
    p = subprocess.run([exe, "monitor", "-notitle"], cwd=bindir, env=env, input=INPUT[run],
                       capture_output=True, text=True, timeout=100)
    log_path = os.path.join(bindir, "VELDRANEW.LOG")
    log = open(log_path).read() if os.path.exists(log_path) else ""
    # The start-up banner carries a free-form build tag: only its shape is compared.
    log = re.sub(r"Veldrane 1\.0 [^\n]*native [^\n]*", "Veldrane 1.0 <build> native <banner>", log)
    produced = {"stdout": p.stdout, "stderr": p.stderr, "code": "%d\n" % p.returncode, "log": log}

    problems = []
    if run == "scripted_report":
        cpu = open(os.path.join(bindir, "BAD_CPU.BIN"), "rb").read() if os.path.exists(
            os.path.join(bindir, "BAD_CPU.BIN")) else b""
        if len(cpu) != 64:
            problems.append("BAD_CPU.BIN holds %d bytes, not 64" % len(cpu))
        else:
            regs = struct.unpack("<16I", cpu)
            # After the loop: d0 = 0xFFFF (DBRA ran out), d1 = 6 rounds, a0 six words on.
            if regs[0] & 0xFFFF != 0xFFFF or regs[1] != 6 or regs[8] != 0xFF000C or regs[15] != 0xFFF000:
                problems.append("BAD_CPU.BIN registers %s" % [hex(r) for r in regs])
        op = open(os.path.join(bindir, "BAD_OP.BIN"), "rb").read() if os.path.exists(
            os.path.join(bindir, "BAD_OP.BIN")) else b""
        swapped = bytes(b for i in range(0, len(code), 2) for b in (code[i + 1], code[i]))
        if op != swapped:
            problems.append("BAD_OP.BIN (%d bytes) is not the code image as held" % len(op))
        if os.path.exists(os.path.join(bindir, "BRD99999.BIN")):
            problems.append("a board dump was written for a board without a bank mapper")

    for kind, value in produced.items():
        path = os.path.join(golden, "%s.%s" % (run, kind))
        if os.environ.get("UPDATE_GOLDEN") == "1":
            os.makedirs(golden, exist_ok=True)
            open(path, "w").write(value)
            continue
        expected = open(path).read() if os.path.exists(path) else None
        if expected != value:
            actual = os.path.join(work, "actual.%s" % kind)
            open(actual, "w").write(value)
            problems.append("%s differs from %s (actual in %s)" % (kind, path, actual))
    if problems:
        print("\n".join(problems))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
