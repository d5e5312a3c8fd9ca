#!/usr/bin/env python3
"""The exit report and state dumps of every dedicated board type, end to end.

For each board type 1-32 (variant 0) the packet tool writes a synthetic packet whose
programs are all zero bytes; veldrane runs it headless for 60 frames (scripted quit)
with the state dumps of VLD_UI_EVENTS on. Checks, per type: exit code 0; the error
output equals the golden text (tests/dedicated/golden/exit_reports.txt, one section
a type) once the host's audio-queue line is dropped and the wall-clock dependent
underrun and queued counts (and the circuit boards' audio hashes) are masked; and every dump file of the type is there with
its documented size and no other dump file is written.

Usage: e2e_all_types.py PROGRAM PACKET_TOOL WORKDIR GOLDEN [--update]
--update rewrites the golden file from this run (after a deliberate change of a
report line; review the difference before committing it). Exits 0 when every check
holds, 1 otherwise (the differences are printed).
"""
import concurrent.futures
import difflib
import os
import re
import shutil
import subprocess
import sys

DSTATE = 3 * 65536 + 32 + 8 + 0x12000 * 2
STATE50 = {30: 128 + 0x23000 + 64, 31: 128 + 1024 * 768 * 2, 32: 128 + 4096 + 4096 + 2048 + 512}
DSTATE_EXTRA = {
    25: 65536 + 48 + 24,
    26: 40 + 24,
    27: 65536 + 4096 + 288 + 192 + 64 + 76,
    28: 1024 * 832 * 2 + 4096 + 64,
}
DUMP_NAMES = ("DSTATE.BIN", "TSTATE.BIN", "T3STATE.BIN", "STATE50.BIN", "CPU49.BIN")
FRAMES = 60


def dumps(board_type):
    """The dump files of a type with their documented sizes."""
    d = {"DSTATE.BIN": DSTATE + DSTATE_EXTRA.get(board_type, 0)}
    if board_type == 12:
        d["TSTATE.BIN"] = 16 + 16 + 0x6000 * 2
    if board_type in (15, 16):
        d["T3STATE.BIN"] = 0x1C000 * 2 + 0xE000 + 8
    if board_type == 29:
        d["CPU49.BIN"] = 32
    if board_type in STATE50:
        d["STATE50.BIN"] = STATE50[board_type]
    return d


def normalise(stderr):
    """The report text without the host's audio-queue line and the wall-clock counts.
    On the boards that run an analog circuit the audio hashes and clip counts are
    masked too: they follow the circuit simulator's numerics, which its own tests
    pin down."""
    lines = [l for l in stderr.splitlines() if not l.startswith("Audio queue:")]
    text = "\n".join(lines)
    if re.search(r"^GVNET48 ", text, re.M):
        text = re.sub(r"^((?:AUDIO50|GV_AUDIO48|VIC_NET48) hash=)[0-9a-f]{8}", r"\1*", text, flags=re.M)
        text = re.sub(r"^(GV_AUDIO48 .*clipped=)\d+", r"\1*", text, flags=re.M)
    return re.sub(r"\b(underruns|queued)=\d+", r"\1=*", text)


def run(program, tool, work, board_type):
    """Runs one type; returns (type, normalised report, problems)."""
    root = os.path.join(work, "t%02d" % board_type)
    shutil.rmtree(root, ignore_errors=True)
    for d in ("bin", "bin/datas", "GCS", "ROMS"):
        os.makedirs(os.path.join(root, d))
    exe = os.path.join(root, "bin", os.path.basename(program))
    shutil.copy(program, exe)
    subprocess.run([tool, str(board_type), "0", os.path.join(root, "ROMS", "T.BIN"),
                    os.path.join(root, "GCS", "dtest.gcs")], check=True)
    events = os.path.join(root, "events.txt")
    with open(events, "w") as f:
        f.write("%d Q\n" % FRAMES)
    env = dict(os.environ, VLD_HEADLESS="1", VLD_SKIP_INFO="1", VLD_UI_EVENTS=events, VLD_FRAME_EVENTS="1")
    for k in [k for k in env if k.startswith("VLD_") and k not in ("VLD_HEADLESS", "VLD_SKIP_INFO", "VLD_UI_EVENTS",
                                                                     "VLD_FRAME_EVENTS")]:
        env.pop(k)
    bindir = os.path.join(root, "bin")
    p = subprocess.run([exe, "dtest", "-notitle"], cwd=bindir, env=env, capture_output=True, text=True, timeout=120)
    problems = []
    if p.returncode != 0:
        problems.append("exit code %d" % p.returncode)
    want = dumps(board_type)
    for name in DUMP_NAMES:
        path = os.path.join(bindir, name)
        size = os.path.getsize(path) if os.path.exists(path) else None
        if size != want.get(name):
            problems.append("%s: %s bytes, want %s" % (name, size, want.get(name, "no file")))
    return board_type, normalise(p.stderr), problems


def parse_golden(text):
    sections, current = {}, None
    for line in text.splitlines():
        m = re.match(r"^== type (\d+)$", line)
        if m:
            current = int(m.group(1))
            sections[current] = []
        elif current is not None:
            sections[current].append(line)
    return {k: "\n".join(v) for k, v in sections.items()}


def main():
    program, tool, work, golden = (os.path.abspath(a) for a in sys.argv[1:5])
    update = "--update" in sys.argv[5:]
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        results = sorted(pool.map(lambda t: run(program, tool, work, t), range(1, 33)))
    problems = []
    for board_type, _, found in results:
        problems += ["type %d: %s" % (board_type, f) for f in found]
    text = "".join("== type %d\n%s\n" % (t, report) for t, report, _ in results)
    if update:
        with open(golden, "w") as f:
            f.write(text)
        print("wrote %s" % golden)
    else:
        want = parse_golden(open(golden).read()) if os.path.exists(golden) else {}
        for board_type, report, _ in results:
            if want.get(board_type) != report:
                diff = difflib.unified_diff((want.get(board_type) or "").splitlines(), report.splitlines(),
                                            "golden type %d" % board_type, "this run", lineterm="")
                problems.append("type %d: the exit report differs (run with --update after a deliberate change):\n%s" %
                                (board_type, "\n".join(diff)))
    if problems:
        print("\n".join(problems))
        return 1
    print("32 board types: exit reports and dumps as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
