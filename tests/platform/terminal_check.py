#!/usr/bin/env python3
"""Where the log goes: run from a terminal, `veldrane -help` and `veldrane -list`
show their lines on the terminal and write VELDRANEW.LOG as well; with standard
output redirected, the lines go to the log alone.

Usage: terminal_check.py PROGRAM WORKDIR
Exits 0 when every check holds, 1 otherwise (the problems are printed).
"""
import os
import pty
import shutil
import subprocess
import sys


def run(exe, args, folder, on_terminal):
    env = dict(os.environ, VLD_HEADLESS="1")
    for k in ("VLD_TEST_SECONDS", "VLD_UI_EVENTS"):
        env.pop(k, None)
    if not on_terminal:
        p = subprocess.run([exe] + args, cwd=folder, env=env, capture_output=True, timeout=60)
        return p.returncode, p.stdout.decode(errors="replace")
    master, slave = pty.openpty()
    p = subprocess.Popen([exe] + args, cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=slave,
                         stderr=subprocess.DEVNULL)
    os.close(slave)
    seen = b""
    while True:
        try:
            chunk = os.read(master, 4096)
        except OSError:  # the terminal closed with the program
            break
        if not chunk:
            break
        seen += chunk
    os.close(master)
    return p.wait(timeout=60), seen.decode(errors="replace").replace("\r\n", "\n")


def main():
    program, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    folder = os.path.join(work, "bin")
    os.makedirs(os.path.join(work, "GCS"))
    os.makedirs(folder)
    with open(os.path.join(work, "GCS", "demo.gcs"), "w") as f:
        f.write("!REM Demo\n.game Demo_Game\n.end\n")
    exe = os.path.join(folder, "veldrane")
    shutil.copy(program, exe)
    log_path = os.path.join(folder, "VELDRANEW.LOG")
    problems = []
    for args, marker in ((["-help"], "-list"), (["-list"], "Demo Game")):
        for on_terminal in (True, False):
            if os.path.exists(log_path):
                os.remove(log_path)
            code, shown = run(exe, args, folder, on_terminal)
            log = open(log_path, errors="replace").read() if os.path.exists(log_path) else ""
            where = "%s on %s" % (args[0], "a terminal" if on_terminal else "a pipe")
            if code != 0:
                problems.append("%s: exit code %d" % (where, code))
            if marker not in log:
                problems.append("%s: %r not in the log" % (where, marker))
            if on_terminal and marker not in shown:
                problems.append("%s: %r not shown on the terminal" % (where, marker))
            if not on_terminal and shown:
                problems.append("%s: standard output got %r" % (where, shown[:80]))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
