#!/usr/bin/env python3
"""End-to-end runs of the road boards (Hang-On, Out Run), X-board and Y-board through the
real program, headless. Each board of the table gets a synthetic game: one 68000 program
per CPU (CPU 0 sends a sample code and a sound command, reads the DIP switches and the
player-1 byte of the input bank; every CPU counts its rounds and its level-4 interrupts in
the shared work RAM, which the SRAM file holds after the run), a sample set of one WAV
file for the sample code, and a Z80 sound program that polls the command port, keeps the
command it read in its RAM and, on the YM2151 boards, starts a tone.

Two runs per board, at once:
- the events run (scripted events: key 30, bound to player 1's first control, held for a
  moment; the sound CPU's memory written as HZ80.BIN at exit): every CPU ran and took
  one level-4 interrupt per frame, CPU 0 read the DIP switches as the settings give them
  (inverted, active low) and saw the key, the sound CPU read command 0x21 (not the
  sample code sent before it), and where the board has battery-backed RAM the NVRAM
  file placed before the run was loaded at set-up and saved back at exit; its capture
  (native-test.pcm) holds the sample code's WAV at its pitch while the sample plays and
  nothing at that pitch once it has ended;
- the paced run (no events, the output captured in native-test.pcm): on the YM2151 boards
  the tone plays at the pitch its registers ask for (YM2151 at 4 MHz).

Usage: road_e2e.py BOARD PROGRAM PROGRAM_DIR WORKDIR
Exits 0 when every check holds, 1 otherwise (the failures are printed).
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))  # the tests folder: the shared harness modules
from boards68k import e2e68k  # noqa: E402
from sound import e2e_sound as sound  # noqa: E402



RATE = 22050
SECONDS = 2
DIP1, DIP2, KEY = 0x5A, 0x3C, 30
COMMAND = 0x21
# The sample set: code 0x20 (a sound effect) plays snd20.wav, a square wave of 20 samples
# a period (1102.5 Hz, away from the tone and its harmonics), 0.4 s long so that it has
# ended before the tone's window.
SAMPLE, SAMPLE_PERIOD, SAMPLE_SECONDS = 0x20, 20, 0.4
SAMPLE_HZ = RATE / SAMPLE_PERIOD
SAMPLES = ".samplespath snd\n.sfxrange 0x%x 0x%x\n" % (SAMPLE, SAMPLE)
ROAD_BANKS = (0xFF, 0x10, 0x11, 0x14, 0x20, 0xC4, 0xC6, 0xC7, 0xFE)
IO = "".join(".defram 0x%x 64\n" % b for b in ROAD_BANKS)
DEFINES = ".define io 0xc4\n.define iopl1 0x1003\n.define soundbank 0xfe\n"
YROM = (".objsize 512\n.objload OBJ.BIN OBJ.BIN\n.ysize 4096\n"
        ".yload Y0.BIN Y1.BIN Y2.BIN Y3.BIN Y4.BIN Y5.BIN Y6.BIN Y7.BIN\n")


def yroms():
    roms = {"OBJ.BIN": bytes(0x40000)}
    roms.update({"Y%d.BIN" % i: bytes(0x80000) for i in range(8)})
    return roms


# name: CPU code banks, sound program, where it keeps the command, sound chip lines,
# the board lines (and data), the data files, the NVRAM file and its size, the tone.
BOARDS = {
    "hangon": dict(cpus=(4, 4), sound="road_hang", mark=0xC100, chip=".ym2203\n",
                   board=".hangboard 1\n.hangdata ZOOM.BIN ROAD.BIN\n",
                   roms={"ZOOM.BIN": bytes(8192), "ROAD.BIN": bytes(0x8000)}, tone=False),
    "outrun": dict(cpus=(4, 4), sound="road_ym", mark=0xF900, chip=".ym2151\n",
                   board=".outboard 6\n.outdata ROAD.BIN\n", roms={"ROAD.BIN": bytes(0x8000)}, tone=True),
    "xboard": dict(cpus=(4, 4), sound="road_ym", mark=0xF900, chip=".ym2151\n",
                   board=".xboard 8\n.xroad\n", roms={}, tone=True),
    # X-board kind 12: its program runs as written (no decryption is built); the run
    # is here for its battery-backed RAM.
    "loffire": dict(cpus=(4, 4), sound="road_ym", mark=0xF900, chip=".ym2151\n",
                    board=".xboard 12 KEY.BIN\n.xroad\n", roms={"KEY.BIN": bytes(8192)},
                    nvram=("LOFFIRE.NVR", 0x8000), tone=False),
    "yboard": dict(cpus=(8, 4, 4), sound="road_ym", mark=0xF900, chip=".ym2151\n", extra=YROM,
                   board=".yboard\n", roms=yroms(), nvram=("PDRIFT.NVR", 0x4000), tone=True),
}


def script(name, cfg):
    lines = ""
    for n, banks in enumerate(cfg["cpus"]):
        lines += ".romsize %d\n.romload C%dE.BIN C%dO.BIN\n" % (banks, n, n)
        if n == 0:
            lines += IO
    return (lines + DEFINES + cfg.get("extra", "") + ".z80load Z80.BIN\n" + cfg["chip"] + ".sound 3\n" +
            SAMPLES + cfg["board"] + ".shortname %s\n.game %s\n.end\n" % (name, name))


def prepare(run, name, cfg, program_dir):
    for n in range(len(cfg["cpus"])):
        even, odd = e2e68k.split_lanes(open(os.path.join(program_dir, "road_cpu%d.bin" % n), "rb").read())
        run.rom("C%dE.BIN" % n, even)
        run.rom("C%dO.BIN" % n, odd)
    run.rom("Z80.BIN", open(os.path.join(program_dir, cfg["sound"] + ".bin"), "rb").read())
    for rom, data in cfg["roms"].items():
        run.rom(rom, data)
    run.script(name, script(name, cfg))
    sound.square_wave(run.path("snd%02x.wav" % SAMPLE), SAMPLE_PERIOD, SAMPLE_SECONDS)
    with open(run.path("VELDRANE.INI"), "w") as f:
        f.write("[%s_config]\ndipswitch1=%d\ndipswitch2=%d\nplayer1_0=%d\n" % (name, DIP1, DIP2, KEY))


def nvram_pattern(size):
    return bytes((i * 7 + 3) & 0xFF for i in range(size))


def start(run, name, env):
    e = dict(os.environ, VLD_HEADLESS="1", VLD_SKIP_INFO="1", VLD_TEST_SECONDS=str(SECONDS),
             VLD_INPUT_EXTERNAL="1")
    for k in ("VLD_UI_EVENTS", "VLD_AUDIO_CAPTURE63", "VLD_ANALOG_TRACE"):
        e.pop(k, None)
    e.update(env)
    return subprocess.Popen([run.exe, name, "-notitle", "-nojoy"], cwd=run.bin, env=e, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


def check_events_run(name, cfg, run, proc, out, err, problems):
    tag = name + " events run"
    if proc.returncode != 0:
        problems.append("%s: exit code %d" % (tag, proc.returncode))
    ram = run.read("datas", name + ".ram")
    rows = (open(run.trace).read().splitlines()[1:] if os.path.exists(run.trace) else [])
    frames = len(rows) - 1  # one row per input poll: the start-up's and one per frame
    if not ram or len(ram) != 0x10000:
        problems.append("%s: no 64 KB SRAM file" % tag)
        return
    word = lambda at: int.from_bytes(ram[at:at + 4], "big")
    print("%s: %d frames" % (tag, frames))
    if frames < 30:
        problems.append("%s: only %d frames emulated" % (tag, frames))
    for n in range(len(cfg["cpus"])):
        rounds, irqs = word(4 * n), word(0x10 + 4 * n)
        print("%s: CPU %d rounds %d, level-4 interrupts %d" % (tag, n, rounds, irqs))
        if rounds < frames:
            problems.append("%s: CPU %d ran only %d rounds" % (tag, n, rounds))
        # The interrupt of the last frame is taken but its handler runs in the next slice.
        if irqs != frames - 1:
            problems.append("%s: CPU %d took %d level-4 interrupts in %d frames" % (tag, n, irqs, frames))
    dips, player = (ram[0x20], ram[0x21]), ram[0x22]
    print("%s: DIP switches %02x %02x, player 1 %02x" % (tag, dips[0], dips[1], player))
    if dips != (DIP1 ^ 0xFF, DIP2 ^ 0xFF):
        problems.append("%s: DIP switches read %02x %02x, expected %02x %02x" %
                        (tag, dips[0], dips[1], DIP1 ^ 0xFF, DIP2 ^ 0xFF))
    if player != 0xFE:
        problems.append("%s: player-1 byte %02x, expected 0xfe (its first control pressed)" % (tag, player))
    z80 = run.read("HZ80.BIN")
    if not z80 or len(z80) != 0x10000:
        problems.append("%s: no sound CPU image" % tag)
    else:
        mark = cfg["mark"]
        print("%s: sound CPU start mark %02x, command %02x" % (tag, z80[mark], z80[mark + 1]))
        if z80[mark] != 0x5A or z80[mark + 1] != COMMAND:
            problems.append("%s: the sound CPU kept %02x %02x, expected 5a %02x" %
                            (tag, z80[mark], z80[mark + 1], COMMAND))
        if cfg["tone"] and z80[mark + 2] != 0xA5:
            problems.append("%s: the sound CPU did not start its tone" % tag)
    check_sample(tag, run, problems)
    if "nvram" in cfg:
        nv_name, size = cfg["nvram"]
        saved = run.read("saves", nv_name)
        if saved != nvram_pattern(size):
            problems.append("%s: %s at exit is not the file loaded at set-up (%s)" %
                            (tag, nv_name, "missing" if saved is None else "%d bytes" % len(saved)))


def capture(run):
    """The left channel of the run's output capture (empty when there is none)."""
    path = run.path("native-test.pcm")
    return sound.samples(path, 2) if os.path.exists(path) else ()


def check_sample(tag, run, problems):
    """The sample code's WAV in the capture: its pitch, loud, while it plays (from the
    first frames, after the output's few blocks of delay) and nothing of it once it has
    ended (which also shows that no other sound of the run lies at that pitch)."""
    s = capture(run)
    if len(s) < RATE * (SAMPLE_SECONDS + 0.3):
        problems.append("%s: no capture, or too short to hold the sample" % tag)
        return
    playing = sound.amplitude(s, 0.1, SAMPLE_SECONDS, SAMPLE_HZ)
    ended = sound.amplitude(s, SAMPLE_SECONDS + 0.1, SAMPLE_SECONDS + 0.3, SAMPLE_HZ)
    print("%s: sample %02x at %.1f Hz, amplitude %.0f while it plays, %.0f after its end" %
          (tag, SAMPLE, SAMPLE_HZ, playing, ended))
    if playing < 1000 or ended * 20 > playing:
        problems.append("%s: sample %02x not heard: %.1f Hz amplitude %.0f while it plays (at least "
                        "1000), %.0f after its end (at most a twentieth of that)" %
                        (tag, SAMPLE, SAMPLE_HZ, playing, ended))


def check_paced_run(name, run, proc, out, problems):
    tag = name + " paced run"
    if proc.returncode != 0:
        problems.append("%s: exit code %d" % (tag, proc.returncode))
    s = capture(run)
    if not s:
        problems.append("%s: no capture" % tag)
        return
    want = sound.note(0x4A, 4000000)
    got = sound.frequency(s, 0.6, min(SECONDS - 0.5, len(s) / RATE))
    print("%s: tone %.2f Hz, expected %.2f Hz" % (tag, got, want))
    if abs(got - want) > want * 0.01:
        problems.append("%s: tone at %.2f Hz, expected %.2f Hz" % (tag, got, want))


def main():
    name, exe, program_dir, work = sys.argv[1], *(os.path.abspath(a) for a in sys.argv[2:5])
    cfg = BOARDS[name]
    events = e2e68k.Run(exe, os.path.join(work, "events"))
    prepare(events, name, cfg, program_dir)
    if "nvram" in cfg:
        nv_name, size = cfg["nvram"]
        with open(events.path("saves", nv_name), "wb") as f:
            f.write(nvram_pattern(size))
    with open(events.path("events.txt"), "w") as f:
        f.write("300 K %d 1\n700 K %d 0\n" % (KEY, KEY))
    events.trace = os.path.join(events.work, "trace.csv")
    procs = [(events, start(events, name, {"VLD_UI_EVENTS": events.path("events.txt"),
                                           "VLD_ANALOG_TRACE": events.trace}))]
    if cfg["tone"]:
        paced = e2e68k.Run(exe, os.path.join(work, "paced"))
        prepare(paced, name, cfg, program_dir)
        procs.append((paced, start(paced, name, {})))
    problems = []
    for run, proc in procs:
        out, err = proc.communicate(timeout=150)
        before = len(problems)
        if run is events:
            check_events_run(name, cfg, run, proc, out, err, problems)
        else:
            check_paced_run(name, run, proc, out, problems)
        if len(problems) > before:
            print("--- stdout\n" + out + "--- stderr\n" + err)
    return e2e68k.report(problems)


if __name__ == "__main__":
    sys.exit(main())
