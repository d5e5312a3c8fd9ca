#!/usr/bin/env python3
"""FIFOs, folders and oversized files where the program expects a game script: the
script check (--check-gcs), the entry's check of a game name and -list each finish
at once (a FIFO with no writer would otherwise block them for ever) and read no
more than a script may hold.

Usage: special_files_check.py PROGRAM WORKDIR
Exits 0 when every check holds, 1 otherwise (the problems are printed).
"""
import os
import shutil
import subprocess
import sys


def run(exe, args, folder):
    env = dict(os.environ, VLD_HEADLESS="1")
    for k in ("VLD_TEST_SECONDS", "VLD_UI_EVENTS"):
        env.pop(k, None)
    try:
        p = subprocess.run([exe] + args, cwd=folder, env=env, capture_output=True, text=True, timeout=30)
    except subprocess.TimeoutExpired:
        return None, "", ""
    return p.returncode, p.stdout, p.stderr


def main():
    program, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    folder = os.path.join(work, "bin")
    gcs = os.path.join(work, "GCS")
    os.makedirs(folder)
    os.makedirs(gcs)
    exe = os.path.join(folder, "veldrane")
    shutil.copy(program, exe)
    os.mkfifo(os.path.join(gcs, "pipe.gcs"))
    os.mkdir(os.path.join(gcs, "folder.gcs"))
    with open(os.path.join(gcs, "good.gcs"), "w") as f:
        f.write("!REM Good\n.game Good_Game\n.end\n")
    with open(os.path.join(gcs, "huge.gcs"), "w") as f:  # past the 262,144-byte limit
        f.write(".game Huge_Game\n" + "*" * 300000 + "\n")
    problems = []

    code, out, err = run(exe, ["--check-gcs", os.path.join(gcs, "pipe.gcs")], folder)
    if code != 2 or "OPEN" not in err:
        problems.append("--check-gcs on a FIFO: exit %r, %r" % (code, err))
    code, out, err = run(exe, ["--check-gcs", os.path.join(gcs, "huge.gcs")], folder)
    if code != 2 or "FILE_SIZE" not in err:
        problems.append("--check-gcs on an oversized script: exit %r, %r" % (code, err))
    for name in ("pipe", "folder"):
        code, out, err = run(exe, [name], folder)
        if code != 2 or "Missing GCS" not in err:
            problems.append("game %s: exit %r, %r" % (name, code, err))
    code, out, err = run(exe, ["-list"], folder)
    log_path = os.path.join(folder, "VELDRANEW.LOG")
    log = open(log_path).read() if os.path.exists(log_path) else ""
    if code != 0 or "Good Game" not in log or "Huge Game" in log:
        problems.append("-list: exit %r, log %r" % (code, log[-200:]))

    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
