// The script validator: every line is held against what the lines above it
// declared before anything runs. This file holds the gate, the code, ROM region
// and memory-map rules, and the identity, display, input, sound and define rules;
// the board rules and the closing checks are in gcs_validate_board.cpp.
#include <cstdio>
#include <cstring>

#include "core/config/settings.h"
#include "core/gcs/directive_util.h"
#include "core/gcs/gcs.h"
#include "core/gcs/gcs_validate_rules.h"

using namespace gcs_rules;

namespace {

// Judges tokenised script lines one by one: a rule function returns null to accept a line or a
// short error token to refuse it. gcs_validator_init must run before the first line of a script;
// gcs_validate_line then picks the rule by syntax row. Accepted lines leave their facts in the
// shared State, chiefly the mapped bytes per 64 KB bank, the ROM sizes and the boards, keys and
// chips seen, so later verdicts depend on line order. The RAM folder is kept in file statics
// outside State, so one script is validated at a time.
uint32_t v(const Line& ln, int k) { return ln.values[k]; }
size_t len(const Line& ln, int k) { return std::strlen(ln.params[k]); }

// The RAM folder saverom lines write into as the lines above them set it: the
// settings' folder until a rampath line (reset with the validation state), and
// whether a rampath line gave it.
char ram_folder_in_effect[80];
bool ram_folder_given = false;

// ---- code memory and ROM regions ----

const char* r_romsize(State& st, const Line& ln) {
    // The lines behind these flags checked the code size and CPU count as they stood, so no
    // romsize line may change them afterwards.
    if (st.road_kind) return "HANG_ORDER";
    if (st.pre_kind) return "PRE_CPU";
    if (st.wb3mcu_seen) return "WB3_CPU";
    if (st.fd1094_code) return "FD1094_CPU";
    if (st.fd1089_variant) return "FD1089_CPU";
    if (st.i8751_seen) return "I8751_CPU";
    uint32_t banks = v(ln, 0);
    if (!in(banks, 1, 256)) return "SIZE_RANGE";
    if (st.cpu_count == 16) return "CPU_LIMIT";
    // Banks are 64 KB, so romsize 4 gives 0x40000 bytes. code_size holds the latest CPU's size,
    // while cpu_code_size keeps one entry per CPU in line order.
    st.code_size = banks * 0x10000;
    st.cpu_code_size[st.cpu_count++] = st.code_size;
    // An extent is the number of mapped bytes from the start of a bank to the end of its region.
    // For 4 banks the entries are 0x40000, 0x30000, 0x20000 and 0x10000, so a single lookup tells
    // how far an access may run across bank borders.
    for (uint32_t b = 0; b < banks; b++) st.bank_extent[b] = st.code_size - b * 0x10000;
    // Names the region that the load lines fill: 1 code, 2 object, 3 tile, 4 Y. Each accepted size
    // line moves it, so load lines must come before the size line of the next region.
    st.load_region = 1;
    return nullptr;
}

const char* r_objsize(State& st, const Line& ln) {
    if (!in(v(ln, 0), 1, 16384)) return "SIZE_RANGE";
    // The range check keeps an accepted size above 0, so a non-zero size doubles as the mark that
    // the region was declared.
    if (st.object_rom_size) return "DUPLICATE_REGION";
    st.object_rom_size = v(ln, 0) * 1024;
    st.load_region = 2;
    return nullptr;
}

const char* r_scrsize(State& st, const Line& ln) {
    if (!in(v(ln, 0), 1, 1024)) return "SIZE_RANGE";
    if (st.tile_rom_size) return "DUPLICATE_REGION";
    st.tile_rom_size = v(ln, 0) * 8192;
    st.load_region = 3;
    return nullptr;
}

const char* r_ysize(State& st, const Line& ln) {
    uint32_t kb = v(ln, 0);
    // A repeated ysize line and an unlisted size share one token. r_yboard later compares the byte
    // count with its own table, where 12288 KB appears as 0xC00000.
    if (st.y_rom_size || (kb != 4096 && kb != 12288 && kb != 16384)) return "Y_SIZE";
    st.y_rom_size = kb * 1024;
    st.load_region = 4;
    return nullptr;
}

const char* r_code_load(State& st, const Line&) { return st.load_region == 1 ? nullptr : "LOAD_REGION"; }
const char* r_obj_load(State& st, const Line&) { return st.load_region == 2 ? nullptr : "LOAD_REGION"; }
const char* r_scr_load(State& st, const Line&) { return st.load_region == 3 ? nullptr : "LOAD_REGION"; }
const char* r_y_load(State& st, const Line&) { return st.load_region == 4 ? nullptr : "LOAD_REGION"; }

const char* r_objat(State& st, const Line& ln) {
    if (st.load_region != 2) return "LOAD_REGION";
    if (v(ln, 0) > st.object_rom_size) return "OBJECT_OFFSET";
    return nullptr;
}

const char* r_objloadslice(State& st, const Line& ln) {
    if (st.load_region != 2) return "LOAD_REGION";
    // Widened to 64 bits so that the sum cannot wrap. Offset 0xFFFFF0 with length 0x10 ends
    // exactly at the 16 MB limit and passes; length 0x11 is refused.
    uint64_t offset = v(ln, 0), length = v(ln, 1);
    if (length == 0 || offset >= 0x1000000 || offset + length > 0x1000000) return "SLICE_RANGE";
    return nullptr;
}

const char* r_patchcode(State& st, const Line& ln) {
    // The offset is held against the latest romsize line, so with several CPUs the position of the
    // patch line decides which code size applies.
    if (st.code_size == 0 || v(ln, 0) >= st.code_size) return "ROM_BOUNDS";
    return nullptr;
}

const char* r_tilehimask(State& st, const Line& ln) {
    // With 32 bytes per tile, scrsize 1 gives 8192 / 32 = 256 tiles and a highest accepted index
    // of 255.
    if (st.tile_rom_size == 0 || v(ln, 0) >= st.tile_rom_size / 32) return "TILE_BOUNDS";
    return nullptr;
}

// ---- memory map ----

// defram (bank, KB, [cpu]) and defmappedram (bank, KB, source, [cpu]).
const char* ram_rule(State& st, const Line& ln, bool mapped) {
    if (st.road_kind) return "HANG_ORDER";
    if (st.pre_kind) return "PRE_ORDER";
    uint32_t bank = v(ln, 0), kb = v(ln, 1);
    if (!in(kb, 1, 16384)) return "SIZE_RANGE";
    // Rounds up to whole 64 KB banks: 64 KB takes one bank and 65 KB takes two.
    uint32_t n = (kb + 63) / 64;
    if (bank + n > 256) return "BANK_RANGE";
    int cpu_param = mapped ? 3 : 2;
    // The CPU number is an optional last parameter. Leaving it out differs from writing 0, which
    // counts the banks against CPU 0.
    bool has_cpu = ln.param_count > cpu_param;
    uint32_t cpu = has_cpu ? v(ln, cpu_param) : 0;
    if (has_cpu) {
        // The CPU must have been declared by a romsize line above, which also keeps the index
        // inside dedicated_banks.
        if (cpu >= 16 || cpu >= st.cpu_count) return "CPU_INDEX";
        // A CPU may hold at most 15 dedicated banks over all its lines. The counter is raised
        // further down, after the source checks, so a refused line uses up nothing.
        if (st.dedicated_banks[cpu] + n > 15) return "DEDICATED_LIMIT";
    }
    if (mapped) {
        uint32_t src = v(ln, 2);
        if (!in(src, 1, 0xFFFFFF) || !range_mapped(st, src, uint64_t(kb) * 1024)) return kUnmapped;
        uint32_t src_bank = src >> 16;
        // Two bank ranges of length n overlap when each starts before the other ends. With source
        // bank 0x20, target bank 0x21 and n = 2, both 0x20 < 0x23 and 0x21 < 0x22 hold, so the
        // line is refused.
        if (src_bank < bank + n && bank < src_bank + n) return "MAP_OVERLAP";
    }
    if (has_cpu) st.dedicated_banks[cpu] += n;
    // The last bank may be partly mapped: 65 KB gives the extents 0x10400 and 0x400. Earlier
    // extents of these banks are replaced.
    for (uint32_t k = 0; k < n; k++) st.bank_extent[bank + k] = kb * 1024 - k * 0x10000;
    return nullptr;
}
const char* r_defram(State& st, const Line& ln) { return ram_rule(st, ln, false); }
const char* r_defmappedram(State& st, const Line& ln) { return ram_rule(st, ln, true); }

const char* r_mapram(State& st, const Line& ln) {
    if (st.pre_kind) return "PRE_ORDER";
    if (!bank_full(st, v(ln, 0)) || !bank_full(st, v(ln, 1))) return kUnmapped;
    // Copies the whole extent rather than one bank's worth, so a range checked from the first bank
    // may run as far as one from the second.
    st.bank_extent[v(ln, 0)] = st.bank_extent[v(ln, 1)];
    return nullptr;
}

// ---- addresses and ranges used at run time ----

const char* r_dup(State& st, const Line& ln) {
    if (st.dup_count == 100) return "DUP_LIMIT";
    if (!addr_mapped(st, v(ln, 0)) || !addr_mapped(st, v(ln, 1))) return kUnmapped;
    st.dup_count++;
    return nullptr;
}

const char* r_loaddata(State& st, const Line& ln) { return addr_mapped(st, v(ln, 0)) ? nullptr : kUnmapped; }

const char* r_saverom(State& st, const Line& ln) {
    if (!gcs_saverom_name_ok(ln.params[2])) return "PATH_NAME";
    // The verdict depends on the folder in effect, so a rampath line matters to the saverom lines
    // below it and not to those above.
    if (!gcs_saverom_target_ok(ram_folder_in_effect, ln.params[2], ram_folder_given)) return "PATH_NAME";
    uint32_t kb = v(ln, 1);
    if (!in(kb, 1, 16384)) return "SIZE_RANGE";
    uint32_t extent = st.bank_extent[v(ln, 0)];
    // The extent may span several banks, so 128 KB passes on a bank whose extent is 0x20000. The
    // limit on kb keeps the product within 32 bits.
    if (extent == 0 || kb * 1024 > extent) return kUnmapped;
    return nullptr;
}

// Serves savpath, pcxpath and rampath. All three pass the same folder checks, but rampath also
// changes the folder by which later saverom lines are judged.
const char* r_write_folder(State&, const Line& ln) {
    const char* text = ln.params[0];
    if (!gcs_safe_write_folder(text) || !gcs_write_folder_host_ok(text)) return "PATH_NAME";
    if (!std::strcmp(ln.keyword, "rampath") && std::strlen(text) < sizeof ram_folder_in_effect) {
        ram_folder_given = true;
        std::strcpy(ram_folder_in_effect, text);
        size_t n = std::strlen(text);
        // The separator needs one byte besides the terminator: a 78-character path gets it and
        // fills the 80 bytes, while a 79-character path is stored as written.
        if (text[n - 1] != '/' && text[n - 1] != '\\' && n + 1 < sizeof ram_folder_in_effect)
            std::strcat(ram_folder_in_effect, "\\");
    }
    return nullptr;
}

const char* r_samplespath(State&, const Line& ln) {
    return gcs_relative_path_ok(ln.params[0]) ? nullptr : "PATH_NAME";
}

const char* r_saveextra(State& st, const Line& ln) {
    if (v(ln, 1) < 1 || !range_mapped(st, v(ln, 0), v(ln, 1))) return kUnmapped;
    if (st.save_extra_count == 10) return "SAVE_LIMIT";
    st.save_extra_count++;
    return nullptr;
}

const char* r_commonarea(State& st, const Line& ln) {
    return v(ln, 1) >= 1 && range_mapped(st, v(ln, 0), v(ln, 1)) ? nullptr : kUnmapped;
}

const char* r_specialfunc(State& st, const Line& ln) {
    if (v(ln, 0) > 2) return "FUNCTION_INDEX";
    return addr_mapped(st, v(ln, 1)) ? nullptr : kUnmapped;
}

// ---- identity and display ----

const char* r_game(State& st, const Line& ln) {
    if (st.game_seen) return "DUPLICATE_GAME";
    if (len(ln, 0) > 39) return "NAME_LENGTH";
    st.game_seen = 1;
    return nullptr;
}

const char* r_shortname(State& st, const Line& ln) {
    if (len(ln, 0) > 8) return "NAME_LENGTH";
    // It names files (no folder part, no extension) and the game's sections of the
    // settings file, whose name a "]" would end.
    if (std::strpbrk(ln.params[0], "/\\:.]")) return "NAME";
    st.shortname_seen = 1;
    return nullptr;
}

const char* r_defaultgcs(State&, const Line& ln) {
    if (len(ln, 0) >= 60) return "NAME_LENGTH";
    return gcs_game_name_ok(ln.params[0]) ? nullptr : "PATH_NAME";
}
const char* r_system(State&, const Line& ln) { return v(ln, 0) >= 28 ? "SYSTEM_ID" : nullptr; }

const char* r_viewport(State&, const Line& ln) {
    // The 64-bit sums keep x + w from wrapping. The window must lie inside 320 by 224: x = 8 with
    // w = 312 reaches 320 and passes, w = 313 does not.
    uint64_t x = v(ln, 0), y = v(ln, 1), w = v(ln, 2), h = v(ln, 3);
    if (w == 0 || h == 0 || x > 320 || y > 224 || x + w > 320 || y + h > 224) return "VIEWPORT_RANGE";
    return nullptr;
}

const char* r_labels(State&, const Line& ln) {
    for (int i = 0; i < ln.param_count; i++)
        if (len(ln, i) > 19) return "LABEL_LENGTH";
    return nullptr;
}

// ---- DIP switches ----

const char* r_diplist(State& st, const Line& ln) {
    if (st.dip_count == 10) return "DIP_LIMIT";
    uint32_t mask = v(ln, 0);
    if (mask == 0) return "DIP_MASK";
    if (len(ln, 1) > 29) return "LABEL_LENGTH";
    // Eight value and label pairs follow the mask and the name, from parameters 2 and 3 up to 16
    // and 17. The values must lie inside the mask and all differ, so the mask needs at least three
    // bits: 0x07 leaves exactly the values 0 to 7.
    for (int i = 0; i < 8; i++) {
        uint32_t value = v(ln, 2 + 2 * i);
        if (value & ~mask) return "DIP_VALUE";
        if (len(ln, 3 + 2 * i) > 19) return "LABEL_LENGTH";
        for (int j = 0; j < i; j++)
            if (v(ln, 2 + 2 * j) == value) return "DIP_DUPLICATE";
    }
    st.dip_count++;
    return nullptr;
}

const char* r_dipswitch(State& st, const Line& ln) {
    // The counter is shared with diplist, so both kinds of line together may reach 10.
    if (st.dip_count == 10) return "DIP_LIMIT";
    if (v(ln, 1) > 7) return "VALUE_RANGE";
    if (len(ln, 2) > 29) return "LABEL_LENGTH";
    for (int i = 3; i < 11; i++)
        if (len(ln, i) > 19) return "LABEL_LENGTH";
    // The shifted value must be an index of 0 to 7 into the eight labels: 0x30 with shift 4 gives
    // 3. The check on the shift comes first because shifting a 32-bit value by 32 or more is
    // undefined in C++.
    if ((v(ln, 0) >> v(ln, 1)) > 7) return "DIP_INDEX";
    st.dip_count++;
    return nullptr;
}

// ---- inputs and outputs ----

const char* r_analogstick(State& st, const Line& ln) {
    // Each axis has five parameters. The first is an address, where 0 skips the map lookup, and
    // the second a 0 or 1 flag; the other three are taken as they are.
    for (int axis = 0; axis < 3; axis++) {
        uint32_t a = v(ln, axis * 5);
        if (a != 0 && !addr_mapped(st, a)) return kUnmapped;
        if (v(ln, axis * 5 + 1) > 1) return "VALUE_RANGE";
    }
    return nullptr;
}

const char* r_mouse(State& st, const Line& ln) {
    for (int i = 0; i < 3; i++)
        if (!in(v(ln, i), 1, 0xFFFFFF) || !addr_mapped(st, v(ln, i))) return kUnmapped;
    // Compared as signed numbers, so 0xFFFFFF80 counts as -128 and sorts below 0. Parameters 3 to
    // 5 and 6 to 8 must each rise, with equal values allowed.
    auto s = [&](int k) { return static_cast<int32_t>(v(ln, k)); };
    if (!(s(3) <= s(4) && s(4) <= s(5)) || !(s(6) <= s(7) && s(7) <= s(8))) return "RANGE_ORDER";
    return nullptr;
}

const char* r_leds(State& st, const Line& ln) {
    if (!in(v(ln, 0), 1, 0xFFFFFF) || !addr_mapped(st, v(ln, 0))) return kUnmapped;
    return v(ln, 4) > 1 ? "VALUE_RANGE" : nullptr;
}

// ---- sound ----

const char* r_sound(State&, const Line& ln) { return v(ln, 0) >= 4 ? "VALUE_RANGE" : nullptr; }
const char* r_frame(State&, const Line& ln) { return in(v(ln, 0), 1, 8) ? nullptr : "VALUE_RANGE"; }
const char* r_ym2151(State&, const Line& ln) {
    return ln.param_count == 1 && v(ln, 0) > 31 ? "VALUE_RANGE" : nullptr;
}
const char* r_code_range(State&, const Line& ln) { return v(ln, 1) < v(ln, 0) ? "RANGE_ORDER" : nullptr; }

const char* r_z80load(State& st, const Line&) {
    // Lets later z80patch lines through; r_s18sound sets the flag as well. r_board18 needs it set
    // above its own line, and closing_checks reads it for several boards.
    st.z80_present = 1;
    return nullptr;
}

const char* r_z80data(State&, const Line& ln) { return in(v(ln, 0), 1, 0x1000000) ? nullptr : "SIZE_RANGE"; }
const char* r_z80patch(State& st, const Line&) { return st.z80_present ? nullptr : "Z80_ORDER"; }

const char* r_z80com(State& st, const Line& ln) {
    // Bit 7 is left out of the test, so 0x84 is judged as method 4.
    uint32_t method = v(ln, 0) & 0x7F;
    if (method > 4) return "VALUE_RANGE";
    // Methods 0 and 3 stand alone, 1 and 2 take one more parameter, and 4 takes a Z80 address, a
    // 68000 address and a length.
    int need = (method == 1 || method == 2) ? 2 : method == 4 ? 4 : 1;
    if (ln.param_count != need) return "PARAM_COUNT";
    if (method == 4) {
        uint32_t length = v(ln, 3);
        if (!in(length, 1, 255)) return "VALUE_RANGE";
        uint32_t m68k = v(ln, 2);
        // The Z80 side has to end within its 64 KB address space and the 68000 side must be
        // mapped. A block of 0x80 bytes at 0xFF80 ends at 0x10000 and passes.
        if (v(ln, 1) + length > 0x10000 || !in(m68k, 1, 0xFFFFFF) || !range_mapped(st, m68k, length))
            return kUnmapped;
    }
    return nullptr;
}

const char* r_speech(State& st, const Line& ln) {
    const char* chip = ln.params[0];
    if (!std::strcmp(chip, "uPD7759") || !std::strcmp(chip, "upd7759")) {
        // The two speech flags exclude each other, so with several speech lines the last chip
        // named counts.
        st.speech_7759 = 1;
        st.speech_7751 = 0;
    } else if (!std::strcmp(chip, "uPD7751") || !std::strcmp(chip, "upd7751")) {
        st.speech_7751 = 1;
        st.speech_7759 = 0;
    } else {
        return "SPEECH_TYPE";
    }
    if (std::strcmp(ln.params[1], "8k") && std::strcmp(ln.params[1], "6k")) return "SPEECH_RATE";
    return nullptr;
}

// ---- road graphics ----

bool power_of_two(uint32_t x) { return x && !(x & (x - 1)); }

const char* r_grscrload(State& st, const Line& ln) {
    uint32_t width = v(ln, 1), pitch = v(ln, 2), half = v(ln, 3);
    // The pitch is a power of two, no smaller than the width. A non-zero half also demands pitch =
    // 2 * width, which makes the width a power of two as well: 256 with 512 works, while 320 would
    // need 640 and is refused.
    if (!in(width, 1, 512) || width % 8 || pitch < width || pitch > 4096 || !power_of_two(pitch) ||
        half > width || (half != 0 && pitch != 2 * width))
        return "ROAD_WIDTH";
    uint32_t table = v(ln, 6);
    if (!in(table, 1, 0xFFFFFF) || !range_mapped(st, table, 512)) return kUnmapped;
    // The three offsets count from the start of the table, so each must be below the mapped bytes
    // left from there and also fit in 16 bits.
    uint32_t avail = bytes_from(st, table);
    for (int k = 7; k <= 9; k++)
        if (v(ln, k) > 0xFFFF || v(ln, k) >= avail) return kUnmapped;
    // A "define pal" line must stand above this one; -1 means none has been accepted yet. The bank
    // forms the upper address bits, and the last two parameters are offsets within it.
    if (st.palette_bank < 0) return kUnmapped;
    uint32_t base = static_cast<uint32_t>(st.palette_bank) << 16;
    if (!word_mapped(st, base | v(ln, 10)) || !word_mapped(st, base | v(ln, 11))) return kUnmapped;
    return nullptr;
}

// ---- define ----

enum SymbolClass { kBank, kRegister, kAddress, kWord, kByte, kLarge, kResolution, kSwitch };

// The class selects the extra check in r_define, and the limit is the largest value accepted.
// Classes such as kWord and kByte have no extra check and are held to the limit alone.
struct Symbol {
    const char* name;
    SymbolClass cls;
    uint32_t limit;
};

// In the order the define handler numbers them.
constexpr Symbol kSymbols[] = {
    {"txt", kBank, 0xFF},          {"vid", kBank, 0xFF},          {"pal", kBank, 0xFF},
    {"spr", kBank, 0xFF},          {"io", kBank, 0xFF},           {"iopl1", kWord, 0xFFFF},
    {"iopl2", kWord, 0xFFFF},      {"iogen", kWord, 0xFFFF},      {"iods1", kWord, 0xFFFF},
    {"iods2", kWord, 0xFFFF},      {"reghsfg", kRegister, 0xFFFFFF}, {"regvsfg", kRegister, 0xFFFFFF},
    {"regbs", kRegister, 0xFFFFFF}, {"reghsbg", kRegister, 0xFFFFFF}, {"regvsbg", kRegister, 0xFFFFFF},
    {"regpsfg", kRegister, 0xFFFFFF}, {"regpsbg", kRegister, 0xFFFFFF}, {"regscract", kAddress, 0xFFFFFF},
    {"fakeio", kByte, 0xFF},       {"soundbank", kBank, 0xFF},    {"ext", kBank, 0xFF},
    {"reghsbg2", kRegister, 0xFFFFFF}, {"regvsbg2", kRegister, 0xFFFFFF}, {"regpsbg2", kRegister, 0xFFFFFF},
    {"reghsbg3", kRegister, 0xFFFFFF}, {"regvsbg3", kRegister, 0xFFFFFF}, {"regpsbg3", kRegister, 0xFFFFFF},
    {"regsplit0", kRegister, 0xFFFFFF}, {"regsplit1", kRegister, 0xFFFFFF}, {"bgtextmode", kByte, 0xFF},
    {"bgcolormode", kByte, 0xFF},  {"bgpriority", kByte, 0xFF},   {"fgpriority", kByte, 0xFF},
    {"dactype", kByte, 0xFF},      {"bgxoffset", kLarge, 0x7FFFFFFF}, {"sprxoffset", kLarge, 0x7FFFFFFF},
    {"regsplit2", kRegister, 0xFFFFFF}, {"regsplit3", kRegister, 0xFFFFFF}, {"bglayer", kByte, 0xFF},
    {"regscract18", kAddress, 0xFFFFFF},
    // Text origin offset inside the text bank: above 0xF000 the text page would
    // run past the end of the bank.
    {"txtoffset", kWord, 0xF000},
    {"regscractsega3d", kAddress, 0xFFFFFF}, {"loopedsample", kByte, 0xFF}, {"xres", kResolution, 2048},
    {"yres", kResolution, 2048},   {"vertical_xres", kResolution, 2048}, {"vertical_yres", kResolution, 2048},
    {"iopl3", kWord, 0xFFFF},      {"soundcard", kByte, 0xFF},    {"secondroadon", kRegister, 0xFFFFFF},
    {"z80speed", kByte, 0xFF},     {"brightness", kLarge, 0x7FFFFFFF}, {"sprpal", kWord, 0xFFFF},
    {"tilepal", kWord, 0xFFFF},    {"soundsubboard", kByte, 0xFF}, {"s16bvideo", kSwitch, 1},
};
// Symbols are numbered by position, so an entry put in the middle would shift those after it. The
// count stops the build when an entry is added or removed without changing this line.
static_assert(sizeof kSymbols / sizeof kSymbols[0] == 56, "56 define symbols");

const char* r_define(State& st, const Line& ln) {
    const Symbol* sym = nullptr;
    for (const Symbol& s : kSymbols)
        if (!std::strcmp(s.name, ln.params[0])) sym = &s;
    if (!sym) return "DEFINE_NAME";
    uint32_t value = v(ln, 1);
    // Turning the switch on needs a suitable board line above it. Kind 3, set by board5521, is not
    // among the accepted ones.
    if (sym->cls == kSwitch && value != 0) {
        uint32_t k = st.s16b_kind;
        if (k != 1 && k != 2 && k != 4 && k != 5) return "VIDEO_BOARD";
    }
    if (value > sym->limit) return "VALUE_RANGE";
    if (sym->cls == kBank && !bank_full(st, value)) return kUnmapped;
    // Register address 0 passes without a map lookup, whereas a bank is looked up even when it is
    // 0.
    if (sym->cls == kRegister && value != 0 && !word_mapped(st, value)) return kUnmapped;
    if (sym->cls == kResolution && value == 0) return "VALUE_RANGE";
    if (!std::strcmp(sym->name, "pal")) st.palette_bank = static_cast<int32_t>(value);
    return nullptr;
}

const char* r_none(State&, const Line&) { return nullptr; }

struct RuleRow {
    const char* keyword;
    Rule rule;
};

// A keyword in neither this table nor kBoardRules ends up with r_none, so nothing beyond its
// syntax is checked.
constexpr RuleRow kRules[] = {
    {"romsize", r_romsize},       {"objsize", r_objsize},         {"scrsize", r_scrsize},
    {"ysize", r_ysize},           {"romload", r_code_load},       {"objload", r_obj_load},
    {"objload2", r_obj_load},     {"objat", r_objat},             {"objloadslice", r_objloadslice},
    {"scrload", r_scr_load},      {"yload", r_y_load},            {"patchcode", r_patchcode},
    {"tilehimask", r_tilehimask}, {"defram", r_defram},           {"defmappedram", r_defmappedram},
    {"mapram", r_mapram},         {"dup", r_dup},                 {"loaddata", r_loaddata},
    {"savpath", r_write_folder},  {"pcxpath", r_write_folder},    {"rampath", r_write_folder},
    {"samplespath", r_samplespath},
    {"saverom", r_saverom},       {"saveextra", r_saveextra},     {"commonarea", r_commonarea},
    {"specialfunc", r_specialfunc}, {"game", r_game},             {"shortname", r_shortname},
    {"defaultgcs", r_defaultgcs}, {"system", r_system},           {"viewport", r_viewport},
    {"labelgen", r_labels},       {"labeljoy", r_labels},         {"diplist", r_diplist},
    {"dipswitch", r_dipswitch},   {"analogstick", r_analogstick}, {"mouse", r_mouse},
    {"leds", r_leds},             {"sound", r_sound},             {"frame", r_frame},
    {"ym2151", r_ym2151},         {"sfxrange", r_code_range},     {"bgmrange", r_code_range},
    {"voicerange", r_code_range}, {"z80load", r_z80load},         {"z80data", r_z80data},
    {"z80patch", r_z80patch},     {"z80com", r_z80com},           {"speech", r_speech},
    {"grscrload", r_grscrload},   {"define", r_define},
};

// The rule of each syntax row, found once by keyword.
Rule rule_by_row[GCS_TABLE_ROWS];
bool rules_ready = false;

void build_rule_index() {
    // The board table is asked first and a match in kRules replaces its answer. The r_none
    // fallback keeps null pointers out of rule_by_row.
    for (int i = 0; i < GCS_TABLE_ROWS; i++) {
        const char* kw = gcs_syntax_table[i].keyword;
        Rule r = board_rule(kw);
        for (const RuleRow& row : kRules)
            if (!std::strcmp(row.keyword, kw)) r = row.rule;
        rule_by_row[i] = r ? r : r_none;
    }
    rules_ready = true;
}

}  // namespace

void gcs_validator_init(GcsValidatorState* state) {
    std::memset(state, 0, sizeof *state);
    std::snprintf(ram_folder_in_effect, sizeof ram_folder_in_effect, "%s", PathSettings.ram_folder);
    ram_folder_given = false;
    // Bank 0 is a possible palette bank, so the cleared value could not mean "not set".
    state->palette_bank = -1;
}

// Returns 0 to accept, or -1 with the token in error_token, which is left alone on success. The
// order of the tests matters: after a successful end every line is refused, and end itself
// bypasses the rule table. The keyword is compared with its syntax row because that row alone
// selects the rule.
int gcs_validate_line(GcsValidatorState* state, GcsScript* script, const GcsLine* line) {
    if (!rules_ready) build_rule_index();
    const char* token = nullptr;
    if (state->end_seen)
        token = "AFTER_END";
    else if (!std::strcmp(line->keyword, "end"))
        token = closing_checks(*state);
    else if (line->syntax_row >= 0 && line->syntax_row < GCS_TABLE_ROWS &&
             !std::strcmp(gcs_syntax_table[line->syntax_row].keyword, line->keyword))
        token = rule_by_row[line->syntax_row](*state, *line);
    else
        token = "UNKNOWN_COMMAND";  // a line record that did not come from the tokeniser
    if (token) {
        script->error_token = token;
        return -1;
    }
    return 0;
}
