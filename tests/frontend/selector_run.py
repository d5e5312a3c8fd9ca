#!/usr/bin/env python3
"""Runs of the real veldrane program through its front end, headless.

selector:  a GCS folder of 30 synthetic scripts (28 of System 16A, one of System 1,
           one of VIC Dual). An event script dismisses the title banner, opens System
           16A, moves to row 25 ("Game 25"), captures the screen and chooses the game,
           answers its information page and, while it runs, walks the in-game menu
           until the quit event. Checks: the UI log holds the system list, the chosen
           system, the chosen game, the information page and the menu pages in that
           order; the settings file keeps lastgcs; the capture shows the selection bar
           on the last visible row (row 25 of rows 4 to 25); the run ends with exit
           code 0.
restart:   the same start, but in the game Esc asks and "Y" ends it: the program
           restarts itself into the selector, which opens on the remembered game
           (the restarted process replays the event script; it is stopped once the
           log shows the restart). Event times read the program's virtual clock (waits
           for input and emulated frames), so both runs are the same on a busy machine;
           the time-outs only catch a hang.
frames:    the selector run with VLD_FRAME_EVENTS set and the script's times in
           frames: the banner, the selector, the information page and the in-game menu
           run no frames, so their events go by the frame periods waited, and the
           game's by the frames it runs; the same UI log and exit code 0.
list:      "veldrane -list" prints "Super Game" for a script whose game line names
           Super_Game, and exits with 0.

Usage: selector_run.py CHECK PROGRAM LOGO WORKDIR
Exits 0 when every check holds, 1 otherwise (the failures are printed).
"""
import os
import shutil
import subprocess
import sys
import time

PLAYABLE = """!REM Row_Twenty_Five
.romsize 1
.romload AE.BIN AO.BIN
.defram 0xff 64
.defram 0xc4 64
.define io 0xc4
.define iogen 0x1001
.game Game_25
.system 1
.shortname g25
.end
"""

# 1000 ms to leave the banner, then the systems page (VIC Dual, System 1, System 16A,
# folders): Down twice and Enter open System 16A; Page Down and three Downs reach row
# 25; capture; Enter chooses it; Enter on the information page starts it. In the game
# F1 opens the in-game menu: F5 lists the save slots (BACK), F1 the DIP switches
# (Enter leaves), F3 the folders (BACK), and a right click closes the menu.
EVENTS = """1000 K 57 1
1010 K 57 0
1400 K 80 1
1410 K 80 0
1600 K 80 1
1610 K 80 0
1800 K 28 1
1810 K 28 0
2200 K 81 1
2210 K 81 0
2400 K 80 1
2410 K 80 0
2600 K 80 1
2610 K 80 0
2800 K 80 1
2810 K 80 0
3100 C sel25.pcx
3300 K 28 1
3310 K 28 0
4000 K 28 1
4010 K 28 0
4600 K 59 1
4650 K 59 0
5000 K 63 1
5010 K 63 0
5400 K 1 1
5410 K 1 0
5800 K 59 1
5810 K 59 0
6200 K 28 1
6210 K 28 0
6600 K 61 1
6610 K 61 0
7000 K 1 1
7010 K 1 0
7400 P 300 300 2
7410 P 300 300 0
8000 Q
"""


# The same walk in frames (VLD_FRAME_EVENTS): up to 120 the waits before the game
# count frame periods; the game then runs from frame 1, so its F1 at 140 opens the
# menu at emulated frame 140, whose waits count on from there; the quit comes at
# emulated frame 250.
FRAME_EVENTS = """20 K 57 1
21 K 57 0
30 K 80 1
31 K 80 0
40 K 80 1
41 K 80 0
50 K 28 1
51 K 28 0
60 K 81 1
61 K 81 0
70 K 80 1
71 K 80 0
80 K 80 1
81 K 80 0
90 K 80 1
91 K 80 0
95 C sel25.pcx
100 K 28 1
101 K 28 0
120 K 28 1
121 K 28 0
140 K 59 1
143 K 59 0
150 K 63 1
151 K 63 0
160 K 1 1
161 K 1 0
170 K 59 1
171 K 59 0
180 K 28 1
181 K 28 0
190 K 61 1
191 K 61 0
200 K 1 1
201 K 1 0
210 P 300 300 2
211 P 300 300 0
250 Q
"""


def game_rom():
    code = bytearray(b"\xff" * 0x10000)
    code[0:8] = bytes([0x00, 0xFF, 0x80, 0x00, 0x00, 0x00, 0x04, 0x00])  # SP, PC 0x400
    for v in range(0x64, 0x80, 4):
        code[v:v + 4] = bytes([0x00, 0x00, 0x04, 0x10])  # autovectors: RTE at 0x410
    code[0x400:0x402] = bytes([0x60, 0xFE])  # BRA.S to itself
    code[0x410:0x412] = bytes([0x4E, 0x73])  # RTE
    return bytes(code)


def prepare(program, logo, work):
    shutil.rmtree(work, ignore_errors=True)
    for d in ("bin", "GCS", "ROMS"):
        os.makedirs(os.path.join(work, d))
    exe = os.path.join(work, "bin", os.path.basename(program))
    shutil.copy(program, exe)
    shutil.copy(logo, os.path.join(work, "bin", "vdlogo.pcx"))
    env = dict(os.environ, VLD_HEADLESS="1")
    for k in ("VLD_UI_EVENTS", "VLD_TEST_SECONDS", "VLD_FRAME_EVENTS", "VLD_UI_LOG", "VLD_SKIP_INFO"):
        env.pop(k, None)
    return exe, os.path.join(work, "bin"), env


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def pcx_pixels(path):
    """(width, height, rows) of an 8-bit single-plane run-length PCX."""
    data = open(path, "rb").read()
    w = int.from_bytes(data[8:10], "little") + 1
    h = int.from_bytes(data[10:12], "little") + 1
    line = int.from_bytes(data[66:68], "little")
    out, i = bytearray(), 128
    while len(out) < line * h and i < len(data):
        b = data[i]
        i += 1
        if b >= 192:
            out += bytes([data[i]]) * (b - 192)
            i += 1
        else:
            out.append(b)
    return w, h, [out[y * line:y * line + w] for y in range(h)]


def selector_folder(program, logo, work):
    exe, bindir, env = prepare(program, logo, work)
    gcs = os.path.join(work, "GCS")
    for i in range(28):
        if i == 25:
            write(os.path.join(gcs, "g25.gcs"), PLAYABLE)
        else:
            write(os.path.join(gcs, "g%02d.gcs" % i), "!REM Title_%02d\n.game Game_%02d\n.system 1\n.end\n" % (i, i))
    write(os.path.join(gcs, "s1.gcs"), ".game One\n.system 14\n.end\n")
    write(os.path.join(gcs, "vic.gcs"), ".game Two\n.system 22\n.end\n")
    code = game_rom()
    open(os.path.join(work, "ROMS", "AE.BIN"), "wb").write(code[0::2])
    open(os.path.join(work, "ROMS", "AO.BIN"), "wb").write(code[1::2])
    return exe, bindir, env


def scripted_run(exe, bindir, env, work, events, timeout):
    """Runs the program with the event script; (process or None on time-out, UI log lines)."""
    path = os.path.join(work, "events.txt")
    write(path, events)
    log = os.path.join(work, "ui.log")
    env.update(VLD_UI_EVENTS=path, VLD_UI_LOG=log)
    try:
        p = subprocess.run([exe], cwd=bindir, env=env, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        p = None
    lines = open(log).read().splitlines() if os.path.exists(log) else []
    return p, lines


def run_until(exe, bindir, env, work, events, count, timeout):
    """Runs the program with the event script until its UI log holds count lines (then
    stops it) or timeout seconds pass; returns the log lines."""
    path = os.path.join(work, "events.txt")
    write(path, events)
    log = os.path.join(work, "ui.log")
    env.update(VLD_UI_EVENTS=path, VLD_UI_LOG=log)
    lines = []
    with subprocess.Popen([exe], cwd=bindir, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) as p:
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            lines = open(log).read().splitlines() if os.path.exists(log) else []
            if len(lines) >= count or p.poll() is not None:
                break
            time.sleep(0.1)
        p.kill()
    return open(log).read().splitlines() if os.path.exists(log) else lines


def selector(program, logo, work, frames=False):
    exe, bindir, env = selector_folder(program, logo, work)
    if frames:
        env["VLD_FRAME_EVENTS"] = "1"
    p, lines = scripted_run(exe, bindir, env, work, FRAME_EVENTS if frames else EVENTS, 100)
    if p is None:
        return ["the run did not end"], ""
    problems = []
    if p.returncode != 0:
        problems.append("exit code %d" % p.returncode)
    wanted = ["SYSTEMS noname", "System 16A noname", "SELECT_GAME noname", "GAME_INFO g25", "MAIN MENU g25",
              "SELECT ONE SLOT g25", "MAIN MENU g25", "MAIN MENU g25", "PATHS g25", "FOLDERS / PATHS g25",
              "MAIN MENU g25"]
    if lines != wanted:
        problems.append("UI log %r" % lines)
    ini = open(os.path.join(bindir, "VELDRANE.INI")).read() if os.path.exists(os.path.join(bindir, "VELDRANE.INI")) else ""
    if "lastgcs=g25.gcs" not in ini:
        problems.append("the settings file has no lastgcs=g25.gcs")
    shot = os.path.join(bindir, "sel25.pcx")
    if not os.path.exists(shot):
        problems.append("no capture of the selector")
    else:
        w, h, rows = pcx_pixels(shot)
        last_visible = 133 + 14 * 21 - 1   # row 25 drawn as the 22nd visible row
        above = 133 + 14 * 20 - 1
        if (w, h) != (640, 480) or rows[last_visible][300] != 50 or rows[above][300] == 50:
            problems.append("the capture does not show row 25 as the last visible row")
    return problems, p.stdout + p.stderr


def restart(program, logo, work):
    exe, bindir, env = selector_folder(program, logo, work)
    # Up to the game's start as in EVENTS, then Esc and "Y" (scan code 21).
    events = EVENTS[:EVENTS.index("4600")] + "4600 K 1 1\n4700 K 1 0\n5000 K 21 1\n5010 K 21 0\n"
    wanted = ["SYSTEMS noname", "System 16A noname", "SELECT_GAME noname", "GAME_INFO g25",
              "END THIS GAME AND RETURN TO SELECTION? g25", "END THIS GAME AND RETURN TO SELECTION? g25",
              "SYSTEMS noname", "RESTORE_LAST_GAME noname"]
    lines = run_until(exe, bindir, env, work, events, len(wanted), 100)
    if lines[:len(wanted)] != wanted:
        return ["UI log %r" % lines], ""
    return [], ""


def list_games(program, logo, work):
    exe, bindir, env = prepare(program, logo, work)
    write(os.path.join(work, "GCS", "super.gcs"), ".game Super_Game\n.end\n")
    p = subprocess.run([exe, "-list"], cwd=bindir, env=env, capture_output=True, text=True, timeout=60)
    logfile = os.path.join(bindir, "VELDRANEW.LOG")
    text = p.stdout + (open(logfile).read() if os.path.exists(logfile) else "")
    problems = []
    if p.returncode != 0:
        problems.append("exit code %d" % p.returncode)
    if "\nSuper Game\n" not in text:
        problems.append("no line 'Super Game'")
    return problems, text + p.stderr


def main():
    check, program, logo, work = sys.argv[1], *(os.path.abspath(a) for a in sys.argv[2:5])
    checks = {"selector": selector, "frames": lambda *a: selector(*a, frames=True), "restart": restart,
              "list": list_games}
    problems, output = checks[check](program, logo, work)
    if problems:
        print("\n".join(problems))
        print("--- output\n" + output)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
