// Sound board of the road, X and Y boards.
#include "sound/road_sound.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boards68k/board16.h"
#include "core/exit.h"
#include "core/gcs/gcs.h"
#include "core/hash.h"
#include "cpuz80/z80.h"
#include "platform/platform.h"
#include "sound/snd_setup.h"
#include "sound/snd_z80.h"
#include "sound/sound_seam.h"

// Keeps the sound CPU, the FM timers and the PCM chip in step by counting the same cycles.
// snd_road_z80_run works in slices of at most 64 cycles; after each, the cycles spent go to
// segapcm_advance and to the timers, whose flags can interrupt the CPU at the next slice. CPU
// writes reach the PCM and FM registers through map_write. pcm_step mixes the channels into
// queues, from which segapcm_resample takes left and right. On kind 17 the run call only executes
// the CPU. snd_road_setup must come first, because it installs the memory map.
RoadSound road_snd;
SndQueue16 road_queue_left, road_queue_right, road_queue_mono;

namespace {

FILE* trace_csv = nullptr;
FILE* trace_pcm = nullptr;
bool reference_path = false;       // VLD_AUDIO_REFERENCE44: channel values from the registers
Z80MemRange read_list[2], write_list[2];

bool hang_kind() { return road_board_kind == 1 || road_board_kind == 2 || road_board_kind == 4; }
int first_channel() { return hang_kind() ? 8 : 0; }
uint32_t step_cycles() { return hang_kind() ? 64 : 128; }
int timer_register() { return hang_kind() ? 0x27 : 0x14; }

// Decodes the registers of one channel into the form pcm_step uses. A channel has eight registers
// from 8 * c and its flags at 0x86 + 8 * c, so channel 2 uses 0x10-0x17 and 0x96.
RoadPcmChannel channel_from_registers(int c) {
    const uint8_t* r = road_snd.regs;
    RoadPcmChannel ch{};
    ch.position = road_snd.ch[c].position;
    // The sum wraps on purpose: end byte 0xFF becomes 0, which is the top byte the 24-bit position
    // has after running past the end.
    ch.end_value = (r[8 * c + 6] + 1u) & 0xFF;
    ch.loop_start = static_cast<uint32_t>(r[8 * c + 4] | r[8 * c + 5] << 8) << 8;
    uint8_t flags = r[0x86 + 8 * c];
    // The bank bits land on 64 KB steps: flags 0x30 select offset 0x30000, or 0x60000 on kind 18,
    // where five bits are used.
    if (road_board_kind == 18) ch.bank_offset = static_cast<uint32_t>(flags >> 3) << 16;
    else if (road_board_kind == 3 || road_board_kind > 4) ch.bank_offset = static_cast<uint32_t>(flags & 0x70) << 12;
    else ch.bank_offset = 0;
    ch.volume_sum = (r[8 * c + 2] & 0x7F) + (r[8 * c + 3] & 0x7F);
    ch.step = r[8 * c + 7];
    return ch;
}

// Called after each register write so that the cached values match the registers. The play
// position is kept, because changing a volume or step must not move a running channel.
void refresh_cache(int c) {
    uint32_t pos = road_snd.ch[c].position;
    road_snd.ch[c] = channel_from_registers(c);
    road_snd.ch[c].position = pos;
}

uint32_t rom_mask() {
    if (road_board_kind == 18) return 0x1FFFFF;
    if (road_board_kind >= 5) return 0x7FFFF;
    if (road_board_kind == 3) return 0x1FFFF;
    return 0xFFFF;
}

int32_t clamp16(int32_t v) { return std::clamp(v, -32768, 32767); }

void pcm_step() {
    const uint32_t mask = rom_mask();
    int32_t mono = 0, left = 0, right = 0;
    bool active = false;
    for (int c = first_channel(); c < 16; c++) {
        // A reference, since the chip itself sets bit 0 when a one-shot sound ends and the sound
        // CPU can read that back. The cached bank offset does not depend on bit 0, so no refresh
        // is needed.
        uint8_t& flags = road_snd.regs[0x86 + 8 * c];
        RoadPcmChannel& live = road_snd.ch[c];
        if (flags & 1) {
            live.position &= ~0xFFu;
            continue;
        }
        RoadPcmChannel ch = reference_path ? channel_from_registers(c) : live;
        // The end is tested before the fetch, so the end page itself is played in full. Bit 1 of
        // the flags makes the channel stop here; otherwise it jumps to the loop start and still
        // gives a sample in this step.
        if ((live.position >> 16) == ch.end_value) {
            if (flags & 2) {
                flags |= 1;
                continue;
            }
            live.position = ch.loop_start;
        }
        uint32_t addr = hang_kind() ? (live.position >> 8) & 0xFFFF : (ch.bank_offset + (live.position >> 8)) & mask;
        int32_t s = addr < snd_rom_size && snd_rom_data ? snd_rom_data[addr] : (road_board_kind == 18 ? 0xFF : 0);
        live.position = (live.position + ch.step) & 0xFFFFFF;
        // Samples are unsigned with 128 as the middle. A byte of 228 gives 100; with volumes 64
        // and 32 that adds 6400 to the left, 3200 to the right and 4800, their mean, to mono.
        int32_t x = s - 128;
        left += x * (road_snd.regs[8 * c + 2] & 0x7F);
        right += x * (road_snd.regs[8 * c + 3] & 0x7F);
        mono += x * ch.volume_sum / 2;
        active = true;
    }
    if (active) road_snd.active_steps++;
    road_snd.sum_mono += clamp16(mono);
    road_snd.sum_left += clamp16(left);
    road_snd.sum_right += clamp16(right);
    road_snd.sum_steps++;
    // The phase counts output samples against 4000000 cycles per second. At 44100 Hz a 64-cycle
    // step adds 2822400, so from zero the first step gives no sample; the second reaches 5644800,
    // gives one averaged over both steps and leaves 1644800.
    road_snd.phase += static_cast<uint32_t>(snd_output_rate()) * (hang_kind() ? 64u : 128u);
    bool restart = true;
    while (road_snd.phase >= 4000000) {
        road_snd.phase -= 4000000;
        int32_t steps = road_snd.sum_steps ? road_snd.sum_steps : 1;
        int16_t m = static_cast<int16_t>(road_snd.sum_mono / steps);
        int16_t l = static_cast<int16_t>(road_snd.sum_left / steps);
        int16_t r = static_cast<int16_t>(road_snd.sum_right / steps);
        if (restart) {
            road_snd.sum_mono = road_snd.sum_left = road_snd.sum_right = road_snd.sum_steps = 0;
            restart = false;
        }
        if (trace_pcm) std::fwrite(&m, 2, 1, trace_pcm);
        road_snd.hash = fnv1a(road_snd.hash, &m, 2);
        uint32_t& w = road_queue_left.write;
        uint32_t& rd = road_queue_left.reader.read;
        // All three queues use the indices of the left one. When it is full, the reader is pushed
        // past the oldest sample so the newest is kept: with write at 5 and read at 6, read
        // becomes 7 and write 6.
        bool full = ((w + 1) & SND_QUEUE_MASK) == rd;
        if (full) {
            rd = (w + 2) & SND_QUEUE_MASK;
            road_snd.overflows++;
        }
        road_queue_mono.data[w] = m;
        road_queue_left.data[w] = l;
        road_queue_right.data[w] = r;
        w = (w + 1) & SND_QUEUE_MASK;
        road_snd.samples++;
    }
}

// Runs as an exit handler and also from road_sound_print_stats. It closes the trace files and
// clears their pointers, so a second call is harmless but tracing ends with the first.
void report() {
    const Z80Context& c = z80_context;
    std::fprintf(stderr,
                 "HANG SOUND ticks=%lu PC=%04x SP=%04x errors=%lu commands=%lu FMwrites=%lu PCMwrites=%lu "
                 "samples=%lu active=%lu hash=%08lx under=%lu over=%lu\n",
                 static_cast<unsigned long>(road_snd.ticks), c.pc, c.sp, static_cast<unsigned long>(road_snd.errors),
                 static_cast<unsigned long>(road_snd.commands), static_cast<unsigned long>(road_snd.fm_writes),
                 static_cast<unsigned long>(road_snd.pcm_writes), static_cast<unsigned long>(road_snd.samples),
                 static_cast<unsigned long>(road_snd.active_steps), static_cast<unsigned long>(road_snd.hash),
                 static_cast<unsigned long>(road_queue_left.reader.underflows),
                 static_cast<unsigned long>(road_snd.overflows));
    if (std::getenv("VLD_UI_EVENTS")) {
        if (FILE* f = std::fopen("HZ80.BIN", "wb")) {
            std::fwrite(snd_z80_ram, 1, sizeof snd_z80_ram, f);
            std::fclose(f);
        }
    }
    if (trace_csv) std::fclose(trace_csv);
    if (trace_pcm) std::fclose(trace_pcm);
    trace_csv = trace_pcm = nullptr;
}

// ---- the sound CPU's memory map ------------------------------------------------------

uint32_t map_read(uint32_t a, Z80MemRange*) {
    if (road_board_kind == 17) return a >= 0xA000 ? road_sound_z80_read(static_cast<uint16_t>(a)) : snd_z80_ram[a];
    if (hang_kind()) {
        // Masking with 0xC7FF repeats 2 KB of RAM through the 4 KB range: 0xC800 reads the same
        // byte as 0xC000.
        if (a >= 0xC000 && a < 0xD000) return snd_z80_ram[a & 0xC7FF];
        if (a >= 0xD000 && a < 0xE000) return road_snd.fm_status;
        if (a >= 0xE000 && a < 0xF000) return road_pcm_read(a & 0xFF);
        return 0xFF;
    }
    if (a >= 0xF000 && a < 0xF800) return road_pcm_read(a & 0xFF);
    return snd_z80_ram[a];
}

// Registered for the whole address space, unlike map_read, which starts at 0x8000. Outside kind
// 17, writes that match no range are dropped, so the sound program below 0x8000 cannot be
// overwritten.
void map_write(uint32_t a, uint32_t value, Z80MemRange*) {
    const uint8_t v = static_cast<uint8_t>(value);
    if (road_board_kind == 17) {
        if (a >= 0x8000 && a < 0xA000) snd_z80_ram[a] = v;
        else road_sound_z80_write(static_cast<uint16_t>(a), v);
        return;
    }
    if (hang_kind()) {
        if (a >= 0xC000 && a < 0xD000) snd_z80_ram[a & 0xC7FF] = v;
        else if (a >= 0xD000 && a < 0xE000) {
            // Odd addresses carry FM data for the register number last written to an even address,
            // so the CPU has to write the number first.
            if (a & 1) road_fm_write(road_snd.fm_address, v);
            else road_snd.fm_address = v;
        } else if (a >= 0xE000 && a < 0xF000) {
            road_pcm_write(a & 0xFF, v);
        }
        return;
    }
    if (a >= 0xF000 && a < 0xF800) road_pcm_write(a & 0xFF, v);
    else if (a >= 0xF800) snd_z80_ram[a] = v;
}

// Replaces the sound ROM by a new image of `size` bytes filled with `fill`.
uint8_t* new_rom_image(uint32_t size, uint8_t fill) {
    uint8_t* image = static_cast<uint8_t*>(std::malloc(size));
    if (!image) {
        std::fprintf(stderr, "HANG SOUND: out of memory\n");
        emu_exit(2);
    }
    std::memset(image, fill, size);
    return image;
}

// Copies bytes [from, from + length) of the old ROM to `to`, only as far as the ROM reaches.
void copy_piece(uint8_t* image, uint32_t to, uint32_t from, uint32_t length) {
    if (!snd_rom_data || from >= snd_rom_size) return;
    std::memcpy(image + to, snd_rom_data + from, std::min(length, snd_rom_size - from));
}

// The relaid-out image becomes the load's sound ROM block: the load frees the block it
// replaces and releases the image with the load's other blocks.
void adopt_image(uint8_t* image, uint32_t size) {
    gcs_own(&snd_rom_data, image);
    snd_rom_size = size;
}

// Spreads 32 KB ROM pieces over the 64 KB banks that the channel flags select. The pieces are
// copied before adopt_image, because that call gives up the old ROM they are read from.
void relayout_rom() {
    const int32_t k = road_board_kind;
    // Expects the ROM as loaded, not an image already spread out: the second 32 KB are taken from
    // 0x8000 and moved to 0x10000.
    if (k == 3) {
        uint8_t* image = new_rom_image(0x20000, 0);
        copy_piece(image, 0, 0, 0x8000);
        copy_piece(image, 0x10000, 0x8000, 0x8000);
        adopt_image(image, 0x20000);
    } else if (k > 4 && k != 17 && snd_rom_size < 0x60000) {
        uint8_t* image = new_rom_image(0x80000, 0xFF);
        // Rounded up so a partial last piece is copied too; at most eight fit the image. Each
        // piece appears twice in its bank, so address bit 15 makes no difference. A ROM of 0x18000
        // bytes fills banks 0-2 and leaves the rest 0xFF. The new size fails the test above, so a
        // second call changes nothing.
        uint32_t pieces = (snd_rom_size + 0x7FFF) / 0x8000;
        for (uint32_t p = 0; p < pieces && p < 8; p++) {
            copy_piece(image, 0x10000 * p, 0x8000 * p, 0x8000);
            copy_piece(image, 0x10000 * p + 0x8000, 0x8000 * p, 0x8000);
        }
        adopt_image(image, 0x80000);
    }
}

}  // namespace

void snd_road_setup() {
    const int32_t k = road_board_kind;
    if (k >= 5 && k <= 7) z80_ldir_stepwise = 1;
    relayout_rom();
    if (k == 17) std::memset(snd_z80_ram + 0x8000, 0, 0x8000);
    reference_path = std::getenv("VLD_AUDIO_REFERENCE44") != nullptr;
    if (const char* name = std::getenv("VLD_HANG_TRACE")) {
        char path[300];
        std::snprintf(path, sizeof path, "%s.csv", name);
        trace_csv = std::fopen(path, "w");
        std::snprintf(path, sizeof path, "%s.pcm", name);
        trace_pcm = std::fopen(path, "wb");
    }
    // The cycle count survives the reset; everything else in road_snd starts from zero.
    uint32_t ticks = road_snd.ticks;
    road_snd = RoadSound{};
    road_snd.ticks = ticks;
    // With all bits set, bit 0 of the flags is set too, so no channel plays until the sound
    // program starts it. This has to precede refresh_cache, which decodes these bytes.
    std::memset(road_snd.regs, 0xFF, sizeof road_snd.regs);
    for (int c = 0; c < 16; c++) {
        road_snd.ch[c].position = 0xFFFF00;
        refresh_cache(c);
    }
    // Gives the writer a head start of a thirtieth of a second, 1470 samples at 44100 Hz, so that
    // uneven slices do not drain the queue at once.
    road_queue_left.write = static_cast<uint32_t>(snd_output_rate() / 30);
    road_queue_left.reader = SndResampler{};
    road_snd.hash = FNV1A_BASIS;
    emu_register_exit_handler(report);

    snd_z80_read_entry(read_list, 0, 0x8000, 0xFFFF, map_read);
    snd_z80_list_end(read_list, 1);
    snd_z80_write_entry(write_list, 0, 0x0000, 0xFFFF, map_write);
    snd_z80_list_end(write_list, 1);
    z80_context.mem_read = read_list;
    z80_context.mem_write = write_list;
}

uint8_t road_pcm_read(uint32_t r) {
    r &= 0xFF;
    // Registers 0x84 and 0x85 of a channel return where it is playing now, not what was last
    // written. On the hang kinds this holds only with bit 6 set, which means channels 8-15.
    // Example: 0xC5 is the high address byte of channel 8.
    if (!(hang_kind() && !(r & 0x40))) {
        const int c = (r >> 3) & 0xF;
        if ((r & 0x87) == 0x85) return static_cast<uint8_t>(road_snd.ch[c].position >> 16);
        if ((r & 0x87) == 0x84) return static_cast<uint8_t>(road_snd.ch[c].position >> 8);
    }
    return road_snd.regs[r];
}

void road_pcm_write(uint32_t r, uint8_t v) {
    r &= 0xFF;
    snd_hang_trace_event('W', r, v);
    road_snd.pcm_writes++;
    road_snd.regs[r] = v;
    const int c = (r >> 3) & 0xF;
    refresh_cache(c);
    if (hang_kind() && !(r & 0x40)) return;
    uint32_t& pos = road_snd.ch[c].position;
    // Each write replaces one address byte in the live position and leaves the other and the
    // fraction alone, so a start address takes two writes.
    if ((r & 0x87) == 0x84) pos = (pos & ~0xFF00u) | static_cast<uint32_t>(v) << 8;
    else if ((r & 0x87) == 0x85) pos = (pos & ~0xFF0000u) | static_cast<uint32_t>(v) << 16;
}

void snd_hang_trace_event(char letter, uint32_t a, uint32_t b) {
    if (trace_csv)
        std::fprintf(trace_csv, "%lu,%c,%u,%u\n", static_cast<unsigned long>(road_snd.cycle_total), letter,
                     static_cast<unsigned>(a), static_cast<unsigned>(b));
}

uint8_t road_sound_read_command(uint32_t hl) {
    uint8_t v = road_read_sound_command();
    road_snd.commands++;
    snd_hang_trace_event('C', hl & 0xFFFF, v);
    return v;
}

namespace {

// The current timer periods (for reloads).
void timer_periods(int32_t* a, int32_t* b) {
    const uint8_t* f = road_snd.fm_regs;
    if (hang_kind()) {
        *a = 72 * (1024 - (f[0x24] * 4 + (f[0x25] & 3)));
        *b = 1152 * (256 - f[0x26]);
    } else {
        *a = 64 * (1024 - (f[0x10] * 4 + (f[0x11] & 3)));
        *b = 1024 * (256 - f[0x12]);
    }
}

}  // namespace

void road_fm_write(int32_t reg, int32_t value) {
    reg &= 0xFF;
    value &= 0xFF;
    road_snd.fm_regs[reg] = static_cast<uint8_t>(value);
    road_snd.fm_writes++;
    // The core gets each write, timer registers included, if one is connected; the timers
    // themselves are counted here.
    if (snd_fm_write) snd_fm_write(0, reg, value);
    if (reg != timer_register()) return;
    if (value & 0x10) road_snd.fm_status &= ~1;
    if (value & 0x20) road_snd.fm_status &= ~2;
    int32_t period_a, period_b;
    timer_periods(&period_a, &period_b);
    // Clearing a load bit stops its timer. Setting it starts only a stopped timer, so a program
    // that rewrites this register just to clear a flag does not disturb the count.
    if (!(value & 1)) road_snd.timer_a = 0;
    else if (road_snd.timer_a == 0) road_snd.timer_a = period_a;
    if (!(value & 2)) road_snd.timer_b = 0;
    else if (road_snd.timer_b == 0) road_snd.timer_b = period_b;
}

namespace {

void run_timer(int32_t& counter, int32_t period, int32_t e, uint8_t flag) {
    if (counter <= 0) return;
    if (e >= counter) {
        // The overshoot is carried into the next period to keep the average rate exact: with 50
        // cycles left, a period of 1728 and 64 cycles spent, 1714 remain.
        counter = counter + period - e;
        road_snd.fm_status |= flag;
    } else {
        counter -= e;
    }
}

void runner(int32_t cycles) {
    while (cycles > 0) {
        int32_t slice = cycles < 64 ? cycles : 64;
        cycles -= slice;
        uint8_t control = road_snd.fm_regs[timer_register()];
        // Bits 2 and 3 of the timer register enable the interrupts of timers A and B. The request
        // lasts as long as the flag is set, so it is taken in a later slice if the CPU has
        // interrupts off now.
        if ((road_snd.fm_status & (control >> 2) & 3) && z80_context.iff1) {
            z80_context.iff1 = 0;
            z80_int(0xFF);
        }
        // The CPU finishes its last instruction, so it can overrun a slice. A budget of 64 that
        // takes 70 cycles leaves a carry of 6, and the next full slice gets 58.
        int32_t budget = slice - road_snd.carry;
        int32_t e = slice;
        if (budget > 0) {
            win_prof_begin(20);
            uint32_t r = z80_exec(budget);
            win_prof_end(20);
            if (r != Z80_OUT_OF_CYCLES && road_snd.errors++ == 0)
                std::fprintf(stderr, "HANG Z80 invalid at %04lx\n", static_cast<unsigned long>(r));
            e = static_cast<int32_t>(z80_elapsed);
            // If the CPU reports no cycles, the slice still counts as passed, so this round still
            // advances the timers and the PCM chip.
            if (e <= 0) e = slice;
            road_snd.carry = e - budget;
        } else {
            road_snd.carry -= slice;  // cycles run too far cover this slice
        }
        road_snd.ticks += static_cast<uint32_t>(e);
        win_prof_begin(21);
        segapcm_advance(e);
        win_prof_end(21);
        int32_t pa, pb;
        timer_periods(&pa, &pb);
        run_timer(road_snd.timer_a, pa, e, 1);
        run_timer(road_snd.timer_b, pb, e, 2);
    }
}

}  // namespace

void snd_road_z80_run(int32_t cycles) {
    if (road_board_kind == 17) {
        if (road_sound_mailbox_flag() && z80_context.iff1) {
            z80_context.iff1 = 0;
            z80_int(0xFF);
        }
        uint32_t r = z80_exec(cycles);
        if (r != Z80_OUT_OF_CYCLES) road_snd.errors++;
        road_snd.ticks += z80_elapsed;
        return;
    }
    // Cycles already spent by snd_road_z80_run_ahead are paid back first. After one such call, a
    // request for 100 cycles runs nothing and leaves 28; the next request for 100 runs 72.
    if (road_snd.run_ahead >= static_cast<uint32_t>(cycles)) {
        road_snd.run_ahead -= static_cast<uint32_t>(cycles);
        return;
    }
    cycles -= static_cast<int32_t>(road_snd.run_ahead);
    road_snd.run_ahead = 0;
    runner(cycles);
}

void snd_road_z80_run_ahead() {
    runner(128);
    road_snd.run_ahead += 128;
}

void segapcm_advance(int32_t cycles) {
    if (cycles <= 0) return;
    road_snd.cycle_acc += static_cast<uint32_t>(cycles);
    road_snd.cycle_total += static_cast<uint32_t>(cycles);
    const uint32_t step = step_cycles();
    while (road_snd.cycle_acc >= step) {
        // The remainder stays for the next call: 70 cycles at a step of 64 give one PCM step and
        // keep 6.
        road_snd.cycle_acc -= step;
        pcm_step();
    }
}

void segapcm_resample(int16_t* left, int16_t* right, int32_t n) {
    const int16_t* queues[2] = {road_queue_left.data, road_queue_right.data};
    int16_t* outs[2] = {left, right};
    // Both channels go through one reader in a single call, which keeps them aligned; separate
    // calls would each move the shared read index.
    snd_resample(queues, outs, 2, road_queue_left.write, road_queue_left.reader, n);
}

void road_sound_print_stats() { report(); }

void road_sound_init() {
    // The files are closed before their pointers are dropped. The memory map is not installed
    // here, so running the CPU still needs snd_road_setup.
    if (trace_csv) std::fclose(trace_csv);
    if (trace_pcm) std::fclose(trace_pcm);
    trace_csv = trace_pcm = nullptr;
    road_snd = RoadSound{};
    road_queue_left = road_queue_right = road_queue_mono = SndQueue16{};
    reference_path = false;
}
