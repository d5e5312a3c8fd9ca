/*
 * Prints the counters of a run to stderr and writes the board's memory and registers to dump
 * files. boardd_exit_report is the entry point: it prints the lines shared by the board types,
 * then the line of the current type, and ends with write_state_dump. That dump holds a common part
 * followed by a section for types 25-28. Most sections collect their values in zeroed buffers of
 * fixed size through BoarddRecord and write each buffer whole, so a reader finds fields by
 * position alone. Adding, removing or reordering a field therefore changes the file layout.
 */
#include "boards8/dedicated/report.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/g80v.h"
#include "boards8/dedicated/vic.h"
#include "boards8/dedicated/djboy.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/sound.h"
#include "boards8/dedicated/turbo_family.h"
#include "boards8/dedicated/video.h"
#include "boards8/dedicated/soundgen.h"
#include "boards8/dedicated/z80bus.h"
#include "cpu8/alpha83.h"
#include "gvnet48/gvnet48.h"

namespace {

using ul = unsigned long;

// A Z80 slot: registers, then the runner's counters (64 + 12 bytes).
void z80_slot_record(const DedicatedCpuSlot& s, uint8_t* reg64, uint8_t* counters) {
    // The caller passes both buffers zeroed, as the fields do not fill them: the registers take 14
    // * 2 + 2 + 5 * 4 = 50 of 64 bytes and the counters 16 of 76. The unused tails are written to
    // the dump as they are.
    const Z80Context& c = s.context;
    BoarddRecord r{reg64, 64};
    for (uint32_t w : {c.af, c.bc, c.de, c.hl, c.af2, c.bc2, c.de2, c.hl2, c.ix, c.iy, c.sp, c.pc, c.nmi_addr, c.im01_addr}) r.u16(w);
    r.u8(c.i);
    r.u8(c.r);
    // iff2 is taken from the slot, while its neighbours come from the CPU context.
    for (uint32_t v : {c.int_mode, c.iff1, s.iff2, c.halted, c.int_count}) r.u32(v);
    BoarddRecord k{counters, 76};
    for (uint32_t v : {s.ticks, static_cast<uint32_t>(s.debt), s.nmi_pending, s.irq_pending}) k.u32(v);
}

// Type 27: the third CPU's memory, the microcontroller's program and state, the
// board lines, and the third CPU's registers and counters.
void write_djboy_state(std::FILE* f) {
    const Mcs51Cpu& m = boardd_djboy_mcu;
    const BoarddDjboyState& d = boardd_djboy;
    std::fwrite(boardd_cpu3_image, 1, sizeof boardd_cpu3_image, f);
    std::fwrite(m.program, 1, sizeof m.program, f);
    uint8_t mcu[288] = {};
    std::memcpy(mcu, m.direct, 256);
    // The record starts at offset 256, right behind the copied direct memory. The registers and
    // counters take 2 + 2 + 6 + 20 = 30 bytes, so the last two of the 288 stay 0.
    BoarddRecord r{mcu, sizeof mcu, 256};
    r.u16(m.pc);
    r.u16(m.dptr);
    for (uint32_t v : {uint32_t(m.a), uint32_t(m.psw), uint32_t(m.b), uint32_t(m.sp), uint32_t(m.in_service), uint32_t(m.int0)}) r.u8(v);
    for (uint32_t v : {m.instructions, m.cycles, m.illegal, m.debt, 0u}) r.u32(v);
    std::fwrite(mcu, 1, sizeof mcu, f);
    uint8_t lines[192] = {};
    BoarddRecord l{lines, sizeof lines};
    // A braced list in a range-for must have a single element type, so the narrower fields are
    // cast to uint32_t.
    for (uint32_t v : {uint32_t(d.command), d.command_pending, d.commands, uint32_t(d.mcu_command), d.mcu_command_pending,
                       uint32_t(d.reply), d.reply_pending, d.replies, d.int0_level, d.cpu2_held, d.cpu2_resets, d.triggers,
                       d.bank_copies, boardd_djboy_video.bank})
        l.u32(v);
    for (uint32_t v : {d.p0, d.p1, d.p2, d.p3, d.vector, boardd_djboy_video.r0, boardd_djboy_video.r6, boardd_djboy_video.r8})
        l.u8(v);
    // These values are signed; the cast keeps their bit pattern, so -1 is stored as 0xFFFFFFFF.
    for (int32_t v : {d.bank[0], d.bank[1], d.bank[2], d.selected[0], d.selected[1]}) l.u32(static_cast<uint32_t>(v));
    // The voices begin at byte 56 + 8 + 20 = 84 and take 13 bytes each. They have to fit in the
    // rest of the 192 bytes, and what they leave stays 0.
    for (const BoarddDjboyVoice& v : d.voice) {
        l.u32(v.position);
        l.u32(v.end);
        l.u16(static_cast<uint32_t>(v.gain));
        l.u16(static_cast<uint32_t>(v.adpcm.signal));
        // Packs two values in one byte: bit 7 tells whether the voice is active and the bits below
        // hold the ADPCM index, which has to stay under 128.
        l.u8((v.active ? 0x80u : 0) | static_cast<uint32_t>(v.adpcm.index));
    }
    std::fwrite(lines, 1, sizeof lines, f);
    uint8_t regs[64] = {}, counters[76] = {};
    z80_slot_record(boardd_cpus[2], regs, counters);
    std::fwrite(regs, 1, sizeof regs, f);
    std::fwrite(counters, 1, sizeof counters, f);
}

// TSTATE.BIN: the 16 video-register bytes, the 16 digit bytes, the dashboard.
void write_turbo_state() {
    std::FILE* f = boards8_open_dump("TSTATE.BIN");
    // Without an open file the dump is skipped and the rest of the report goes on.
    if (!f) return;
    std::fwrite(boardd_turbo.ppi, 1, 16, f);
    std::fwrite(boardd_digit_ram.digits, 1, 16, f);
    // The count is in cells, not bytes: 96 * 256 pens of the panel.
    boards8_write_pens(f, boardd_turbo.panel, 96 * 256);
    boards8_close_dump(f, "TSTATE.BIN");
}

// T3STATE.BIN: the game picture, the overlay bits, the two 8255 images.
void write_t3_state() {
    std::FILE* f = boards8_open_dump("T3STATE.BIN");
    if (!f) return;
    // The picture is written as 512 * 224 pens; the two raw arrays behind it use their own sizes,
    // so a change to either array moves the end of the file.
    boards8_write_pens(f, boardd_t3_game, 512 * 224);
    std::fwrite(boardd_t3.overlay, 1, sizeof boardd_t3.overlay, f);
    std::fwrite(boardd_t3.ppi, 1, sizeof boardd_t3.ppi, f);
    boards8_close_dump(f, "T3STATE.BIN");
}

// Type 25: the third CPU's memory, a 48-byte record of its registers and counters,
// and the sound command and voice-start records (12 bytes each).
void write_flower_state(std::FILE* f) {
    std::fwrite(boardd_cpu3_image, 1, sizeof boardd_cpu3_image, f);
    const DedicatedCpuSlot& s = boardd_cpus[2];
    const Z80Context& c = s.context;
    uint8_t cpu[48] = {};
    BoarddRecord r{cpu, sizeof cpu};
    for (uint32_t w : {c.af, c.bc, c.de, c.hl, c.af2, c.bc2, c.de2, c.hl2, c.ix, c.iy, c.sp, c.pc}) r.u16(w);
    // The two zeros pad this group to 8 bytes, so that the counters start at byte 24 + 8 = 32 and
    // fill the 48-byte record exactly.
    for (uint32_t v : {uint32_t(c.i), uint32_t(c.r), uint32_t(c.int_mode), uint32_t(c.iff1), s.iff2, uint32_t(c.halted), 0u, 0u})
        r.u8(v);
    for (uint32_t v : {s.ticks, static_cast<uint32_t>(s.debt), s.nmi_pending, s.irq_pending}) r.u32(v);
    std::fwrite(cpu, 1, sizeof cpu, f);
    const BoarddT25State& t = boardd_t25;
    uint8_t triggers[24] = {};
    BoarddRecord k{triggers, sizeof triggers};
    // Four values and two zeros fill the 24 bytes; the zeros keep the record the same size as the
    // trigger record of type 26.
    for (uint32_t v : {uint32_t(t.command), t.commands, t.nmi_enable, t.starts, 0u, 0u}) k.u32(v);
    std::fwrite(triggers, 1, sizeof triggers, f);
}

// Type 26: a 40-byte record of the bank, scroll and protection registers and a 24-byte
// record of the sample trigger.
void write_witch_state(std::FILE* f) {
    const BoarddT26State& t = boardd_t26;
    uint8_t regs[40] = {}, triggers[24] = {};
    BoarddRecord r{regs, sizeof regs};
    // Ten values of 4 bytes fill the 40-byte record exactly, so a new register needs a larger
    // buffer.
    for (uint32_t v : {t.select[0], t.select[1], t.scroll_x, t.scroll_y, t.bank_register, t.bank, t.flag, t.counter,
                       t.irq_latch[0], t.irq_latch[1]})
        r.u32(v);
    BoarddRecord k{triggers, sizeof triggers};
    // The two zero bytes and the four counters take 18 of the 24 bytes, which leaves room for at
    // most 6 sample bytes.
    k.bytes(t.sample, sizeof t.sample);
    k.u16(0);
    for (uint32_t v : {t.playing, t.position, t.starts, t.bank_copies}) k.u32(v);
    std::fwrite(regs, 1, sizeof regs, f);
    std::fwrite(triggers, 1, sizeof triggers, f);
}

void write_state_dump() {
    std::FILE* f = boards8_open_dump("DSTATE.BIN");
    if (!f) return;
    std::fwrite(boardd_main_image, 1, BOARDD_IMAGE_SIZE, f);
    std::fwrite(boardd_opcode_image, 1, BOARDD_IMAGE_SIZE, f);
    std::fwrite(boardd_cpu2_image, 1, sizeof boardd_cpu2_image, f);
    uint8_t latches[32] = {};
    // boardd_control and boardd_ppi are packed one behind the other, so their sizes together must
    // not exceed 32 bytes; growing either would overrun the buffer.
    std::memcpy(latches, boardd_control, sizeof boardd_control);
    std::memcpy(latches + sizeof boardd_control, boardd_ppi, sizeof boardd_ppi);
    std::fwrite(latches, 1, sizeof latches, f);
    std::fwrite(boardd_latch_bits, 1, sizeof boardd_latch_bits, f);
    boards8_write_pens(f, boardd_frame, sizeof boardd_frame / sizeof boardd_frame[0]);   // little-endian cells
    // The sections for single types come after the common part, so that part has the same layout
    // whatever the board type. At most one of the four tests matches.
    if (boardd_board_type == 28) g80v_write_dump(f);
    if (boardd_board_type == 27) write_djboy_state(f);
    if (boardd_board_type == 25) write_flower_state(f);
    if (boardd_board_type == 26) write_witch_state(f);
    boards8_close_dump(f, "DSTATE.BIN");
}

}  // namespace

void boardd_exit_report() {
    const int32_t type = boardd_board_type;
    const BoarddAudio& a = boardd_audio;
    boardd_report_board50();
    if (type == 28) {
        // The netlist statistics are printed only if a netlist was active. For type 28 they come
        // ahead of the main line, for type 14 further down with the board's own report.
        if (boardd_netlist_active) gvnet48_print_stats();
        g80v_report_head(stderr);
    }
    if (type == 14)
        std::fprintf(stderr, "VIC48 headerid=%u map=%u paletteflag=%u\n", boardd_hdr_u8(DPK_VARIANT),
                     boardd_hdr_u8(DPK_OPTION_A), boardd_hdr_u8(DPK_OPTION_B));
    // The ul casts match the counters to %lu, since the width of unsigned long differs between
    // platforms; a mismatch between format and argument is undefined behaviour.
    std::fprintf(stderr,
                 "DEDICATED profile=%d frames=%lu PC=%04x soundPC=%04x errors=%lu ticks=%lu,%lu writes=%lu "
                 "soundwrites=%lu banks=%lu control=%02x\n",
                 static_cast<int>(type), static_cast<ul>(boardd_frames), static_cast<unsigned>(boardd_cpus[0].context.pc),
                 static_cast<unsigned>(boardd_cpus[1].context.pc), static_cast<ul>(boardd_errors),
                 static_cast<ul>(boardd_cpus[0].ticks), static_cast<ul>(boardd_cpus[1].ticks), static_cast<ul>(boardd_writes),
                 static_cast<ul>(boardd_sound_writes), static_cast<ul>(boardd_banks), static_cast<unsigned>(boardd_control[0]));
    if (std::getenv("VLD_AUDIO_TIMING"))
        std::fprintf(stderr, "Dedicated PCM empty first_frame=%u last_frame=%u after_frame60=%u\n", a.first_underrun_frame,
                     a.last_underrun_frame, a.late_underruns);
    // The hash line appears for types from 30 up, and for lower types only when capture_all is
    // exactly 1.
    if (type >= 30 || a.capture_all == 1) std::fprintf(stderr, "AUDIO50 hash=%08x\n", a.audio50_hash);
    boardd_audio_capture_close();
    if (type == 15 || type == 16)
        std::fprintf(stderr, "T3 PCM missing=%u triggers=%u audible=%u clipped=%u\n", boardd_t3.pcm.missing,
                     boardd_t3.triggers, boardd_t3.audible, boardd_t3.clipped);
    if (type == 14) {
        if (boardd_netlist_active) gvnet48_print_stats();
        boardd_vic_report();
    }
    // queued is the distance from read to write in the ring. The mask needs a power-of-two size
    // and also handles a write index that has wrapped: write = 5 and read = BOARD_RING_SIZE - 3
    // give 8.
    std::fprintf(stderr, "DEDICATED_AUDIO samples=%u underruns=%u queued=%u\n", a.produced, a.underruns,
                 (a.ring.write - a.ring.read) & (BOARD_RING_SIZE - 1));
    // Types without a case print no line of their own and go straight on to the state dump.
    switch (type) {
    case 28: g80v_report_tail(stderr); break;
    case 27:
        std::fprintf(stderr,
                     "DJBOY subPC=%04x subTicks=%lu beastPC=%04x beastErrors=%lu beastCycles=%lu replies=%u "
                     "soundCommands=%u samplesTriggered=%u bankCopies=%u reset=%u\n",
                     static_cast<unsigned>(boardd_cpus[2].context.pc), static_cast<ul>(boardd_cpus[2].ticks),
                     static_cast<unsigned>(boardd_djboy_mcu.pc), static_cast<ul>(boardd_djboy_mcu.illegal),
                     static_cast<ul>(boardd_djboy_mcu.cycles), boardd_djboy.replies, boardd_djboy.commands,
                     boardd_djboy.triggers, boardd_djboy.bank_copies, boardd_djboy.cpu2_held);
        // The program counters and tick count above belong to two more processors: slot 2 of
        // boardd_cpus and the microcontroller.
        break;
    case 26:
        std::fprintf(stderr, "WITCH protectionReads=%u bankCopies=%u samplesTriggered=%u bank=%u irq=%u,%u\n", 0u,
                     boardd_t26.bank_copies, boardd_t26.starts, boardd_t26.bank, boardd_t26.irq_latch[0],
                     boardd_t26.irq_latch[1]);
        break;
    case 25:
        std::fprintf(stderr, "FLOWER slavePC=%04x slaveTicks=%lu commands=%u triggers=%u\n",
                     static_cast<unsigned>(boardd_cpus[2].context.pc), static_cast<ul>(boardd_cpus[2].ticks),
                     boardd_t25.commands, boardd_t25.starts);
        break;
    case 24:
        std::fprintf(stderr, "ALPHA83 variant=%u PC=%04x errors=%u writes=%u bus=%u watchdog=%u\n", boardd_t24.variant,
                     static_cast<unsigned>(alpha83_state.pc), alpha83_state.errors, alpha83_state.writes,
                     alpha83_state.bus, boardd_t24.status);
        break;
    case 19:
        std::fprintf(stderr, "KICK48 banksCopied=%u dial=%u,%u ppi=%02x,%02x variant=%u\n", boardd_t19.banks_copied,
                     boardd_t19.dial[0], boardd_t19.dial[1], boardd_t19.ppi[3], boardd_t19.ppi[7], boardd_t19.variant);
        break;
    case 15: case 16: {
        const BoarddT3State& t = boardd_t3;
        std::fprintf(stderr, "T3 commands=%lu stars=%lu spriteLines=%lu writes=%lu PPI=%02x,%02x,%02x,%02x\n",
                     static_cast<ul>(t.commands), static_cast<ul>(t.stars), static_cast<ul>(t.sprite_lines),
                     static_cast<ul>(t.writes), t.ppi[0], t.ppi[1], t.ppi[2], t.ppi[3]);
        // Types 15 and 16 get this file in addition to DSTATE.BIN, which is written after the
        // switch.
        write_t3_state();
        break;
    }
    case 12: {
        const BoarddTurboState& t = boardd_turbo;
        std::fprintf(stderr,
                     "TURBO dialreads=%lu steerframes=%lu gearshifts=%lu ledwrites=%lu collisionlines=%lu clears=%lu "
                     "soundwrites=%lu missing=%u\n",
                     static_cast<ul>(t.dial_reads), static_cast<ul>(t.steer_frames), static_cast<ul>(t.gear_shifts),
                     static_cast<ul>(boardd_digit_ram.writes), static_cast<ul>(t.collision_lines), static_cast<ul>(t.clears),
                     static_cast<ul>(boardd_sound_writes), t.pcm.missing);
        // This writes TSTATE.BIN, again in addition to the common dump.
        write_turbo_state();
        break;
    }
    default: break;
    }
    // The dump runs for each board type, after the report lines, so a failure to open its file
    // costs none of the printed output.
    write_state_dump();
}
