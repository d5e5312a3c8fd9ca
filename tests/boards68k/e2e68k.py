"""Shared harness of the 68000 boards' end-to-end runs: lays out a fresh program folder
beside its GCS and ROMS folders, writes the ROM images and the game script, runs
veldrane headless with a timed quit and gives back what the run left behind.

A family's check script imports this module, assembles nothing itself (its programs are
assembled at build time by the folder's fixtures.cmake) and prints its failures; it
exits 0 when every check holds.
"""
import os
import shutil
import subprocess


def split_lanes(program, size=0x10000, fill=b"\xff"):
    """The even and odd byte lanes of a 68000 program padded to size bytes."""
    code = program.ljust(size, fill)
    return code[0::2], code[1::2]


class Run:
    """One program folder: WORK/bin (the program and its data folders), WORK/GCS, WORK/ROMS."""

    def __init__(self, exe, work, folders=("datas", "saves")):
        self.work = os.path.abspath(work)
        shutil.rmtree(self.work, ignore_errors=True)
        self.bin = os.path.join(self.work, "bin")
        for d in ["", "GCS", "ROMS"] + ["bin/" + f for f in folders]:
            os.makedirs(os.path.join(self.work, d), exist_ok=True)
        os.makedirs(self.bin, exist_ok=True)
        self.exe = os.path.join(self.bin, os.path.basename(exe))
        shutil.copy(exe, self.exe)

    def rom(self, name, data):
        with open(os.path.join(self.work, "ROMS", name), "wb") as f:
            f.write(data)

    def script(self, game, text):
        with open(os.path.join(self.work, "GCS", game + ".gcs"), "w") as f:
            f.write(text)

    def path(self, *parts):
        return os.path.join(self.bin, *parts)

    def read(self, *parts):
        p = self.path(*parts)
        if not os.path.exists(p):
            return None
        with open(p, "rb") as f:
            return f.read()

    def run(self, game, seconds=2, args=("-notitle",), env=None, timeout=180):
        """Runs the game headless for `seconds` of emulated time; returns the process."""
        e = dict(os.environ, VLD_HEADLESS="1", VLD_SKIP_INFO="1", VLD_TEST_SECONDS=str(seconds),
                 VLD_INPUT_EXTERNAL="1")
        e.pop("VLD_UI_EVENTS", None)
        if env:
            e.update(env)
        return subprocess.run([self.exe, game] + list(args), cwd=self.bin, env=e,
                              capture_output=True, text=True, timeout=timeout)


def report(problems, proc=None):
    """Prints the failures (and the run's output) and returns the exit code."""
    if not problems:
        return 0
    print("\n".join(problems))
    if proc is not None:
        print("--- stdout\n" + proc.stdout + "--- stderr\n" + proc.stderr)
    return 1
