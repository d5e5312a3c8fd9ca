// Sound CPU of the 68000 boards.
#include "sound/snd_z80.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boards68k/board16.h"
#include "core/exit.h"
#include "platform/platform.h"
#include "sound/fm_opn.h"
#include "sound/rf5c68.h"
#include "sound/road_sound.h"
#include "sound/segapcm.h"
#include "sound/snd_commands.h"
#include "sound/snd_setup.h"
#include "sound/sound_seam.h"
#include "sound/upd7751.h"
#include "sound/upd7759_speech.h"
#include "sound/upd7759_stream.h"

// Runs the sound Z80 of the 68000 boards and connects it to the FM, PCM and speech models.
// snd_subboard_init builds the memory and port lists for a board type and resets the CPU; after
// that snd_z80_run or snd_s18_z80_run spends cycles, carrying any overrun into the next call. The
// Mega-Play section keeps two CPUs and swaps each one in and out of the single shared z80_context.
// snd_bank changes meaning with the board: a byte offset for type 1 and for streamed speech, but
// the raw six-bit port value where snd_upd7759_port_offset decodes it.
uint32_t snd_bank = 0;
uint8_t snd_fm_address = 0;
uint8_t snd_command_pending = 0;
uint32_t snd_command_writes = 0, snd_command_accepted = 0;
int32_t snd_z80_carry = 0;
int32_t snd_s18_carry = 0;
int32_t snd_s18_timers[4];
uint8_t snd_s18_fm_line = 0;
uint32_t snd_z80_errors = 0;
uint32_t snd_s18_fm_writes = 0, snd_s18_command_reads = 0;
uint8_t snd_upd7759_start_mark = 0;
int32_t snd_z80_type = 0;
uint8_t snd_mp_z80_ram[0x10000];

namespace {

constexpr uint32_t LIST_END = 0xFFFF;

// The lists in force (each ends with a terminator entry).
Z80MemRange mem_read_list[4];
// One slot is kept for the terminator, so a map can hold at most three entries.
Z80MemRange mem_write_list[4];
Z80PortRange port_in_list[2];
Z80PortRange port_out_list[2];

uint8_t opn_address[4];                 // type 1 boards: address latch of OPN chips 0-3
uint8_t s18_report_registered = 0;
uint8_t timed_report_registered = 0;

// ---- memory handlers -------------------------------------------------------------

void drop_write(uint32_t, uint32_t, Z80MemRange*) {}

// System 18 maps an 8 KB ROM window: address 0xA000 gives offset 0, added to the bank. On the
// other boards a read at 0xA512 returns 0xA5, whatever the bank.
uint32_t type1_bank_read(uint32_t a, Z80MemRange*) {
    if (s18_board_kind) return snd_rom_byte(snd_rom_data, snd_rom_size, snd_bank + (a & 0x1FFF));
    return (a >> 8) & 0xFF;  // the page's own high byte: the voice model learns the source page
}
uint32_t type1_pcm_read(uint32_t a, Z80MemRange*) {
    return s18_board_kind ? rf5c68_read(a & 0x1FFF) : snd_z80_ram[a & 0xFFFF];
}
// On the boards other than System 18 the address is cut to its low four bits, so the voice
// registers repeat every 16 bytes.
void type1_pcm_write_a(uint32_t a, uint32_t v, Z80MemRange*) {
    if (s18_board_kind) rf5c68_write(a & 0x1FFF, static_cast<uint8_t>(v));
    else rf5c68_voice_write(static_cast<int32_t>(a & 0xF), static_cast<uint8_t>(v));
}
// On the boards other than System 18 only a write to the first byte of a page counts. It is passed
// on as register 255, which the low-nibble registers of type1_pcm_write_a can never produce.
void type1_pcm_write_b(uint32_t a, uint32_t v, Z80MemRange*) {
    if (s18_board_kind) rf5c68_write(a & 0x1FFF, static_cast<uint8_t>(v));
    else if ((a & 0xFF) == 0) rf5c68_voice_write(255, static_cast<uint8_t>(v));  // a page start
}

uint32_t segapcm_window_read(uint32_t a, Z80MemRange*) { return segapcm_read(a & 0xFF); }
void segapcm_window_write(uint32_t a, uint32_t v, Z80MemRange*) {
    // The RAM copy is not what the Z80 reads back: segapcm_window_read asks the chip model.
    snd_z80_ram[a & 0xFFFF] = static_cast<uint8_t>(v);
    segapcm_write(a & 0xFF, static_cast<uint8_t>(v));
}

uint32_t latch_map_read(uint32_t a, Z80MemRange*) { return a == 0xE800 ? snd_command_latch : 0xFF; }
// Addresses 0x8000-0xDFFF show 24 KB of speech ROM: with a bank of 0x4000, address 0x9000 reads
// offset 0x5000. Above that only 0xE800 holds data, the command latch.
uint32_t streamed_map_read(uint32_t a, Z80MemRange*) {
    if (a == 0xE800) return snd_command_latch;
    if (a < 0xE000) return snd_rom_byte(snd_speech_data, snd_speech_size, snd_bank + (a - 0x8000));
    return 0xFF;
}

// ---- list building ----------------------------------------------------------------

template <class E>
void end_list(E* list, int n) {
    // Writes slot n, so the array needs n + 1 entries. Clearing the slot first removes handlers
    // left from an earlier set-up.
    list[n] = E{};
    list[n].low = LIST_END;
}
// The handler's type picks this overload or the write one below, so one name serves both kinds of
// list.
void mem_entry(Z80MemRange* list, int i, uint32_t low, uint32_t high, Z80MemReadFn fn) {
    snd_z80_read_entry(list, i, low, high, fn);
}
void mem_entry(Z80MemRange* list, int i, uint32_t low, uint32_t high, Z80MemWriteFn fn) {
    snd_z80_write_entry(list, i, low, high, fn);
}

// One range covers the 256 ports; the handlers decode the port themselves.
void install_ports(Z80PortInFn in, Z80PortOutFn out) {
    port_in_list[0] = Z80PortRange{};
    port_in_list[0].low = 0x00;
    port_in_list[0].high = 0xFF;
    port_in_list[0].in = in;
    end_list(port_in_list, 1);
    port_out_list[0] = Z80PortRange{};
    port_out_list[0].low = 0x00;
    port_out_list[0].high = 0xFF;
    port_out_list[0].out = out;
    end_list(port_out_list, 1);
}

void install_lists(int reads, int writes) {
    end_list(mem_read_list, reads);
    end_list(mem_write_list, writes);
    z80_context.mem_read = mem_read_list;
    z80_context.mem_write = mem_write_list;
    z80_context.port_in = port_in_list;
    z80_context.port_out = port_out_list;
}

// ---- ports ------------------------------------------------------------------------

// The emulated FM status: reads while the countdown runs keep the timer flags.
uint32_t fm_status_read() {
    // The value is taken before the flags drop, so a countdown of 2 lets three reads see the flags
    // and the fourth sees them clear.
    uint32_t v = snd_fm_status;
    if (snd_fm_status_count > 0) snd_fm_status_count--;
    else snd_fm_status &= ~3u;
    return v;
}

// Reduces mirrored ports to one number per 64-port block: 0x47 becomes 0x40 and 0x95 becomes 0x80.
// The lowest block keeps its odd or even bit, so 0x3F becomes 1, the data port.
uint32_t fold(uint32_t p) {
    if (p < 0x40) return p & 1;
    if (p < 0x80) return 0x40;
    if (p < 0xC0) return 0x80;
    return 0xC0;
}

}  // namespace

void snd_z80_read_entry(Z80MemRange* list, int i, uint32_t low, uint32_t high, Z80MemReadFn fn) {
    list[i] = Z80MemRange{};
    list[i].low = low;
    list[i].high = high;
    list[i].read = fn;
}
void snd_z80_write_entry(Z80MemRange* list, int i, uint32_t low, uint32_t high, Z80MemWriteFn fn) {
    list[i] = Z80MemRange{};
    list[i].low = low;
    list[i].high = high;
    list[i].write = fn;
}
void snd_z80_list_end(Z80MemRange* list, int i) { end_list(list, i); }

// Above 32 KB of speech data the low four bank bits pick a 16 KB bank: 5 gives 0x14000. Otherwise
// bits 2-3, and for value 3 also bits 4-5, pick a block of size s, and the low bits pick a bank
// inside it. With s 0x8000 and bank 0x1D the block base is 3 * s = 0x18000 and bit 0 adds 0x4000,
// giving 0x1C000. The s - 1 mask needs a size that is a power of two.
uint32_t snd_upd7759_port_offset() {
    const uint32_t s = snd_speech_size, b = snd_bank;
    if (s > 0x8000) return (b & 0xF) << 14;
    uint32_t base = 0;
    switch ((b >> 2) & 3) {
    case 1: base = s; break;
    case 3: base = ((b >> 4) & 3) == 1 ? s * 3 : ((b >> 4) & 3) == 2 ? s * 2 : 0; break;
    default: break;
    }
    return ((s - 1) & (b << 14) & 0x3C000) + base;
}

namespace {

// Writes work in pairs. With the mark set, the value is ignored and an NMI is raised; the next
// write carries the page number, starts the speech at that page of the current bank and sets the
// mark again. snd_subboard_init sets the mark, so the first write after it is the NMI one.
void sample_port_write(uint32_t v) {
    if (snd_upd7759_start_mark) {
        snd_upd7759_start_mark = 0;
        z80_nmi();
        return;
    }
    if (snd_speech_upd7759) upd7759_speech_start(static_cast<int32_t>(snd_upd7759_port_offset() + v * 256));
    snd_upd7759_start_mark = 1;
}

void opn_write(uint32_t port, uint32_t v) {
    int chip;
    switch (port & ~1u) {
    case 0x80: chip = 0; break;
    case 0x82: chip = 1; break;
    case 0x90: chip = 2; break;
    case 0x92: chip = 3; break;
    default: return;
    }
    if (!(port & 1)) {
        opn_address[chip] = static_cast<uint8_t>(v);
        return;
    }
    // Register 0x28 is the key on/off register. When bit 2 of the value is set, the key goes to
    // the odd chip of the pair with bits 2 and 3 cleared: 0xF5 written to chip 0 becomes 0xF1 on
    // chip 1.
    uint8_t reg = opn_address[chip];
    if (reg == 0x28 && (v & 4)) fm_ym2203_write(chip | 1, 0x28, static_cast<int32_t>(v & 0xF3));
    else fm_ym2203_write(chip, reg, static_cast<int32_t>(v));
}

// ---- reports ----------------------------------------------------------------------

void s18_report() {
    const Z80Context& c = z80_context;
    std::fprintf(stderr,
                 "S18 Z80 PC=%04x SP=%04x AF=%04x IFF=%lu HALT=%lu errors=%lu FMwrites=%lu command_reads=%lu "
                 "pending=%u irq=%u timers=%ld,%ld\n",
                 c.pc, c.sp, c.af, static_cast<unsigned long>(c.iff1), static_cast<unsigned long>(c.halted),
                 static_cast<unsigned long>(snd_z80_errors), static_cast<unsigned long>(snd_s18_fm_writes),
                 static_cast<unsigned long>(snd_s18_command_reads), snd_command_pending, snd_s18_fm_line,
                 static_cast<long>(snd_s18_timers[0]), static_cast<long>(snd_s18_timers[1]));
    // With this variable set, the Z80 memory is also dumped to the working directory, replacing an
    // earlier dump.
    if (std::getenv("VLD_UI_EVENTS")) {
        if (FILE* f = std::fopen("S18Z80.BIN", "wb")) {
            std::fwrite(snd_z80_ram, 1, sizeof snd_z80_ram, f);
            std::fclose(f);
        }
    }
}

void timed_irq_report() {
    std::printf("Timed sound IRQ writes=%lu accepted=%lu pending=%d cpu_errors=%lu\n",
                static_cast<unsigned long>(snd_command_writes), static_cast<unsigned long>(snd_command_accepted),
                snd_command_pending, static_cast<unsigned long>(snd_z80_errors));
    if (snd_upd7759_streamed) upd7759s_print_stats();
}

void register_timed_report() {
    // One set-up can get here twice, when profile 3 and streamed speech are both in force; the
    // flag keeps the report from printing twice.
    if (timed_report_registered) return;
    timed_report_registered = 1;
    emu_register_exit_handler(timed_irq_report);
}

}  // namespace

uint32_t snd_z80_port_in(uint32_t port, Z80PortRange*) {
    uint32_t p = port & 0xFF;
    // Road boards answer before any folding and use their own status and command sources; the
    // command read is given the Z80's HL as well.
    if (road_board_kind) {
        if (p >= 0x40 && p < 0x80) return road_sound_read_command(z80_context.hl);
        if (p < 0x40) return road_snd.fm_status;
        return 0xFF;
    }
    // Boards that are not folded answer only at the exact ports 1 and 0xC0.
    if (snd_upd7759_streamed || board16a_enabled) p = fold(p);
    if (snd_upd7759_streamed && p == 0x80) return upd7759s_busy();
    if (p == 0xC0) return snd_command_latch;
    if (p == 1) return fm_status_read();
    return 0;
}

void snd_z80_port_out(uint32_t port, uint32_t value, Z80PortRange*) {
    uint32_t p = port & 0xFF;
    const uint8_t v = static_cast<uint8_t>(value);
    // On streamed boards control and data writes return here, so they never reach the switch and
    // leave its snd_bank case unused.
    if (snd_upd7759_streamed) {
        p = fold(p);
        if (p == 0x40) return upd7759s_control(v);
        if (p == 0x80) return upd7759s_data(v);
    } else if (board16a_enabled) {
        // Comes before the port is decoded, so it runs on each port write of these boards, FM
        // writes included.
        upd7751_run();
        p = fold(p);
        if (p == 0x80) return upd7751_command(v);
        // There is no return here: the value also goes on to the FM chip through case 1 below.
        if (p == 1 && snd_fm_address == 0x1B) upd7751_control(v);
    }
    // This folds 0x40 and 0x80 to 0, so the bank and sample cases cannot be reached on road
    // boards.
    if (road_board_kind) p &= 0x3F;
    switch (p) {
    case 0: snd_fm_address = v; break;
    case 1:
        if (road_board_kind) road_fm_write(snd_fm_address, v);
        else if (snd_fm_write) snd_fm_write(0, snd_fm_address, v);
        break;
    case 0x40: snd_bank = v & 0x3F; break;
    case 0x80: sample_port_write(v); break;
    default: break;
    }
}

uint32_t snd_z80_type1_in(uint32_t port, Z80PortRange*) {
    const uint32_t p = port & 0xFF;
    if (s18_board_kind) {
        // Bit 4 selects the chip and the low two bits its port: 0x92 is chip 1, port 2.
        if (p >= 0x80 && p < 0xA0) return static_cast<uint32_t>(fm_ym3438_read_status((p >> 4) & 1, p & 3)) & 0xFF;
        if (p >= 0xC0 && p < 0xE0) {
            snd_s18_command_reads++;
            // Reading the latch is what acknowledges a command here; snd_s18_z80_run raises no
            // interrupt for commands.
            snd_command_pending = 0;
            return snd_command_latch;
        }
        return 0;
    }
    if (p == 0x80) return fm_status_read();
    if (p == 0xC0) return snd_command_latch;
    return 0;
}

void snd_z80_type1_out(uint32_t port, uint32_t value, Z80PortRange*) {
    const uint32_t p = port & 0xFF;
    if (s18_board_kind) {
        if (p >= 0x80 && p < 0xA0) {
            fm_ym3438_write((p >> 4) & 1, p & 3, static_cast<int32_t>(value & 0xFF));
            snd_s18_fm_writes++;
        } else if (p >= 0xA0 && p < 0xC0) {
            snd_bank = (value & 0xFF) << 13;
        } else if (p >= 0xC0 && p < 0xE0) {
            s18_sound_to_main_write(static_cast<uint8_t>(value));
        }
        return;
    }
    if (p == 0xA0) {
        // The top two bits select a base and the low five an 8 KB bank within it: 0x83 gives
        // 0x6000 + 0x60000 = 0x66000. With the top bits zero the value is simply shifted, so 5
        // gives 0xA000.
        static const uint32_t high_bases[4] = {0, 0x20000, 0x60000, 0xA0000};
        uint32_t top = (value >> 6) & 3;
        snd_bank = top ? (((value & 0xFF) << 13) & 0x3E000) + high_bases[top] : (value & 0xFF) << 13;
        return;
    }
    opn_write(p, value);
}

void snd_subboard_init(int32_t type) {
    if (gcs_verbose) std::printf("Z80: initialize for type %d subboard\n", static_cast<int>(type));
    // Has to come first, since the context fields are filled in afterwards; the reset comes last,
    // once the lists are in place.
    z80_init();
    z80_context.mem_base = snd_z80_ram;
    z80_road_iff = road_board_kind ? 1 : 0;
    snd_z80_type = type;
    int reads = 0, writes = 0;
    if (type == 1) {
        mem_entry(mem_read_list, reads++, 0xA000, 0xBFFF, type1_bank_read);
        mem_entry(mem_read_list, reads++, 0xC000, 0xDFFF, type1_pcm_read);
        mem_entry(mem_write_list, writes++, 0xC000, 0xCFFF, type1_pcm_write_a);
        mem_entry(mem_write_list, writes++, 0xD000, 0xDFFF, type1_pcm_write_b);
        install_ports(snd_z80_type1_in, snd_z80_type1_out);
    } else {
        if (type == 2 || type == 3) {
            mem_entry(mem_read_list, reads++, 0xF000, 0xF0FF, segapcm_window_read);
            mem_entry(mem_write_list, writes++, 0xF000, 0xF0FF, segapcm_window_write);
        } else {
            // Fills the 16 KB window with page numbers instead of sample data: address 0x9234
            // holds 0x12. When the program sends that byte to the sample port, sample_port_write
            // multiplies it by 256 and gets back the page's offset, 0x1200.
            for (uint32_t a = 0x8000; a < 0xC000; a++) snd_z80_ram[a] = static_cast<uint8_t>((a - 0x8000) >> 8);
            snd_upd7759_start_mark = 1;
        }
        install_ports(snd_z80_port_in, snd_z80_port_out);
    }

    // Zeroing the counts drops the entries made above, so this map replaces the type's own. Writes
    // below 0xF800 are discarded, which protects the program in low memory and leaves only the top
    // 2 KB writable.
    if (board16a_enabled || board16_b12_profile == 3) {
        reads = writes = 0;
        mem_entry(mem_read_list, reads++, 0x8000, 0xF7FF, latch_map_read);
        mem_entry(mem_write_list, writes++, 0x0000, 0xF7FF, drop_write);
        if (board16_b12_profile == 3) {
            z80_ldir_stepwise = 1;
            register_timed_report();
        }
    }
    // Replaces the map once more, also one built just above for profile 3. The write protection is
    // installed only together with stepwise block copies.
    if (snd_upd7759_streamed) {
        reads = writes = 0;
        z80_ldir_stepwise = (board16_b12_profile != 0 || board16_5797 || board16_variant > 2) ? 1 : 0;
        mem_entry(mem_read_list, reads++, 0x8000, 0xF7FF, streamed_map_read);
        if (z80_ldir_stepwise) mem_entry(mem_write_list, writes++, 0x0000, 0xF7FF, drop_write);
        upd7759s_reset();
        register_timed_report();
    }
    install_lists(reads, writes);
    if (road_board_kind) snd_road_setup();

    if (gcs_verbose) std::printf("Z80 Reset!\n");
    z80_reset();
    upd7751_reset();
}

// The pending state is a flag, not a queue: two signals before the CPU accepts one give a single
// interrupt, and the counters then read 2 writes and 1 accepted.
void snd_z80_signal_command() {
    snd_command_pending = 1;
    snd_command_writes++;
}

// The carry holds cycles already run beyond what was asked for. With a slice of 128 and a carry of
// 10 the CPU is asked for 118; if it runs 125, the new carry is 7. A slice fully covered by the
// carry is skipped.
void snd_z80_run(int32_t cycles) {
    while (cycles > 0) {
        int32_t slice = cycles < 128 ? cycles : 128;
        cycles -= slice;
        if (snd_z80_carry >= slice) {
            snd_z80_carry -= slice;
            continue;
        }
        // Tested once per slice, so a command waits for a slice boundary and for the program to
        // enable interrupts; until then it stays pending.
        if (snd_command_pending && z80_context.iff1) {
            snd_command_pending = 0;
            snd_command_accepted++;
            z80_int(0xFF);
        }
        win_prof_begin(20);
        uint32_t r = z80_exec(slice - snd_z80_carry);
        win_prof_end(20);
        // The counter goes up on each error, but only the first one is printed.
        if (r != Z80_OUT_OF_CYCLES && snd_z80_errors++ == 0)
            std::fprintf(stderr, "Z80 invalid opcode at %04lx\n", static_cast<unsigned long>(r));
        int32_t executed = static_cast<int32_t>(z80_elapsed);
        snd_z80_carry = executed - (slice - snd_z80_carry);
        // Passes the cycles really executed, overrun included, so skipped slices need no clocking
        // of their own.
        if (snd_upd7759_streamed) upd7759s_clock(executed);
    }
}

void snd_s18_fm_timer_cb(int32_t chip, int32_t timer, double seconds) {
    if (chip < 0 || chip > 1) return;
    // Slots are ordered chip * 2 + timer. The time becomes Z80 cycles at 8 MHz, rounded to
    // nearest: 1 ms gives 8000. A time of zero or less stops the timer.
    snd_s18_timers[chip * 2 + (timer & 1)] = seconds > 0 ? static_cast<int32_t>(seconds * 8000000.0 + 0.5) : 0;
}

void snd_s18_fm_irq_cb(int32_t chip, int32_t level) {
    // Chip 1's line is ignored; only chip 0 can interrupt the Z80.
    if (chip == 0) snd_s18_fm_line = level ? 1 : 0;
}

void snd_s18_z80_run(int32_t cycles) {
    if (!s18_report_registered) {
        s18_report_registered = 1;
        emu_register_exit_handler(s18_report);
    }
    if (snd_s18_carry >= cycles) {
        snd_s18_carry -= cycles;
        return;
    }
    const int32_t remaining = cycles - snd_s18_carry;
    int32_t done = 0;
    while (done < remaining) {
        // The line is a level and is not cleared here. If the FM model has not lowered it by the
        // time the program enables interrupts again, another interrupt follows at the next slice.
        if (snd_s18_fm_line && z80_context.iff1) {
            z80_context.iff1 = 0;
            z80_int(0xFF);
        }
        int32_t slice = remaining - done < 256 ? remaining - done : 256;
        uint32_t r = z80_exec(slice);
        if (r != Z80_OUT_OF_CYCLES && snd_z80_errors++ == 0)
            std::fprintf(stderr, "S18 Z80 invalid opcode at %04lx\n", static_cast<unsigned long>(r));
        int32_t e = static_cast<int32_t>(z80_elapsed);
        // Without this a slice that reports no progress would leave done unchanged and the loop
        // would never end.
        if (e <= 0) e = slice;
        for (int t = 0; t < 4; t++) {
            if (snd_s18_timers[t] <= 0) continue;
            snd_s18_timers[t] -= e;
            if (snd_s18_timers[t] <= 0) {
                // Cleared before the call, so that a reload through snd_s18_fm_timer_cb during it
                // is kept. Cycles past the expiry are dropped, not taken off the next period.
                snd_s18_timers[t] = 0;
                fm_ym3438_timer_expired(t >> 1, t & 1);
            }
        }
        done += e;
    }
    // With 1000 cycles asked and a carry of 20, 980 remain; if 985 were run, 5 are carried on.
    snd_s18_carry = done - remaining;
}

// ---- Mega-Play --------------------------------------------------------------------

namespace {

struct MpZ80 {
    Z80Context context;
    // Kept apart because the core holds it outside Z80Context, behind z80_iff2_ptr.
    uint32_t iff2;
    int32_t carry;
    uint32_t errors;
    uint32_t ticks;
};
MpZ80 mp_z80[2];
// The handlers are not told which CPU calls them, so this must name the running one; mp_select
// sets it.
int32_t mp_current = 0;

Z80MemRange mp_read_list[2], mp_write_list[2];
Z80PortRange mp_in_list[2], mp_out_list[2];

uint32_t mp_read(uint32_t a, Z80MemRange*) { return mp_z80_read(mp_current, static_cast<uint16_t>(a)); }
void mp_write(uint32_t a, uint32_t v, Z80MemRange*) {
    mp_z80_write(mp_current, static_cast<uint16_t>(a), static_cast<uint8_t>(v));
    // Done after each write with no address test, so a write that changes the bank takes effect
    // before the next access.
    mp_update_bank_window(mp_current);
}
uint32_t mp_in(uint32_t p, Z80PortRange*) { return mp_z80_port_read(mp_current, static_cast<uint16_t>(p)); }
void mp_out(uint32_t p, uint32_t v, Z80PortRange*) {
    mp_z80_port_write(mp_current, static_cast<uint16_t>(p), static_cast<uint8_t>(v));
}

// Pairs with mp_save: whatever runs in between must be saved again, or this CPU's progress is not
// stored in mp_z80.
void mp_select(int32_t n) {
    mp_current = n;
    z80_set_context(&mp_z80[n].context);
    *z80_iff2_ptr = mp_z80[n].iff2;
}
void mp_save(int32_t n) {
    z80_get_context(&mp_z80[n].context);
    mp_z80[n].iff2 = *z80_iff2_ptr;
}

}  // namespace

void snd_mp_z80_init() {
    mem_entry(mp_read_list, 0, 0x0000, 0xFFFF, mp_read);
    end_list(mp_read_list, 1);
    mem_entry(mp_write_list, 0, 0x0000, 0xFFFF, mp_write);
    end_list(mp_write_list, 1);
    mp_in_list[0] = Z80PortRange{};
    mp_in_list[0].high = 0xFF;
    mp_in_list[0].in = mp_in;
    end_list(mp_in_list, 1);
    mp_out_list[0] = Z80PortRange{};
    mp_out_list[0].high = 0xFF;
    mp_out_list[0].out = mp_out;
    end_list(mp_out_list, 1);
    for (int n = 0; n < 2; n++) {
        mp_z80[n] = MpZ80{};
        Z80Context& c = mp_z80[n].context;
        // CPU 1 uses the same memory array as the single sound Z80 of the other boards.
        c.mem_base = n == 0 ? snd_mp_z80_ram : snd_z80_ram;
        c.mem_read = mp_read_list;
        c.mem_write = mp_write_list;
        c.port_in = mp_in_list;
        c.port_out = mp_out_list;
        // Needs the pointers set above, because the reset loads this context, resets it and saves
        // it back.
        snd_mp_z80_reset(n);
    }
}

void snd_mp_z80_reset(int32_t n) {
    if (n < 0 || n > 1) return;
    mp_select(n);
    z80_reset();
    mp_save(n);
    // Ticks and errors are kept across a reset; only the init clears them.
    mp_z80[n].carry = 0;
}

// Runs the cycles in one piece, so there is at most one interrupt per call. deliver is not
// remembered: if interrupts are off, or the carry covers the whole call, the caller has to ask
// again. With 500 cycles and a carry of 12 the CPU is asked for 488; if it runs 495, the new carry
// is 7.
void snd_mp_z80_run(int32_t n, int32_t cycles, int32_t deliver) {
    if (n < 0 || n > 1) return;
    MpZ80& z = mp_z80[n];
    if (z.carry >= cycles) {
        z.carry -= cycles;
        return;
    }
    mp_select(n);
    if (deliver && z80_context.iff1) {
        z80_context.iff1 = 0;
        z80_int(0xFF);
    }
    uint32_t r = z80_exec(cycles - z.carry);
    if (r != Z80_OUT_OF_CYCLES && z.errors++ == 0)
        std::fprintf(stderr, "MP Z80%u invalid opcode %04lx\n", static_cast<unsigned>(n), static_cast<unsigned long>(r));
    int32_t e = static_cast<int32_t>(z80_elapsed);
    z.ticks += static_cast<uint32_t>(e);
    z.carry = e + z.carry - cycles;
    mp_save(n);
}

void snd_mp_z80_print_stats() {
    for (int n = 0; n < 2; n++) {
        // Reads the saved contexts, so the values are those of the last mp_save.
        const Z80Context& c = mp_z80[n].context;
        std::fprintf(stderr, "MP Z80%u PC=%04x SP=%04x ticks=%lu errors=%lu IRQ=%lu mode=%lu\n", static_cast<unsigned>(n),
                     c.pc, c.sp, static_cast<unsigned long>(mp_z80[n].ticks),
                     static_cast<unsigned long>(mp_z80[n].errors), static_cast<unsigned long>(c.int_count),
                     static_cast<unsigned long>(c.int_mode));
    }
}

// Clears state but builds no memory map: snd_subboard_init or snd_mp_z80_init has to follow before
// a CPU runs. snd_z80_ram is left untouched.
void snd_z80_init() {
    snd_bank = 0;
    snd_fm_address = 0;
    snd_command_pending = 0;
    snd_command_writes = snd_command_accepted = 0;
    snd_z80_carry = snd_s18_carry = 0;
    std::memset(snd_s18_timers, 0, sizeof snd_s18_timers);
    snd_s18_fm_line = 0;
    snd_z80_errors = 0;
    snd_s18_fm_writes = snd_s18_command_reads = 0;
    snd_upd7759_start_mark = 0;
    snd_z80_type = 0;
    std::memset(opn_address, 0, sizeof opn_address);
    s18_report_registered = timed_report_registered = 0;
    std::memset(snd_mp_z80_ram, 0, sizeof snd_mp_z80_ram);
    for (MpZ80& z : mp_z80) z = MpZ80{};
    mp_current = 0;
    z80_init();
}
