"""Helpers of the tests that run the real veldrane program on a synthetic game.

prepare() lays out a work folder the way a user's installation looks (the program in
bin/ with its RAM folder bin/datas/, game scripts in GCS/, ROM images in ROMS/),
writes the script, the ROM images and optionally a settings file, and returns the
program's path, its folder (where it runs and writes) and a headless environment free
of the automation switches. code_lanes() splits a 68000 program into the even and odd
byte lanes of a 16-bit ROM pair."""
import os
import shutil

AUTOMATION_SWITCHES = ("VLD_UI_EVENTS", "VLD_TEST_SECONDS", "VLD_FRAME_EVENTS", "VLD_UI_PIDFILE")


def code_lanes(path, size=0x10000):
    code = open(path, "rb").read().ljust(size, b"\xff")
    return code, code[0::2], code[1::2]


def prepare(program, work, game, script, roms, settings=None):
    shutil.rmtree(work, ignore_errors=True)
    for d in ("bin", "bin/datas", "GCS", "ROMS"):
        os.makedirs(os.path.join(work, d))
    bindir = os.path.join(work, "bin")
    exe = os.path.join(bindir, os.path.basename(program))
    shutil.copy(program, exe)
    for name, data in roms.items():
        open(os.path.join(work, "ROMS", name), "wb").write(data)
    open(os.path.join(work, "GCS", game + ".gcs"), "w").write(script)
    if settings is not None:
        open(os.path.join(bindir, "VELDRANE.INI"), "w").write(settings)
    env = dict(os.environ, VLD_HEADLESS="1", VLD_SKIP_INFO="1")
    for k in AUTOMATION_SWITCHES:
        env.pop(k, None)
    return exe, bindir, env
