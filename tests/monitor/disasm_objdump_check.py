#!/usr/bin/env python3
"""Compares the monitor's 68000 disassembler with binutils' on one assembled file that
holds every instruction form (tests/monitor/programs/every_form.s).

Both listings are turned into one canonical form (mnemonic with its size, and each
operand as a kind with its registers and values), then compared instruction by
instruction from the first instruction at 0x400. They must agree wherever the two
notations agree; where they differ by notation, the difference must be one of the
documented ones below, each counted.

Notation differences between the monitor and binutils (MIT syntax):
  pc_relative    the monitor shows the displacement, binutils the target address
                 (compared as the target: extension word address + displacement)
  abs_short      an absolute short address: the monitor shows the word as it stands,
                 binutils the sign-extended address (compared as 16-bit values)
  ccr_size       MOVE to or from CCR: the monitor says "move.b", binutils "movew"
  nbcd_size      NBCD: the monitor says "nbcd.b", binutils "nbcd"
  dbf            DBF: the monitor says "dbra", binutils "dbf"
  movem_order    register lists: binutils folds ranges and orders them; the monitor
                 lists each register in mask order (compared as sets)
  immediate_text binutils prints immediates in decimal and MOVEQ signed; the monitor
                 in hexadecimal, MOVEQ as its low byte (compared modulo the size)
The mnemonic aliases (ADDQ/SUBQ as add/sub, ADDA/SUBA/CMPA as add/sub/cmp, CMPM as
cmp, MOVEA as move, the immediate forms as their plain names, word size unsuffixed)
are the monitor's notation and are folded before comparing.

Usage: disasm_objdump_check.py M68K_DISASM OBJDUMP FILE.bin
Exits 0 when every instruction agrees or differs only by a documented notation.
"""
import re
import subprocess
import sys

START = 0x400

REG = {"fp": "a6", "sp": "a7"}
SIZED = ["move", "or", "and", "sub", "add", "cmp", "eor", "negx", "clr", "neg", "not", "tst",
         "subx", "addx", "movem", "movep", "asr", "asl", "lsr", "lsl", "roxr", "roxl", "ror",
         "rol", "ext", "chk", "divu", "divs", "mulu", "muls", "link", "nbcd"]
ALIAS = {"ori": "or", "andi": "and", "subi": "sub", "addi": "add", "eori": "eor", "cmpi": "cmp",
         "addq": "add", "subq": "sub", "adda": "add", "suba": "sub", "cmpa": "cmp", "cmpm": "cmp",
         "movea": "move"}
CONDITIONS = "ra sr hi ls cc cs ne eq vc vs pl mi ge lt gt le t f".split()


def objdump_mnemonic(m):
    """('move', 'l') from 'movel'; aliases folded; branch sizes dropped."""
    for base in sorted(list(ALIAS) + SIZED, key=len, reverse=True):
        if m.startswith(base) and m[len(base):] in ("b", "w", "l", ""):
            size = m[len(base):] or "w"
            return ALIAS.get(base, base), size
    if m[0] == "b" and m[1:-1] in CONDITIONS and m[-1] in "sw":
        return m[:-1], None
    return m, None


def our_mnemonic(m):
    if "." in m:
        base, size = m.split(".")
        return base, size
    return m, ("w" if m in SIZED else None)


def split_operands(text):
    out, depth, cur = [], 0, ""
    for c in text:
        if c == "," and depth == 0:
            out.append(cur)
            cur = ""
            continue
        depth += c == "("
        depth -= c == ")"
        cur += c
    if cur or out:
        out.append(cur)
    return out


def reg(name):
    name = REG.get(name, name)
    return name


ORDER = ["d%d" % i for i in range(8)] + ["a%d" % i for i in range(8)]


def reglist(text):
    regs = set()
    for part in text.split("/"):
        if "-" in part:
            a, b = part.split("-")
            regs.update(ORDER[ORDER.index(a):ORDER.index(b) + 1])
        elif part:
            regs.add(part)
    return ("list", frozenset(regs))


def signed(v, bits):
    v &= (1 << bits) - 1
    return v - (1 << bits) if v >> (bits - 1) else v


def objdump_operand(t, mnemonic):
    t = t.replace("%", "")
    t = re.sub(r"\b(fp|sp)\b", lambda m: REG[m.group(1)], t)
    if mnemonic.startswith("movem") and re.fullmatch(r"[ad]\d([-/][ad]\d)*", t):
        return reglist(t)
    m = re.fullmatch(r"([ad]\d|ccr|sr|usp)", t)
    if m:
        return ("reg", t)
    m = re.fullmatch(r"(a\d)@", t)
    if m:
        return ("ind", m.group(1))
    m = re.fullmatch(r"(a\d)@\+", t)
    if m:
        return ("postinc", m.group(1))
    m = re.fullmatch(r"(a\d)@-", t)
    if m:
        return ("predec", m.group(1))
    m = re.fullmatch(r"(a\d)@\((-?\d+)\)", t)
    if m:
        return ("disp", m.group(1), int(m.group(2)))
    m = re.fullmatch(r"(a\d)@\(([0-9a-f]+),([ad]\d):([wl])\)", t)
    if m:
        return ("index", m.group(1), signed(int(m.group(2), 16), 8), m.group(3), m.group(4))
    m = re.fullmatch(r"pc@\((0x[0-9a-f]+)\)", t)
    if m:
        return ("pc", int(m.group(1), 16), None)
    m = re.fullmatch(r"pc@\((0x[0-9a-f]+),([ad]\d):[wl]\)", t)
    if m:
        return ("pc", int(m.group(1), 16), m.group(2))
    m = re.fullmatch(r"#(-?\d+)", t)
    if m:
        return ("imm", int(m.group(1)))
    m = re.fullmatch(r"#(0x[0-9a-f]+)", t)
    if m:
        return ("imm", int(m.group(1), 16))
    m = re.fullmatch(r"(0x[0-9a-f]+)", t)
    if m:
        return ("abs", int(m.group(1), 16), None)
    return ("?", t)


def our_operand(t, mnemonic, ext_address):
    if mnemonic.startswith("movem") and re.fullmatch(r"([ad]\d(/[ad]\d)*)?", t):
        return reglist(t)
    m = re.fullmatch(r"([ad]\d|ccr|sr|usp)", t)
    if m:
        return ("reg", t)
    m = re.fullmatch(r"\((a\d)\)", t)
    if m:
        return ("ind", m.group(1))
    m = re.fullmatch(r"\((a\d)\)\+", t)
    if m:
        return ("postinc", m.group(1))
    m = re.fullmatch(r"-\((a\d)\)", t)
    if m:
        return ("predec", m.group(1))
    m = re.fullmatch(r"([+-])\$([0-9A-F]{4})\((a\d)\)", t)
    if m:
        v = int(m.group(2), 16)
        return ("disp", m.group(3), -v if m.group(1) == "-" else v)
    m = re.fullmatch(r"([+-])\$([0-9A-F]{2})\((a\d),([ad]\d)\.([wl])\)", t)
    if m:
        v = int(m.group(2), 16)
        return ("index", m.group(3), -v if m.group(1) == "-" else v, m.group(4), m.group(5))
    m = re.fullmatch(r"([+-])\$([0-9A-F]{4})\(pc\)", t)
    if m:
        v = int(m.group(2), 16)
        return ("pc", ext_address + (-v if m.group(1) == "-" else v), None, "pc_relative")
    m = re.fullmatch(r"([+-])\$([0-9A-F]{2})\(pc,([ad]\d)\)", t)
    if m:
        v = int(m.group(2), 16)
        return ("pc", ext_address + (-v if m.group(1) == "-" else v), m.group(3), "pc_relative")
    m = re.fullmatch(r"#\$([0-9A-F]+)", t)
    if m:
        return ("imm", int(m.group(1), 16), len(m.group(1)))
    m = re.fullmatch(r"([+-]?)#\$([0-9A-F]+)", t)
    if m:
        v = int(m.group(2), 16)
        return ("imm", -v if m.group(1) == "-" else v, len(m.group(2)))
    m = re.fullmatch(r"#(\d+)", t)
    if m:
        return ("imm", int(m.group(1)), None)
    m = re.fullmatch(r"\(\$([0-9A-F]+)\)", t)
    if m:
        return ("abs", int(m.group(1), 16), len(m.group(1)))
    return ("?", t)


def operands_agree(ours, theirs, notes):
    """True when one operand agrees, adding the notation notes it needed."""
    if ours[0] != theirs[0]:
        return False
    kind = ours[0]
    if kind == "list":
        if ours[1] == theirs[1]:
            notes.add("movem_order")
            return True
        return False
    if kind == "imm":
        digits = ours[2] if len(ours) > 2 else None
        mask = {2: 0xFF, 4: 0xFFFF, 8: 0xFFFFFFFF}.get(digits, 0xFFFFFFFF)
        if (ours[1] - theirs[1]) & mask == 0:
            if ours[1] != theirs[1]:
                notes.add("immediate_text")
            return True
        return False
    if kind == "pc":
        if ours[1] == theirs[1] and ours[2] == theirs[2]:
            notes.add("pc_relative")
            return True
        return False
    if kind == "abs":
        if ours[1] == theirs[1]:
            return True
        if ours[2] == 4 and (ours[1] - theirs[1]) & 0xFFFF == 0:
            notes.add("abs_short")
            return True
        return False
    return ours == theirs


def main():
    tool, objdump, binary = sys.argv[1:4]
    ours = {}
    for line in subprocess.run([tool, binary], capture_output=True, text=True, check=True).stdout.splitlines():
        m = re.match(r"([0-9A-F]{6}): ((?:[0-9A-F]{4} )+)\s*(.*)$", line)
        address = int(m.group(1), 16)
        if address < START:
            continue
        words = m.group(2).split()
        ours[address] = (words, m.group(3).strip())
    theirs = {}
    dump = subprocess.run([objdump, "-D", "-b", "binary", "-m", "m68k:68000", binary], capture_output=True,
                          text=True, check=True)
    for line in dump.stdout.splitlines():
        m = re.match(r"\s*([0-9a-f]+):\t([0-9a-f ]+)\t(\S+)\s*(.*)$", line)
        if m and int(m.group(1), 16) >= START:
            theirs[int(m.group(1), 16)] = (m.group(3), m.group(4))
    counts = {}
    problems = []
    agreed = 0
    for address in sorted(theirs):
        if address not in ours:
            problems.append("%06X: binutils has an instruction here, the monitor does not" % address)
            continue
        words, text = ours[address]
        their_m, their_ops = theirs[address]
        parts = text.split(None, 1)
        our_m, our_ops = parts[0], parts[1] if len(parts) > 1 else ""
        notes = set()
        a = our_mnemonic(our_m)
        b = objdump_mnemonic(their_m)
        if a != b:
            if a == ("move", "b") and b == ("move", "w") and "ccr" in their_ops:
                notes.add("ccr_size")
            elif a == ("nbcd", "b") and b == ("nbcd", "w"):
                notes.add("nbcd_size")
            elif a[0] == "dbra" and b[0] == "dbf":
                notes.add("dbf")
            else:
                problems.append("%06X: mnemonic %s vs %s (%s | %s %s)" % (address, a, b, text, their_m, their_ops))
                continue
        ours_list = split_operands(our_ops)
        theirs_list = split_operands(their_ops)
        ok = len(ours_list) == len(theirs_list)
        for i, (o, t) in enumerate(zip(ours_list, theirs_list)):
            co = our_operand(o, our_m, address + 2)
            ct = objdump_operand(t, their_m)
            if not operands_agree(co, ct, notes):
                ok = False
        if not ok:
            problems.append("%06X: %s | %s %s" % (address, text, their_m, their_ops))
            continue
        if notes:
            for n in notes:
                counts[n] = counts.get(n, 0) + 1
        else:
            agreed += 1
    print("%d instructions: %d agree as written, %d by a documented notation difference"
          % (len(theirs), agreed, len(theirs) - agreed - len(problems)))
    for n in sorted(counts):
        print("  %-15s %d" % (n, counts[n]))
    if problems:
        print("\n".join(problems))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
