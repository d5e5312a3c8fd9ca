#!/usr/bin/env python3
"""Builds the bundled demo game from its sources in demo/.

  demo_gen.py data DEMO_DIR OUT.asm
      Turns demo/graphics.txt (palettes, landscape tiles and map, sprites, the text
      font) and demo/tune.txt (the three-voice tune) into Z80 assembly tables that
      demo/demo.asm includes.
  demo_gen.py pack PROGRAM.bin OUT_DIR
      Puts the assembled program into a System E game-data packet and writes the
      folders the program reads: OUT_DIR/ROMS/DEMO.BIN (the packet), DEMOE.BIN and
      DEMOO.BIN (the script's 68000 code image, which an 8-bit board never runs) and
      OUT_DIR/GCS/demo.gcs (the game script).

Exits 1 with a message naming the source line on a malformed table.
"""
import os
import sys

PACKET_SIZE = 655424
PROGRAM_AT = 64           # program ROM, 32 KB at 0x0000
OPCODES_AT = 327744       # the opcode image (plain: the same bytes)
PROGRAM_MAX = 0x8000
FONT_FIRST, FONT_LAST = 32, 90  # text tiles are their character codes
BIG_FIRST = 96                  # then the title's big letters
CHIP_CLOCK = 3579545
NOTE_STEPS = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}

SCRIPT = """!REM VELDRANE_demo_game
.romsize 1
.romload DEMOE.BIN DEMOO.BIN
.defram 0xc4 64
.define io 0xc4
.define iopl1 0x1003
.define iopl2 0x1007
.define iogen 0x1001
.labeljoy FIRE _ _ _ _ _ _ _
.boarde 2
.edata DEMO.BIN
.ym2151
.sound 3
.system 16
.game VELDRANE_Demo
.shortname vlddemo
.end
"""


class SourceError(Exception):
    pass


def planar_rows(pixels):
    """8-pixel rows of colour numbers into the display processor's 4 plane bytes a row."""
    out = []
    for row in pixels:
        for plane in range(4):
            out.append(sum(((row[x] >> plane) & 1) << (7 - x) for x in range(8)))
    return out


def parse_pixels(lines, width, where):
    rows = []
    for n, text in lines:
        if len(text) != width:
            raise SourceError("%s line %d: %d pixels, expected %d" % (where, n, len(text), width))
        try:
            rows.append([0 if c == "." else int(c, 16) for c in text])
        except ValueError:
            raise SourceError("%s line %d: not a colour digit" % (where, n))
    return rows


def read_graphics(path):
    lines = [(n + 1, l.rstrip()) for n, l in enumerate(open(path))]
    g = {"palette": {}, "tiles": [], "sprites": [], "glyphs": {}, "map": [], "title": ""}
    i = 0
    while i < len(lines):
        n, text = lines[i]
        i += 1
        words = text.split()
        if not words or words[0].startswith("#"):
            continue
        block = []
        if words[0] in ("tile", "sprite", "map"):
            while i < len(lines) and lines[i][1].strip():
                block.append((lines[i][0], lines[i][1].strip()))
                i += 1
        where = "%s line %d" % (os.path.basename(path), n)
        if words[0] == "palette" and len(words) == 18:
            g["palette"][words[1]] = [int(w, 16) & 0x3F for w in words[2:]]
        elif words[0] == "tile" and len(words) == 2 and len(block) == 8:
            g["tiles"].append((words[1], planar_rows(parse_pixels(block, 8, where))))
        elif words[0] == "sprite" and len(words) == 3 and words[2] in ("8", "16") and len(block) == 16:
            rows = parse_pixels(block, int(words[2]), where)
            columns = [[r[c:c + 8] for r in rows] for c in range(0, len(rows[0]), 8)]
            g["sprites"].append((words[1], [planar_rows(col) for col in columns]))
        elif words[0] == "glyph" and len(words) == 9 and all(len(w) == 5 for w in words[2:]):
            g["glyphs"][words[1]] = words[2:]
        elif words[0] == "title" and len(words) == 2 and 1 <= len(words[1]) <= 16:
            g["title"] = words[1]
        elif words[0] == "map" and len(block) == 24 and all(len(t) == 32 for _, t in block):
            g["map"] = [t for _, t in block]
        else:
            raise SourceError("%s: malformed %r block" % (where, words[0]))
    for name in ("a", "b", "s"):
        if name not in g["palette"]:
            raise SourceError("graphics: no palette %s" % name)
    missing = [c for c in g["title"] if c != " " and c not in g["glyphs"]]
    if not g["title"] or missing:
        raise SourceError("graphics: no title line, or title letters without a glyph: %s" % "".join(missing))
    return g


def glyph_cell(rows, scale):
    """A 5x7 glyph drawn SCALE times over in colour 1 with a colour-2 shadow one pixel
    down and right, in a cell of 8 x SCALE pixels a side."""
    size = 8 * scale
    cell = [[0] * size for _ in range(size)]
    on = {(scale * y + dy + scale // 2, scale * (x + 1) + dx - scale // 2)
          for y, r in enumerate(rows) for x, c in enumerate(r) if c == "#"
          for dy in range(scale) for dx in range(scale)}
    for y, x in on:
        if (y + 1, x + 1) not in on:
            cell[y + 1][x + 1] = 2
    for y, x in on:
        cell[y][x] = 1
    return cell


def split_tiles(cell):
    """A square cell into 8x8 tiles in rows, each as plane bytes."""
    n = len(cell) // 8
    return [planar_rows([r[8 * tx:8 * tx + 8] for r in cell[8 * ty:8 * ty + 8]]) for ty in range(n) for tx in range(n)]


def note_period(name, where):
    letter, rest = name[0].upper(), name[1:]
    if letter not in NOTE_STEPS or not rest:
        raise SourceError("%s: bad note %r" % (where, name))
    step = NOTE_STEPS[letter]
    if rest[0] in "#b":
        step += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    if not rest.isdigit():
        raise SourceError("%s: bad note %r" % (where, name))
    freq = 440.0 * 2 ** ((step + 12 * (int(rest) - 4)) / 12.0)
    period = round(CHIP_CLOCK / (32 * freq))
    if not 2 <= period <= 1023:
        raise SourceError("%s: note %s out of the tone chip's range" % (where, name))
    return period


def read_tune(path):
    voices, order, tempo = {}, [], 8
    for n, text in enumerate(open(path), 1):
        # "#" also marks sharps: only a line that starts with it is a remark.
        words = text.split() if text.strip() and not text.lstrip().startswith("#") else []
        if not words:
            continue
        where = "%s line %d" % (os.path.basename(path), n)
        if words[0] == "tempo" and len(words) == 2 and words[1].isdigit() and 1 <= int(words[1]) <= 255:
            tempo = int(words[1])
        elif words[0] == "voice" and len(words) >= 3:
            steps = voices.setdefault(words[1], [])
            if words[1] not in order:
                order.append(words[1])
            for w in words[2:]:
                if w == "|":
                    continue
                steps.append(0 if w == "-" else 1 if w == "." else note_period(w, where))
        else:
            raise SourceError("%s: not a tempo or voice line" % where)
    if len(order) != 3 or len({len(voices[v]) for v in order}) != 1:
        raise SourceError("tune: three voices of equal length expected")
    return tempo, [voices[v] for v in order]


def db_lines(values, per_line=16):
    return ["    db " + ",".join("0x%02x" % v for v in values[k:k + per_line]) for k in range(0, len(values), per_line)]


def write_data(demo_dir, out_path):
    g = read_graphics(os.path.join(demo_dir, "graphics.txt"))
    tempo, voices = read_tune(os.path.join(demo_dir, "tune.txt"))
    tile_of = {}
    tiles = []
    for ch, data in g["tiles"]:
        tile_of[ch] = len(tile_of)
        tiles += data
    out = ["; Generated by tools/demo_gen.py from demo/graphics.txt and demo/tune.txt.", ""]
    for name in ("a", "b", "s"):
        out.append("pal_%s:" % name)
        out += db_lines(g["palette"][name])
    out += ["TILES_A_BYTES: equ %d" % len(tiles), "tiles_a:"] + db_lines(tiles)
    landscape = []
    for r, row in enumerate(g["map"]):
        for c in row:
            if c not in tile_of:
                raise SourceError("graphics: map row %d uses %r, which no tile names" % (r, c))
            landscape.append(tile_of[c])
    out += ["map_a:"] + db_lines(landscape, 32)
    font = []
    for code in range(FONT_FIRST, FONT_LAST + 1):
        rows = g["glyphs"].get(chr(code))
        font += split_tiles(glyph_cell(rows, 1))[0] if rows else [0] * 32
    out += ["FONT_FIRST: equ %d" % FONT_FIRST, "FONT_BYTES: equ %d" % len(font), "font:"] + db_lines(font)
    # The title in letters of 2x2 tiles, numbered from BIG_FIRST: its two name-table rows.
    big, top, bottom = [], [], []
    for ch in g["title"]:
        first = BIG_FIRST + len(big) // 32
        quarters = split_tiles(glyph_cell(g["glyphs"][ch], 2)) if ch != " " else [[0] * 32] * 4
        for q in quarters:
            big += q
        top += [first, first + 1]
        bottom += [first + 2, first + 3]
    out += ["BIG_FIRST: equ %d" % BIG_FIRST, "BIG_BYTES: equ %d" % len(big), "TITLE_COLUMNS: equ %d" % len(top),
            "big_tiles:"] + db_lines(big) + ["title_rows:"] + db_lines(top + bottom, 32)
    sprite_bytes, next_tile = [], 0
    for name, columns in g["sprites"]:
        out.append("SPR_%s: equ %d" % (name.upper(), next_tile))
        for col in columns:
            sprite_bytes += col
            next_tile += 2  # an 8x16 sprite is two tiles
    out += ["SPRITE_BYTES: equ %d" % len(sprite_bytes), "sprites:"] + db_lines(sprite_bytes)
    out += ["TUNE_TEMPO: equ %d" % tempo, "; melody, harmony, bass: 0 holds, 1 rests, else the tone period", "tune:"]
    for step in zip(*voices):
        out.append("    dw " + ",".join(str(v) for v in step))
    out += ["    dw 0xffff", ""]
    with open(out_path, "w") as f:
        f.write("\n".join(out))


def write_pack(program_path, out_dir):
    program = open(program_path, "rb").read()
    if len(program) > PROGRAM_MAX:
        raise SourceError("program of %d bytes, over 32 KB" % len(program))
    packet = bytearray(b"\xff" * PACKET_SIZE)
    packet[0:9] = b"SGE1" + bytes([2, 0, 0xFF, 0xFF, 0])
    packet[PROGRAM_AT:PROGRAM_AT + len(program)] = program
    packet[OPCODES_AT:OPCODES_AT + len(program)] = program
    for d in ("ROMS", "GCS"):
        os.makedirs(os.path.join(out_dir, d), exist_ok=True)
    open(os.path.join(out_dir, "ROMS", "DEMO.BIN"), "wb").write(packet)
    for lane in ("DEMOE.BIN", "DEMOO.BIN"):
        open(os.path.join(out_dir, "ROMS", lane), "wb").write(b"\xff" * 0x8000)
    open(os.path.join(out_dir, "GCS", "demo.gcs"), "w").write(SCRIPT)


def main():
    try:
        if len(sys.argv) == 4 and sys.argv[1] == "data":
            write_data(sys.argv[2], sys.argv[3])
        elif len(sys.argv) == 4 and sys.argv[1] == "pack":
            write_pack(sys.argv[2], sys.argv[3])
        else:
            sys.stderr.write(__doc__)
            return 2
    except (SourceError, OSError) as e:
        sys.stderr.write("demo_gen: %s\n" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
