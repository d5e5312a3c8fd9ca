// Exit lines and state dumps of the boards without a Z80 (types 29-32): "ST50",
// "SS50" (after the circuit's statistics), "EQ50" with "STATE50.BIN", and "BOARD49"
// with "CPU49.BIN".
#include <cstdio>
#include <initializer_list>

#include "boards8/boards8.h"
#include "boards8/dedicated/board8080.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/eq50.h"
#include "boards8/dedicated/m68k_board.h"
#include "boards8/dedicated/report.h"
#include "boards8/dedicated/soundgen.h"
#include "boards8/dedicated/ss50.h"
#include "cpu68k/m68k.h"
#include "cpu8/alpha83.h"
#include "cpu8/i8080.h"
#include "cpu8/i8085.h"
#include "cpu8/vcpu.h"
#include "gvnet48/gvnet48.h"

namespace {

// The 128-byte head of STATE50.BIN: the board's processor and its own values.
void state50_head(int32_t type, uint8_t* record) {
    // The record stops at 128 bytes: BoarddRecord drops anything packed beyond that without a
    // sign, so a longer snapshot or an added field costs the last values first.
    BoarddRecord r{record, 128};
    if (type == 30) {
        I8080Snapshot s;
        i8080_snapshot(s);
        uint8_t cpu[I8080_SNAPSHOT_BYTES];
        i8080_snapshot_bytes(s, cpu);
        r.bytes(cpu, sizeof cpu);
        const BoarddSt50State& t = boardd_st50;
        // A braced list needs one element type, hence the casts. Signed positions keep their two's
        // complement bits: an x of -3 is stored as FD FF FF FF, while the ST50 line prints it as
        // -3.
        for (uint32_t v : {uint32_t(t.x), uint32_t(t.y), uint32_t(t.aim_x), uint32_t(t.aim_y), t.beam, t.speed,
                           uint32_t(t.latch[1][6]), uint32_t(t.beam_stop), uint32_t(t.beam_mark), t.irq_request, t.irqs})
            r.u32(v);
    } else if (type == 31) {
        VcpuSnapshot s;
        vcpu_snapshot(s);
        uint8_t cpu[VCPU_SNAPSHOT_BYTES];
        vcpu_snapshot_bytes(s, cpu);
        r.bytes(cpu, sizeof cpu);
    } else {
        // Type 32 has three processors, but only the 68000 gives its registers and status word;
        // the ALPHA83 and the 8085 each add just their program counter.
        for (uint32_t v : m68k_ctx.r) r.u32(v);
        r.u32(m68k_get_sr());
        r.u32(alpha83_state.pc);
        r.u32(boardd_eq50.control);
        r.u32(i8085_get_pc());
    }
}

// Writes the 128-byte head, then raw blocks that depend on the type. No type field or block length
// is written here, so a reader must know the board, and a change of order or size moves everything
// after it.
void write_state50(int32_t type) {
    std::FILE* f = boards8_open_dump("STATE50.BIN");
    if (!f) return;
    // Zeroed first because the head rarely has to fill it: bytes no branch packs stay 0 and two
    // dumps can be compared.
    uint8_t record[128] = {};
    state50_head(type, record);
    std::fwrite(record, 1, sizeof record, f);
    if (type == 30) {
        boards8_write_pens(f, boardd_st50_store, ST50_WIDTH * ST50_HEIGHT);
        const BoarddSt50State& t = boardd_st50;
        // The five 32-bit values at the end take 20 of the 64 bytes, so the three byte arrays
        // before them may use at most 44; beyond that the draw count is the first to be cut.
        uint8_t regs[64] = {};
        BoarddRecord p{regs, sizeof regs};
        p.bytes(&t.latch[0][0], sizeof t.latch);
        p.bytes(t.beam_reg, sizeof t.beam_reg);
        p.bytes(t.regs, sizeof t.regs);
        for (uint32_t v : {t.rng, t.remap[0], t.remap[1], t.remap[2], t.draws}) p.u32(v);
        std::fwrite(regs, 1, sizeof regs, f);
    } else if (type == 31) {
        boards8_write_pens(f, boardd_ss50_cells, SS50_WIDTH * SS50_HEIGHT);
    } else {
        const BoarddEq50State& e = boardd_eq50;
        // These blocks go out as they lie in memory, without BoarddRecord's packing, and in the
        // order C, B, D.
        std::fwrite(boardd_m68k_ram, 1, sizeof boardd_m68k_ram, f);
        std::fwrite(e.ram_c, 1, sizeof e.ram_c, f);
        std::fwrite(e.ram_b, 1, sizeof e.ram_b, f);
        std::fwrite(e.ram_d, 1, sizeof e.ram_d, f);
    }
    boards8_close_dump(f, "STATE50.BIN");
}

}  // namespace

// A type outside 29 to 32 matches no branch, so the call then prints and writes nothing.
void boardd_report_board50() {
    const int32_t type = boardd_board_type;
    if (type == 30) {
        const BoarddSt50State& t = boardd_st50;
        std::fprintf(stderr, "ST50 irq=%u xy=%d,%d beam=%u speed=%u motor=%u draws=%u\n", t.irqs, t.x, t.y, t.beam,
                     t.speed, t.latch[1][6], t.draws);
    } else if (type == 31) {
        gvnet48_print_stats();
        std::fprintf(stderr, "SS50 segments=%u coin=%u netlist=%u\n", boardd_ss50.segments, boardd_ss50.coin,
                     boardd_netlist_active);
    } else if (type == 32) {
        const BoarddEq50State& e = boardd_eq50;
        const Alpha83State& m = alpha83_state;
        std::fprintf(stderr, "EQ50 samplesMissing=%u bongoTriggers=%u\n", e.samples_missing, e.bongo_triggers);
        // Only the low byte of the control word is printed; the dump keeps 32 bits. A value of
        // 0x1A5 shows as ctrl=a5 but is stored as A5 01 00 00.
        std::fprintf(stderr,
                     "EQ50 irq=%u,%u MCU=%04x errors=%u writes=%u bus=%u commands=%u traps=%u draws=%u reused=%u "
                     "timer=%04x ctrl=%02x gain=%02x,%02x AY=%02x,%02x\n",
                     e.irq[0], e.irq[1], static_cast<unsigned>(m.pc), m.errors, m.writes, m.bus, e.commands, e.traps,
                     e.tiles_drawn, e.tiles_reused, e.timer_value, e.control & 0xFF, e.volume_a, e.volume_b,
                     e.ay_port[0], e.ay_port[1]);
    }
    if (type >= 30 && type <= 32) write_state50(type);
    if (type == 29) {
        const BoarddB49State& b = boardd_b49;
        // The instruction count is cut to its low 32 bits, so 4294967301 would print as 5.
        std::fprintf(stderr,
                     "BOARD49 variant=%u PC=%04x instructions=%u coins=%u READYwaits=%u samplesMissing=%u "
                     "soundTriggers=%u audioHash=%08x rendered=%u reused=%u\n",
                     b.variant, static_cast<unsigned>(i8080_get_pc()), static_cast<uint32_t>(i8080_state.instructions),
                     b.coins, b.ready_waits, b.samples_missing, b.sound_triggers, b.audio_hash, b.rendered, b.reused);
        // Holds the bare processor snapshot, in the same byte form that opens type 30's head but
        // without padding to 128 bytes.
        if (std::FILE* f = boards8_open_dump("CPU49.BIN")) {
            I8080Snapshot s;
            i8080_snapshot(s);
            uint8_t cpu[I8080_SNAPSHOT_BYTES];
            i8080_snapshot_bytes(s, cpu);
            std::fwrite(cpu, 1, sizeof cpu, f);
            boards8_close_dump(f, "CPU49.BIN");
        }
    }
}
