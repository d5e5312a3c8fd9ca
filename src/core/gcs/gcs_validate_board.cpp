// Validator rules of the board, key and microcontroller directives, and the
// closing checks that the "end" line runs over the whole state: exactly one
// board family, with the data, code, CPUs, keys and sound parts it allows.
#include <cstring>
#include <initializer_list>

#include "core/gcs/gcs_validate_rules.h"

namespace gcs_rules {

namespace {

// Decides whether the board, key, microcontroller and sound lines of a script fit together. The
// rule for a single line checks its parameters and what stands above it, then stores a non-zero
// kind or flag that also marks the line as seen. Related boards share a field: road_kind is 1 to 4
// for hangboard, 5 to 7 for outboard, 8 to 17 for xboard and 18 for yboard. Conditions on lines
// that may come in either order are left to closing_checks, and board_rule hands the rules to the
// main validator.
uint32_t v(const Line& ln, int k) { return ln.values[k]; }

// ---- 8-bit boards and their data ----
// Every data line must follow its board line (the data handlers need the board
// kind to check and place the packet).

const char* r_boardd(State& st, const Line& ln) {
    // Profiles start at 1, so 0 in the state means that no boardd line was accepted yet. A repeat
    // and a bad number share one token.
    if (st.d_profile || !in(v(ln, 0), 1, 32)) return "D_PROFILE";
    // The bank must be mapped by now, so the memory lines go above the board line.
    if (!bank_full(st, 0xC4)) return kUnmapped;
    st.d_profile = v(ln, 0);
    return nullptr;
}
const char* r_ddata(State& st, const Line&) {
    if (!st.d_profile || st.d_data) return "D_DATA_ORDER";
    st.d_data = 1;
    return nullptr;
}
const char* r_boardg(State& st, const Line& ln) {
    if (st.g_profile || !in(v(ln, 0), 1, 6)) return "G_PROFILE";
    if (!bank_full(st, 0xC4)) return kUnmapped;
    st.g_profile = v(ln, 0);
    return nullptr;
}
const char* r_gdata(State& st, const Line&) {
    if (!st.g_profile || st.g_data) return "G_DATA_ORDER";
    st.g_data = 1;
    return nullptr;
}
const char* r_boardz(State& st, const Line& ln) {
    if (st.z_profile || !in(v(ln, 0), 1, 6)) return "Z_PROFILE";
    if (!bank_full(st, 0xC4)) return kUnmapped;
    st.z_profile = v(ln, 0);
    return nullptr;
}
const char* r_zdata(State& st, const Line&) {
    if (!st.z_profile || st.z_data) return "Z_DATA_ORDER";
    st.z_data = 1;
    return nullptr;
}
const char* r_boarde(State& st, const Line& ln) {
    if (st.e_profile || !in(v(ln, 0), 1, 11)) return "E_PROFILE";
    if (!bank_full(st, 0xC4)) return kUnmapped;
    st.e_profile = v(ln, 0);
    return nullptr;
}
const char* r_edata(State& st, const Line&) {
    // Order and repetition get separate tokens, unlike in r_ddata, r_gdata and r_zdata, which
    // report both with one.
    if (!st.e_profile) return "E_DATA_ORDER";
    if (st.e_data) return "E_DUP_DATA";
    st.e_data = 1;
    return nullptr;
}
const char* r_board1(State& st, const Line& ln) {
    if (st.s1_profile || !in(v(ln, 0), 1, 32)) return "S1_PROFILE";
    if (!bank_full(st, 0xC4)) return kUnmapped;
    st.s1_profile = v(ln, 0);
    return nullptr;
}
const char* r_s1data(State& st, const Line&) {
    if (!st.s1_profile) return "S1_DATA_ORDER";
    if (st.s1_data) return "S1_DUP_DATA";
    st.s1_data = 1;
    return nullptr;
}

// ---- other 68000 boards ----

const char* r_boardmp(State& st, const Line& ln) {
    if (st.mp_profile || !in(v(ln, 0), 1, 11)) return "MP_PROFILE";
    if (!common_banks(st)) return kUnmapped;
    st.mp_profile = v(ln, 0);
    return nullptr;
}
const char* r_mpbios(State& st, const Line&) {
    // No boardmp line is needed above this one; closing_checks refuses the BIOS if none was
    // accepted by the end.
    if (st.mp_bios) return "MP_DUP_BIOS";
    st.mp_bios = 1;
    return nullptr;
}
const char* r_board24(State& st, const Line& ln) {
    if (st.s24_profile || !in(v(ln, 0), 1, 14)) return "S24_PROFILE";
    if (!common_banks(st)) return kUnmapped;
    st.s24_profile = v(ln, 0);
    return nullptr;
}
const char* r_s24data(State& st, const Line& ln) {
    // ROM and disk are tracked apart because board24 profile 1 needs both. s24_regions_match
    // settles at the end which of them the profile wants.
    if (!std::strcmp(ln.params[0], "rom")) {
        if (st.s24_rom) return "S24_DUP_DATA";
        st.s24_rom = 1;
        return nullptr;
    }
    if (!std::strcmp(ln.params[0], "disk")) {
        if (st.s24_disk) return "S24_DATA_KIND";
        st.s24_disk = 1;
        return nullptr;
    }
    return "S24_DATA_KIND";
}
const char* r_boardc2(State& st, const Line& ln) {
    if (st.c2_profile || !in(v(ln, 0), 1, 20)) return "C2_PROFILE";
    if (!common_banks(st)) return kUnmapped;
    st.c2_profile = v(ln, 0);
    return nullptr;
}
const char* r_c2samples(State& st, const Line&) {
    if (st.c2_samples) return "C2_DUP_SAMPLES";
    st.c2_samples = 1;
    return nullptr;
}

// ---- road, X and Y boards ----

const char* r_hangboard(State& st, const Line& ln) {
    uint32_t kind = v(ln, 0);
    // The road boards share road_kind, so a second road board is refused even when it belongs to
    // another family.
    if (st.road_kind || !in(kind, 1, 4)) return "HANG_KIND";
    if (ln.param_count != (kind == 1 ? 1 : 2)) return "PARAM_COUNT";
    // Two romsize 4 lines are needed above, since 4 * 0x10000 is 0x40000. r_romsize refuses
    // further ones once road_kind is set, so the sizes checked stay true.
    if (st.cpu_count != 2 || st.cpu_code_size[0] != 0x40000 || st.cpu_code_size[1] != 0x40000) return "HANG_CPU";
    if (!road_banks(st)) return kUnmapped;
    st.road_kind = kind;
    return nullptr;
}
const char* r_hangdata(State& st, const Line&) {
    // road_kind 0 passes, so the data may come before its hangboard line. Kinds above 4 belong to
    // the other road boards, which handle data themselves.
    if (st.road_data || st.road_kind > 4) return "HANG_DATA";
    st.road_data = 1;
    return nullptr;
}
const char* r_outboard(State& st, const Line& ln) {
    uint32_t kind = v(ln, 0);
    if (st.road_kind || !in(kind, 5, 7)) return "OUT_KIND";
    if (ln.param_count != (kind == 7 ? 2 : 1)) return "PARAM_COUNT";
    // Kind 7 needs 0x60000 bytes for the first CPU, that is romsize 6, while kinds 5 and 6 need
    // romsize 4.
    if (st.cpu_count != 2 || st.cpu_code_size[0] != (kind == 7 ? 0x60000u : 0x40000u) ||
        st.cpu_code_size[1] != 0x40000)
        return "OUT_CPU";
    if (!road_banks(st)) return kUnmapped;
    st.road_kind = kind;
    // An fd1094 line demands a single CPU and blocks further romsize lines, so it cannot be
    // combined with a two-CPU board. The board line sets the flag instead.
    if (kind == 7) st.fd1094_code = 1;
    return nullptr;
}
const char* r_outdata(State& st, const Line& ln) {
    // Unlike hangdata, this needs its board line above, because the kind fixes the parameter
    // count: one for kind 6, two for kinds 5 and 7.
    if (!in(st.road_kind, 5, 7) || st.road_data || ln.param_count != (st.road_kind == 6 ? 1 : 2))
        return "OUT_DATA";
    st.road_data = 1;
    return nullptr;
}
const char* r_xboard(State& st, const Line& ln) {
    uint32_t kind = v(ln, 0);
    if (st.road_kind || !in(kind, 8, 17)) return "X_KIND";
    // Kinds 11 to 16 take a second parameter and mark the code as FD1094, as kind 7 does in
    // r_outboard.
    bool encrypted = in(kind, 11, 16);
    if (ln.param_count != (encrypted ? 2 : 1)) return "PARAM_COUNT";
    // These are upper limits rather than exact sizes: each of the two CPUs may have up to 8 banks.
    if (st.cpu_count != 2 || st.cpu_code_size[0] > 0x80000 || st.cpu_code_size[1] > 0x80000) return "X_CPU";
    if (!road_banks(st)) return kUnmapped;
    st.road_kind = kind;
    if (encrypted) st.fd1094_code = 1;
    return nullptr;
}
const char* r_xroad(State& st, const Line&) {
    // After a yboard line the kind, 18, passes the first test, but r_yboard has already set
    // road_data, so the line is still refused.
    if (st.road_kind < 8 || st.road_data) return "X_DATA";
    st.road_data = 1;
    return nullptr;
}
const char* r_yboard(State& st, const Line& ln) {
    // The parameter may be left out, which means profile 0. The limit of 5 keeps the table lookups
    // below in bounds.
    uint32_t p = ln.param_count ? v(ln, 0) : 0;
    if (ln.param_count && p > 5) return "Y_PROFILE";
    if (st.road_kind || st.cpu_count != 3 || st.cpu_code_size[0] != 0x80000 || st.cpu_code_size[1] != 0x40000 ||
        st.cpu_code_size[2] != 0x40000)
        return "Y_CONFIG";
    // Sizes per profile in bytes, as r_ysize and r_objsize store them: profile 4 needs ysize 12288
    // (0xC00000) and objsize 512 (0x80000). They must be equal, so both size lines go above the
    // board line.
    static constexpr uint32_t y_rom[6] = {0x400000, 0x400000, 0x1000000, 0x1000000, 0xC00000, 0x1000000};
    static constexpr uint32_t obj_rom[6] = {0x80000, 0x80000, 0x200000, 0x200000, 0x80000, 0x200000};
    if (st.y_rom_size != y_rom[p]) return "Y_CONFIG";
    if (st.object_rom_size != obj_rom[p]) return "Y_CONFIG";
    if (!road_banks(st)) return kUnmapped;
    st.road_kind = 18;
    // The board line counts as its own data line. closing_checks refuses a road board whose
    // road_data is 0.
    st.road_data = 1;
    return nullptr;
}

// ---- System 16A, pre-System 16, System 16B and System 18 ----

const char* r_board16a(State& st, const Line& ln) {
    if (st.pre_kind) return "PRE_ORDER";
    if (st.s16b_kind || st.fd1089_variant || st.wb3mcu_seen) return "DUPLICATE_BOARD";
    if (!bank_full(st, 0xC4)) return kUnmapped;
    st.board16a_seen = 1;
    // Without a parameter the variant stays 0, and a written 0 sets it to 1. The two differ in the
    // sound parts that closing_checks expects.
    if (ln.param_count == 1) {
        if (v(ln, 0) != 0) return "VALUE_RANGE";
        st.board16a_variant = 1;
    }
    return nullptr;
}

// Shared by preboard and s16a, which both refine a board16a line and allow no System 16B board,
// key or microcontroller line beside it. The s16a kinds that use a key set its flag after this
// test.
const char* pre_conflict(const State& st) {
    if (st.pre_kind || st.s16b_kind || st.i8751_seen || st.fd1094_code || st.fd1089_variant || st.wb3mcu_seen)
        return "PRE_CONFLICT";
    return nullptr;
}

const char* r_preboard(State& st, const Line& ln) {
    if (!st.board16a_seen) return "PRE_ORDER";
    if (const char* t = pre_conflict(st)) return t;
    uint32_t kind = v(ln, 0);
    // Kinds 1 to 4 come from this line and 5 to 11 from s16a; both are stored in pre_kind, so one
    // excludes the other.
    if (!in(kind, 1, 4)) return "PRE_KIND";
    if (ln.param_count != (kind <= 2 ? 2 : 1)) return "PARAM_COUNT";
    if (st.cpu_count != 1 || st.code_size != 0x40000) return "PRE_ROM";
    if (!pre_banks(st)) return kUnmapped;
    st.pre_kind = kind;
    return nullptr;
}

const char* r_s16a(State& st, const Line& ln) {
    if (!st.board16a_seen) return "PRE_ORDER";
    if (const char* t = pre_conflict(st)) return t;
    uint32_t kind = v(ln, 0);
    if (!in(kind, 5, 11)) return "PRE_KIND";
    // The kinds with a second parameter are the ones that set a key flag below: 7 and 11 for
    // FD1089, 9 and 10 for FD1094.
    bool two = kind == 7 || kind == 9 || kind == 10 || kind == 11;
    if (ln.param_count != (two ? 2 : 1)) return "PARAM_COUNT";
    if (st.cpu_count != 1 || st.code_size != 0x40000) return "PRE_ROM";
    if (!pre_banks(st)) return kUnmapped;
    // Kinds 5 to 9 go with "board16a 0", kinds 10 and 11 with a plain board16a.
    if ((kind <= 9 && !st.board16a_variant) || (kind >= 10 && st.board16a_variant)) return "BOARD_SOUND";
    st.pre_kind = kind;
    // This is the value that fd1089b stores. The value 2 would fail at the end, where it is tied
    // to board5358 variant 5.
    if (kind == 7 || kind == 11) st.fd1089_variant = 1;
    if (kind == 9 || kind == 10) st.fd1094_code = 1;
    return nullptr;
}

const char* s16b_duplicate(const State& st) {
    return st.pre_kind || st.s16b_kind || st.board16a_seen ? "DUPLICATE_BOARD" : nullptr;
}

const char* r_board5358(State& st, const Line& ln) {
    if (const char* t = s16b_duplicate(st)) return t;
    bool has_variant = ln.param_count == 1;
    // An omitted variant is stored as 1. board5704 shares s16b_kind 1 but leaves b5358_variant at
    // 0, and b12_profile_ok tells the two apart by that.
    uint32_t variant = has_variant ? v(ln, 0) : 1;
    st.s16b_kind = 1;
    st.b5358_variant = variant;
    if (st.cpu_count != 1) return "BOARD_ROM";
    // FD1089 code is accepted in one pairing: the value 2 from fd1089a with variant 5.
    if (st.fd1089_variant && !(st.fd1089_variant == 2 && variant == 5)) return "BOARD_ROM";
    if (st.i8751_seen && variant != 8) return "BOARD_ROM";
    if (st.wb3mcu_seen) return "BOARD_ROM";
    // Per variant: code size, FD1094 or not, and a further condition.
    uint32_t code;
    bool fd1094;
    bool ok = true;
    // An omitted variant is passed as -1 because its stored value, 1, would look like a written 1,
    // which is refused.
    switch (has_variant ? static_cast<int>(variant) : -1) {
        case -1: code = 0x40000; fd1094 = false; break;  // written without a variant
        case 2: code = 0x60000; fd1094 = true; break;
        case 3: code = 0x40000; fd1094 = false; break;
        case 4: code = 0x30000; fd1094 = true; break;
        case 5: code = 0x30000; fd1094 = false; ok = st.fd1089_variant == 2; break;
        case 6: code = 0x20000; fd1094 = true; break;
        case 7: code = 0x40000; fd1094 = true; ok = !st.i8751_seen; break;
        case 8: code = 0x40000; fd1094 = false; ok = st.i8751_seen != 0; break;
        case 9: code = 0x40000; fd1094 = false; ok = !st.i8751_seen; break;
        default: return "BOARD_ROM";  // 0, 1 and 10 or more written out
    }
    // The key flag must match both ways: variant 2 without FD1094 code is refused, and so is
    // variant 3 with it. The flag is read as it stands, so the fd1094 line goes above this one.
    if (!ok || st.code_size != code || (st.fd1094_code != 0) != fd1094) return "BOARD_ROM";
    if (!common_banks(st)) return kUnmapped;
    return nullptr;
}

// board5704 (kind 1), board5797 (kind 2), board5521 (kind 3).
const char* s16b_rule(State& st, uint32_t kind) {
    if (const char* t = s16b_duplicate(st)) return t;
    st.s16b_kind = kind;
    bool ok;
    if (kind == 3) {
        ok = st.cpu_count == 1 && st.code_size == 0x40000 && !st.fd1094_code && !st.fd1089_variant &&
             !st.i8751_seen && !st.wb3mcu_seen;
    } else {
        ok = true;
        // With an FD1094 key, kind 2 needs 0x80000 bytes. Without one it also accepts 0x40000, but
        // no FD1089 key or i8751.
        if (kind == 2) {
            if (st.fd1094_code)
                ok = st.code_size == 0x80000;
            else
                ok = !st.fd1089_variant && !st.i8751_seen && (st.code_size == 0x40000 || st.code_size == 0x80000);
        }
        // An i8751 or wb3mcu line has already checked the single CPU and its code size, and
        // r_romsize refuses changes after it, so the test is skipped. The 0x20000 case with FD1094
        // can apply to kind 1 alone, as kind 2 has just demanded 0x80000 with that key.
        if (ok && !st.i8751_seen && !st.wb3mcu_seen) {
            ok = st.cpu_count == 1 &&
                 (st.code_size == 0x80000 || (kind == 2 && st.code_size == 0x40000) ||
                  (st.code_size == 0x20000 && st.fd1094_code && !st.fd1089_variant));
        }
    }
    if (!ok) return "BOARD_ROM";
    if (!common_banks(st)) return kUnmapped;
    return nullptr;
}
const char* r_board5704(State& st, const Line&) { return s16b_rule(st, 1); }
const char* r_board5797(State& st, const Line&) { return s16b_rule(st, 2); }
const char* r_board5521(State& st, const Line&) { return s16b_rule(st, 3); }

const char* r_board16c(State& st, const Line&) {
    if (const char* t = s16b_duplicate(st)) return t;
    if (st.cpu_count != 1 || st.code_size != 0x80000 || st.fd1094_code || st.fd1089_variant) return "BOARD_ROM";
    if (st.i8751_seen || st.wb3mcu_seen) return "BOARD_ROM";
    // Besides the common banks, 4 * 0x10000 bytes must be mapped from bank 0xFC on, which reaches
    // the end of the 24-bit address space.
    if (st.bank_extent[0xFC] < 0x40000 || !common_banks(st)) return kUnmapped;
    st.s16b_kind = 4;
    return nullptr;
}

const char* r_board18(State& st, const Line& ln) {
    uint32_t profile = v(ln, 0);
    if (!in(profile, 1, 4)) return "S18_PROFILE";
    if (st.s16b_kind || st.board16a_seen || st.pre_kind) return "DUPLICATE_BOARD";
    // Profile 3 may have 2 MB of code, the other profiles 1 MB.
    if (st.cpu_count != 1 || st.code_size > (profile == 3 ? 0x200000u : 0x100000u) || st.fd1089_variant ||
        st.wb3mcu_seen)
        return "S18_CONFIG";
    // The Z80 flag has to be set above this line. As closing_checks also wants s18_sound, the
    // s18sound line goes before board18.
    if ((st.i8751_seen && profile != 2) || !st.z80_present) return "S18_CONFIG";
    if (!common_banks(st)) return kUnmapped;
    st.s16b_kind = 5;
    st.s18_profile = profile;
    return nullptr;
}

const char* r_s18sound(State& st, const Line&) {
    // This line brings the Z80 with it, so it is refused after a z80load line or another s18sound.
    if (st.z80_present) return "DUPLICATE_Z80";
    st.z80_present = 1;
    st.s18_sound = 1;
    return nullptr;
}

const char* r_s18controls(State& st, const Line& ln) {
    // Accepted without a board18 line above; closing_checks refuses it when none was given.
    if (st.s18_controls || !in(v(ln, 0), 1, 3)) return "S18_INPUT";
    st.s18_controls = v(ln, 0);
    return nullptr;
}

// ---- keys and microcontrollers ----

const char* r_fd1094(State& st, const Line&) {
    if (st.pre_kind || st.wb3mcu_seen || st.fd1094_code || st.fd1089_variant) return "DUPLICATE_KEY";
    // The size is tested again at the end, because FD1094 code above 0x100000 bytes needs board18
    // profile 3.
    if (st.cpu_count != 1 || st.code_size > 0x200000) return "FD1094_ROM";
    st.fd1094_code = 1;
    return nullptr;
}

// fd1089a is stored as 2 and needs 0x30000 bytes of code; fd1089b is stored as 1 and needs
// 0x80000. A board16a script gets its FD1089 flag from the s16a line instead.
const char* fd1089_rule(State& st, bool variant_a) {
    if (st.pre_kind || st.wb3mcu_seen || st.fd1089_variant || st.fd1094_code || st.i8751_seen || st.board16a_seen)
        return "DUPLICATE_KEY";
    if (st.cpu_count != 1 || st.code_size != (variant_a ? 0x30000u : 0x80000u)) return "FD1089_ROM";
    st.fd1089_variant = variant_a ? 2 : 1;
    return nullptr;
}
const char* r_fd1089a(State& st, const Line&) { return fd1089_rule(st, true); }
const char* r_fd1089b(State& st, const Line&) { return fd1089_rule(st, false); }

const char* r_i8751(State& st, const Line&) {
    // An FD1094 key is not tested at this point. closing_checks settles that pair and accepts it
    // with board18 profile 2.
    if (st.pre_kind || st.wb3mcu_seen || st.i8751_seen || st.fd1089_variant || st.board16a_seen)
        return "DUPLICATE_MCU";
    if (st.cpu_count != 1) return "I8751_ROM";
    if (st.code_size != 0x40000 && st.code_size != 0x80000) return "I8751_ROM";
    st.i8751_seen = 1;
    return nullptr;
}

const char* r_wb3mcu(State& st, const Line&) {
    if (st.pre_kind || st.wb3mcu_seen || st.i8751_seen || st.fd1094_code || st.fd1089_variant || st.board16a_seen)
        return "WB3_CONFLICT";
    if (st.cpu_count != 1 || st.code_size != 0x40000) return "WB3_ROM";
    // From now on further romsize, key, i8751 and board16a lines are refused, so the size just
    // checked cannot change.
    st.wb3mcu_seen = 1;
    return nullptr;
}

const char* r_mcu7751(State& st, const Line&) {
    if (st.mcu7751_seen) return "DUPLICATE_MCU";
    st.mcu7751_seen = 1;
    return nullptr;
}

const char* r_b12profile(State& st, const Line& ln) {
    if (st.b12_profile) return "DUPLICATE_PROFILE";
    // Just the number is checked, since the board line may still follow; b12_profile_ok matches
    // the two at the end.
    if (!in(v(ln, 0), 1, 9)) return "PROFILE_RANGE";
    st.b12_profile = v(ln, 0);
    return nullptr;
}

const char* r_updstream(State& st, const Line&) {
    if (st.updstream_seen) return "DUPLICATE_UPD";
    // Its needs, a board with an s16b_kind, a Z80 and uPD7759 speech, are checked at the end, so
    // those lines may come in any order relative to this one.
    st.updstream_seen = 1;
    return nullptr;
}

struct RuleRow {
    const char* keyword;
    Rule rule;
};

constexpr RuleRow kBoardRules[] = {
    {"boardd", r_boardd},       {"ddata", r_ddata},         {"boardg", r_boardg},
    {"gdata", r_gdata},         {"boardz", r_boardz},       {"zdata", r_zdata},
    {"boarde", r_boarde},       {"edata", r_edata},         {"board1", r_board1},
    {"s1data", r_s1data},       {"boardmp", r_boardmp},     {"mpbios", r_mpbios},
    {"board24", r_board24},     {"s24data", r_s24data},     {"boardc2", r_boardc2},
    {"c2samples", r_c2samples}, {"hangboard", r_hangboard}, {"hangdata", r_hangdata},
    {"outboard", r_outboard},   {"outdata", r_outdata},     {"xboard", r_xboard},
    {"xroad", r_xroad},         {"yboard", r_yboard},       {"board16a", r_board16a},
    {"preboard", r_preboard},   {"s16a", r_s16a},           {"board5358", r_board5358},
    {"board5704", r_board5704}, {"board5797", r_board5797}, {"board5521", r_board5521},
    {"board16c", r_board16c},   {"board18", r_board18},     {"s18sound", r_s18sound},
    {"s18controls", r_s18controls}, {"fd1094", r_fd1094},   {"fd1089a", r_fd1089a},
    {"fd1089b", r_fd1089b},     {"i8751", r_i8751},         {"wb3mcu", r_wb3mcu},
    {"mcu7751", r_mcu7751},     {"b12profile", r_b12profile}, {"updstream", r_updstream},
};

// ---- closing checks ----

// True when every listed field is 0.
bool all_clear(std::initializer_list<uint32_t> fields) {
    // The braces at the calls allow no narrowing, so a signed field such as palette_bank would not
    // compile in the list.
    for (uint32_t f : fields)
        if (f) return false;
    return true;
}

bool one_cpu_of(const State& st, uint32_t code) { return st.cpu_count == 1 && st.code_size == code; }

bool s24_regions_match(const State& st) {
    // ROM image, disk image and FD1094 code per board24 kind.
    static constexpr uint8_t need[15][3] = {
        {0, 0, 0}, {1, 1, 0}, {0, 1, 1}, {0, 1, 1}, {0, 1, 0}, {0, 1, 0}, {0, 1, 1}, {1, 0, 0},
        {0, 1, 1}, {0, 1, 1}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0},
    };
    // r_board24 accepts profiles 1 to 14, so row 0 is filler that lets the profile index the table
    // directly. Presence must match exactly: profile 2, {0, 1, 1}, needs a disk and FD1094 code
    // and refuses a ROM image.
    const uint8_t* n = need[st.s24_profile];
    return (st.s24_rom != 0) == (n[0] != 0) && (st.s24_disk != 0) == (n[1] != 0) &&
           (st.fd1094_code != 0) == (n[2] != 0);
}

bool b12_profile_ok(const State& st) {
    // Variant 6 must come with profile 3, which is refused for all other boards. It also forbids
    // updstream, while profiles 1, 2 and 4 to 9 require it.
    if (st.b5358_variant == 6)
        return st.b12_profile == 3 && st.z80_present && !st.speech_7759 && !st.updstream_seen;
    bool ok;
    switch (st.b12_profile) {
        case 0: return true;
        case 1: ok = st.b5358_variant == 2; break;
        case 2: ok = st.s16b_kind == 3; break;
        case 3: ok = false; break;
        case 4: ok = st.s16b_kind == 2; break;
        // Kind 1 with variant 0 singles out board5704, because an accepted board5358 line stores
        // at least 1.
        case 5: ok = st.s16b_kind == 1 && st.b5358_variant == 0 && st.fd1094_code; break;
        default:  // 6 to 9
            ok = st.s16b_kind == 2 && !st.fd1094_code && !st.i8751_seen && !st.fd1089_variant;
            break;
    }
    return ok && st.updstream_seen;
}

}  // namespace

// Returns null for a keyword without a board rule, which leaves build_rule_index to find it in
// kRules or use r_none.
Rule board_rule(const char* keyword) {
    for (const RuleRow& row : kBoardRules)
        if (!std::strcmp(row.keyword, keyword)) return row.rule;
    return nullptr;
}

// Runs on the end line. The first failing test gives the token, so the order decides which
// conflict is reported. It also shortens the lists: a script with both boardd and boardg has
// already failed with D_CONFIG, so the boardg block need not name d_profile.
const char* closing_checks(State& st) {
    if (!st.d_profile && st.d_data) return "D_DATA_BOARD";
    if (st.d_profile &&
        !(st.d_data && one_cpu_of(st, 0x10000) &&
          all_clear({st.g_profile, st.z_profile, st.e_profile, st.s1_profile, st.mp_profile, st.s24_profile,
                     st.c2_profile, st.road_kind, st.board16a_seen, st.s16b_kind, st.pre_kind, st.s18_profile,
                     st.z80_present, st.fd1094_code, st.fd1089_variant, st.i8751_seen})))
        return "D_CONFIG";
    if (st.g_profile &&
        !(st.g_data && one_cpu_of(st, 0x10000) &&
          all_clear({st.z_profile, st.e_profile, st.s1_profile, st.mp_profile, st.s24_profile, st.c2_profile,
                     st.road_kind, st.board16a_seen, st.s16b_kind, st.pre_kind, st.s18_profile, st.z80_present,
                     st.fd1094_code, st.fd1089_variant, st.i8751_seen})))
        return "G_CONFIG";
    if (!st.g_profile && st.g_data) return "G_DATA_BOARD";
    if (st.z_profile &&
        !(st.z_data && one_cpu_of(st, 0x10000) &&
          all_clear({st.e_profile, st.s1_profile, st.mp_profile, st.s24_profile, st.c2_profile, st.road_kind,
                     st.board16a_seen, st.s16b_kind, st.pre_kind, st.s18_profile, st.z80_present, st.fd1094_code,
                     st.fd1089_variant, st.i8751_seen})))
        return "Z_CONFIG";
    if (!st.z_profile && st.z_data) return "Z_DATA_BOARD";
    if (st.e_profile &&
        !(st.e_data && one_cpu_of(st, 0x10000) &&
          all_clear({st.s1_profile, st.mp_profile, st.s24_profile, st.c2_profile, st.road_kind, st.board16a_seen,
                     st.s16b_kind, st.pre_kind, st.s18_profile, st.z80_present, st.fd1094_code, st.fd1089_variant,
                     st.i8751_seen})))
        return "E_CONFIG";
    if (!st.e_profile && st.e_data) return "E_DATA_BOARD";
    // s18_profile is not in the list because r_board18 sets it together with s16b_kind, which is.
    if (st.s1_profile &&
        !(st.s1_data && one_cpu_of(st, 0x10000) &&
          all_clear({st.mp_profile, st.s24_profile, st.c2_profile, st.road_kind, st.board16a_seen, st.s16b_kind,
                     st.pre_kind, st.z80_present, st.fd1094_code, st.fd1089_variant, st.i8751_seen})))
        return "S1_CONFIG";
    if (!st.s1_profile && st.s1_data) return "S1_DATA_BOARD";
    if (st.mp_profile &&
        !(st.mp_bios && one_cpu_of(st, 0x400000) &&
          all_clear({st.s24_profile, st.c2_profile, st.s16b_kind, st.board16a_seen, st.road_kind, st.z80_present,
                     st.fd1089_variant, st.i8751_seen})))
        return "MP_CONFIG";
    if (!st.mp_profile && st.mp_bios) return "MP_BIOS_BOARD";
    // The FD1094 flag is missing from the conflict list because s24_regions_match has compared it
    // with the table for this profile.
    if (st.s24_profile) {
        if (!s24_regions_match(st)) return "S24_REGIONS";
        if (!(one_cpu_of(st, 0x40000) && all_clear({st.c2_profile, st.s16b_kind, st.board16a_seen, st.road_kind,
                                                     st.z80_present, st.fd1089_variant, st.i8751_seen})))
            return "S24_CONFIG";
    }
    if (!st.s24_profile && (st.s24_rom || st.s24_disk)) return "S24_DATA_BOARD";
    if (st.c2_profile &&
        !(st.cpu_count == 1 && st.code_size <= 0x200000 &&
          all_clear({st.s16b_kind, st.board16a_seen, st.pre_kind, st.road_kind, st.z80_present, st.fd1094_code,
                     st.fd1089_variant, st.i8751_seen})))
        return "C2_CONFIG";
    if (!st.c2_profile && st.c2_samples) return "C2_SAMPLES_BOARD";
    if (st.y_rom_size && st.road_kind != 18) return "Y_CONFIG";
    // A road board and its data must both be present, with a Z80 and two CPUs, or three for kind
    // 18. FD1094 code is refused up to kind 6; kind 7 and the xboard kinds 11 to 16 set that flag
    // themselves.
    if (st.road_data) {
        bool ok = st.road_kind && st.z80_present && st.cpu_count == (st.road_kind == 18 ? 3u : 2u) &&
                  all_clear({st.board16a_seen, st.s16b_kind, st.pre_kind, st.fd1089_variant, st.i8751_seen,
                             st.s18_profile, st.b5358_variant, st.wb3mcu_seen, st.s18_sound, st.mcu7751_seen,
                             st.speech_7751, st.speech_7759}) &&
                  !(st.road_kind <= 6 && st.fd1094_code);
        if (!ok) return "HANG_CONFIG";
    } else if (st.road_kind) {
        return "HANG_CONFIG";
    }
    if (st.s18_controls && !st.s18_profile) return "S18_INPUT_BOARD";
    if (st.code_size > 0x100000 && st.fd1094_code && st.s18_profile != 3) return "FD1094_ROM";
    if (st.i8751_seen && st.fd1094_code && st.s18_profile != 2) return "MCU_FD_BOARD";
    // s18sound and board18 need each other. The key and microcontroller flags are tested again
    // because their lines may come after board18.
    if (st.s18_sound) {
        if (!st.s18_profile) return "S18_SOUND_BOARD";
        if (st.cpu_count != 1 || st.s16b_kind != 5 || st.board16a_seen || st.fd1089_variant || st.wb3mcu_seen ||
            (st.i8751_seen && st.s18_profile != 2))
            return "S18_CONFIG";
    } else if (st.s18_profile) {
        return "S18_CONFIG";
    }
    // These conditions held at the board16c line, but a romsize, key or defram line below it can
    // change the sizes, the flags or the extent of bank 0xFC.
    if (st.s16b_kind == 4 &&
        (st.code_size != 0x80000 || st.cpu_count != 1 || st.fd1094_code || st.i8751_seen || st.fd1089_variant ||
         st.wb3mcu_seen || st.bank_extent[0xFC] < 0x40000))
        return "BOARD16C_CONFIG";
    if (st.pre_kind && !st.board16a_seen) return "PRE_BOARD";
    if (!st.game_seen) return "MISSING_GAME";
    // b12_profile_ok accepts a script without a b12profile line, so the demand of board5521 for
    // profile 2 needs its own test.
    if (st.s16b_kind == 3 && st.b12_profile != 2) return "PROFILE_BOARD";
    if (!b12_profile_ok(st)) return "PROFILE_BOARD";
    if (st.fd1089_variant == 2 && st.b5358_variant != 5) return "FD1089_BOARD";
    if (st.updstream_seen) {
        if (!st.s16b_kind || !st.z80_present || !st.speech_7759) return "UPDSTREAM_BOARD";
    } else if (st.i8751_seen && !st.s16b_kind) {
        return "I8751_BOARD";
    }
    // Without wb3mcu, an FD1089 key still needs a board with an s16b_kind, except with s16a kinds
    // 7 and 11, which set the key flag themselves.
    if (st.wb3mcu_seen) {
        if (!st.s16b_kind || !st.z80_present) return "WB3_BOARD";
    } else if (!st.s16b_kind && st.fd1089_variant && st.pre_kind != 7 && st.pre_kind != 11) {
        return "FD1089_BOARD";
    }
    if (st.board16a_seen) {
        // Variant 0 must have both the mcu7751 line and uPD7751 speech, variant 1 neither of them;
        // both need a Z80.
        bool ok = st.z80_present &&
                  (st.board16a_variant ? !st.mcu7751_seen && !st.speech_7751 : st.mcu7751_seen && st.speech_7751);
        if (!ok) return "BOARD_SOUND";
    }
    // Set once every test has passed; from then on gcs_validate_line answers further lines with
    // AFTER_END.
    st.end_seen = 1;
    return nullptr;
}

}  // namespace gcs_rules
