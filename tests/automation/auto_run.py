#!/usr/bin/env python3
"""Automated runs of veldrane on a synthetic 68000 game, headless.

scripted:        VLD_UI_EVENTS with frame-clocked events holds coin 1 down for frames
                 10 to 19, dumps the work RAM before frame 30, captures the screen and
                 quits at frame 40. Each frame's level-4 handler runs at the start of
                 the next frame, so the RAM dump must show 28 handled frames, 10 of them
                 with the coin down; the capture must be a PCX of the screen's size (the
                 "Resolution" line of the log); the process-id file must name the
                 process.
outside_driver:  a timed run with VLD_UI_PIDFILE; once the process-id file appears the
                 test sends SIGUSR1, and the program must write "native-menu.pcx".

Usage: auto_run.py CHECK PROGRAM GAME.bin WORKDIR
Exits 0 when every check holds, 1 otherwise (the failures are printed).
"""
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import program_run  # noqa: E402

SCRIPT = """!REM Automated_Run
.romsize 1
.romload AE.BIN AO.BIN
.defram 0xff 64
.defram 0xc4 64
.define io 0xc4
.define iogen 0x1001
.game auto
.shortname auto
.end
"""

# Coin 1 on the key with scan code 6; everything else keeps its defaults.
SETTINGS = "[auto_config]\ncp_0=6\n"

EVENTS = """# frame-clocked: coin 1 held for frames 10-19, RAM dump before frame 30
10 K 6 1
20 K 6 0
30 R
31 C snap.pcx
40 Q
"""


def prepare(program, game, work):
    _, even, odd = program_run.code_lanes(game)
    return program_run.prepare(program, work, "auto", SCRIPT, {"AE.BIN": even, "AO.BIN": odd}, SETTINGS)


def pcx_size(path):
    data = open(path, "rb").read()
    if len(data) < 128 or data[0] != 0x0A:
        return None
    return (int.from_bytes(data[8:10], "little") + 1, int.from_bytes(data[10:12], "little") + 1)


def scripted(program, game, work):
    exe, bindir, env = prepare(program, game, work)
    events = os.path.join(work, "events.txt")
    open(events, "w").write(EVENTS)
    env.update(VLD_UI_EVENTS=events, VLD_FRAME_EVENTS="1", VLD_UI_PIDFILE="pid.txt")
    p = subprocess.Popen([exe, "auto", "-notitle"], cwd=bindir, env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    out, err = p.communicate(timeout=100)
    problems = []
    if p.returncode != 0:
        problems.append("exit code %d" % p.returncode)
    pid = open(os.path.join(bindir, "pid.txt")).read() if os.path.exists(os.path.join(bindir, "pid.txt")) else ""
    if pid != str(p.pid):
        problems.append("process-id file holds %r, the process was %d" % (pid, p.pid))
    ram_path = os.path.join(bindir, "RAM0030.BIN")
    if not os.path.exists(ram_path):
        problems.append("no RAM0030.BIN")
    else:
        ram = open(ram_path, "rb").read()
        frames = int.from_bytes(ram[0:4], "big")
        coin = int.from_bytes(ram[4:8], "big")
        print("RAM0030.BIN: %d bytes, frames %d, coin frames %d" % (len(ram), frames, coin))
        if len(ram) != 65536:
            problems.append("RAM dump of %d bytes" % len(ram))
        if frames != 28:
            problems.append("frames handled before the dump %d, expected 28" % frames)
        if coin != 10:
            problems.append("coin frames %d, expected 10" % coin)
    log = open(os.path.join(bindir, "VELDRANEW.LOG")).read()
    if "Average frame rate" not in log:
        problems.append("the run did not end through its shutdown")
    snap = os.path.join(bindir, "snap.pcx")
    size = pcx_size(snap) if os.path.exists(snap) else None
    if size is None or "Resolution : %dx%d\n" % size not in log:
        problems.append("snap.pcx: %s" % (size,))
    return problems, out + err


def outside_driver(program, game, work):
    exe, bindir, env = prepare(program, game, work)
    env.update(VLD_TEST_SECONDS="3", VLD_INPUT_EXTERNAL="1", VLD_UI_PIDFILE="pid.txt")
    pidfile = os.path.join(bindir, "pid.txt")
    p = subprocess.Popen([exe, "auto", "-notitle"], cwd=bindir, env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    problems = []
    deadline = time.monotonic() + 60
    while not os.path.exists(pidfile) and p.poll() is None and time.monotonic() < deadline:
        time.sleep(0.05)
    menu = os.path.join(bindir, "native-menu.pcx")
    # The picture needs the game's screen, which exists once start-up is over: ask
    # again until it is written (a request without a screen writes nothing).
    signalled = False
    while p.poll() is None and not os.path.exists(menu) and time.monotonic() < deadline:
        os.kill(p.pid, signal.SIGUSR1)
        signalled = True
        time.sleep(0.2)
    if not signalled:
        problems.append("the program ended before the signal")
    out, err = p.communicate(timeout=100)
    if p.returncode != 0:
        problems.append("exit code %d" % p.returncode)
    size = pcx_size(menu) if os.path.exists(menu) else None
    if size is None or "Resolution : %dx%d\n" % size not in out:
        problems.append("native-menu.pcx missing or wrong")
    if not os.path.exists(os.path.join(bindir, "native-test.pcx")):
        problems.append("native-test.pcx missing")
    return problems, out + err


def main():
    check, program, game, work = sys.argv[1], *(os.path.abspath(a) for a in sys.argv[2:5])
    problems, output = {"scripted": scripted, "outside_driver": outside_driver}[check](program, game, work)
    if problems:
        print("\n".join(problems))
        print("--- output\n" + output)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
