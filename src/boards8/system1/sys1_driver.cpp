// System 1/2 driver: set-up from the packet, the frame runner, the tone chips'
// samples, the audio pull, the inputs and the exit report.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boards8/boards8.h"
#include "boards8/common/frame_transfer.h"
#include "boards8/system1/sys1.h"
#include "core/emu_seams.h"
#include "core/exit.h"
#include "platform/files.h"
#include "platform/platform.h"

// Runs two Z80s, plus an MCS-51 on kinds 24 and 26, in step with the 260 lines of a frame and
// turns the lines into pixels and sound. sys1_run_frame sets the machine up on the first call that
// finds a packet, then per line raises interrupts, runs the CPU slices, composes the picture and
// pushes samples into sys1.ring, which sys1_audio_pull drains. The ROM pointers in sys1 point into
// the packet, so it must stay in memory. The z80b core holds one CPU at a time, so run_slice swaps
// contexts in and out.
Sys1State sys1;
Mcs51Cpu sys1_mcu;
int32_t& sys1_gun_x = sys1.gun_x;
int32_t& sys1_gun_y = sys1.gun_y;

namespace {

// Offsets into sys1.mem: the main CPU's data image is at 0, the sound CPU's 64K follows, then the
// main CPU's opcode image.
constexpr uint32_t SOUND = 0x10000, OPCODES = 0x20000;

Z80MemRange mem_read_list[] = {{0x0000, 0xFFFF, {.read = sys1_mem_read}, 0}, {0xFFFF, 0, {nullptr}, 0}};
Z80MemRange mem_write_list[] = {{0x0000, 0xFFFF, {.write = sys1_mem_write}, 0}, {0xFFFF, 0, {nullptr}, 0}};
Z80PortRange port_in_list[] = {{0x0000, 0x00FF, {.in = sys1_port_in}, 0}, {0xFFFF, 0, {nullptr}, 0}};
Z80PortRange port_out_list[] = {{0x0000, 0x00FF, {.out = sys1_port_out}, 0}, {0xFFFF, 0, {nullptr}, 0}};

// Packet region offsets by form: 0 "S1A1", 1 "S1B1", 2 "S2A1".
struct Layout {
    // Byte offsets from the packet's start. For banks and opcode_banks, 0 means the form has none,
    // and sys1_init stores a null pointer.
    uint32_t main, banks, opcodes, opcode_banks, sound, tiles, sprites, colours, priority, mcu;
};
// The gaps between offsets give the region sizes: in row 1 the tiles take 360512 - 262208 = 98304
// bytes, three planes of 32768.
constexpr Layout kLayouts[3] = {
    {8, 0, 65544, 0, 131080, 196616, 245768, 0, 278536, 0},
    {64, 65600, 131136, 0, 196672, 262208, 360512, 491584, 492352, 492608},
    {64, 65600, 131136, 196672, 262208, 327744, 426048, 688192, 688960, 689216},
};

int form() { return sys1_board_kind < 5 ? 0 : sys1_board_kind < 25 ? 1 : 2; }

bool has_mcu() { return sys1_board_kind == 24 || sys1_board_kind == 26; }

// Fills 0x8000-0xBFFF in both the data and the opcode image, which must change together or the
// main CPU would fetch opcodes from a stale bank. Below kind 25 both copies come from the same
// bytes.
void copy_bank(uint32_t bank) {
    if (!sys1.program_banks) return;
    std::memcpy(sys1.mem + 0x8000, sys1.program_banks + bank * 0x4000, 0x4000);
    const uint8_t* ops = sys1_board_kind >= 25 ? sys1.opcode_banks : sys1.program_banks;
    std::memcpy(sys1.mem + OPCODES + 0x8000, ops + bank * 0x4000, 0x4000);
}

// Runs CPU n for about length cycles. What it runs over goes into carry and shortens the next
// slice, so the CPUs do not drift from the line timing.
void run_slice(uint32_t n, uint32_t length) {
    Sys1Cpu& cpu = sys1.cpu[n];
    sys1.current_cpu = n;
    z80b_set_context(&cpu.context);
    *z80b_iff2_ptr = cpu.iff2;
    z80b_opcode_offset = n == 0 ? static_cast<int32_t>(OPCODES) : 0;
    // The NMI goes first; an IRQ waiting at the same time stays pending for a later slice, as does
    // one that finds iff1 clear.
    if (n == 1 && sys1.nmi_pending) {
        z80b_nmi();
        cpu.carry += 11;
        cpu.ticks += 11;
        sys1.nmi_pending = 0;
    } else if (cpu.irq_pending && z80b_context.iff1) {
        const uint32_t mode2 = z80b_context.int_mode == 2;
        z80b_int(0xFF);
        // The cycles for taking the interrupt are charged to carry as well as ticks, so they come
        // out of this slice's budget.
        cpu.carry += mode2 ? 19 : 13;
        cpu.ticks += mode2 ? 19 : 13;
        cpu.irq_pending = 0;
        // On kind 26 each interrupt the main CPU takes also counts as one event on the
        // microcontroller's timer 0.
        if (n == 0 && sys1_board_kind == 26) mcs51_timer0_count_event(sys1_mcu);
    }
    // With length 256 and carry 5 the budget is 251; if the core then runs 255 cycles, the new
    // carry is 4.
    const int32_t budget = static_cast<int32_t>(length) - cpu.carry;
    if (budget <= 0) {
        // The debt exceeds or equals the whole slice, so nothing runs and the slice only pays it
        // down.
        cpu.carry -= static_cast<int32_t>(length);
    } else {
        z80b_m1_count = 0;
        uint32_t result = z80b_exec(budget);
        uint32_t e = z80b_get_elapsed_ticks(0);
        if (n == 0) {
            // Adds two cycles per five opcode fetches on the main CPU, keeping the fraction: 63
            // fetches with remainder 3 give t = 129, so 25 extra cycles and remainder 4.
            uint32_t t = 2 * z80b_m1_count + sys1.fetch_remainder;
            e += t / 5;
            sys1.fetch_remainder = t % 5;
        }
        cpu.ticks += e;
        cpu.carry = static_cast<int32_t>(e) - budget;
        if (result != Z80_OUT_OF_CYCLES) {
            if (cpu.errors++ == 0) std::fprintf(stderr, "S1 invalid opcode CPU%u %04x\n", n, result & 0xFFFF);
        }
    }
    z80b_get_context(&cpu.context);
    cpu.iff2 = *z80b_iff2_ptr;
}

void run_mcu(uint32_t share) {
    // Divides by three without losing the rest: a line's share of 128 gives 42 and leaves 2, so
    // three lines add up to exactly 128.
    uint32_t r = sys1.mcu_remainder + share;
    sys1.mcu_remainder = r % 3;
    mcs51_run(sys1_mcu, static_cast<int32_t>(r / 3));
}

bool switch_set(const char* name) { return std::getenv(name) != nullptr; }

}  // namespace

// Clearing sys1 also clears initialised, so the next sys1_run_frame sets everything up again.
void sys1_reset_state() {
    std::memset(&sys1, 0, sizeof sys1);
    std::memset(&sys1_mcu, 0, sizeof sys1_mcu);
    boardd_native_frame[1] = nullptr;
}

void sys1_init() {
    const uint8_t* p = sys1_packet;
    const Layout& l = kLayouts[form()];
    std::memcpy(sys1.mem, p + l.main, 0x10000);
    std::memcpy(sys1.mem + SOUND, p + l.sound, 0x10000);
    std::memcpy(sys1.mem + OPCODES, p + l.opcodes, 0x10000);
    sys1.tile_rom = p + l.tiles;
    sys1.sprite_rom = p + l.sprites;
    sys1.priority_prom = p + l.priority;
    sys1.colour_proms = (form() == 2 || (form() == 1 && p[13])) ? p + l.colours : nullptr;
    // For form 1, p[11] counts 8K units over all three planes: 12 gives 98304 / 3 = 32768 bytes
    // each.
    sys1.plane_size = form() == 0 ? 16384 : form() == 1 ? p[11] * 8192u / 3 : 32768;
    // The sprite code takes its bank number modulo this value, so it must not be 0.
    sys1.sprite_banks = form() == 0 ? 1 : p[12];
    sys1.banked = form() == 1 ? p[8] : form() == 2 ? 1 : 0;
    sys1.direct_latch = form() == 1 ? p[5] : 0;
    sys1.program_banks = l.banks ? p + l.banks : nullptr;
    sys1.opcode_banks = l.opcode_banks ? p + l.opcode_banks : nullptr;
    sys1.gun_x = 127;
    sys1.gun_y = 128;
    std::memset(sys1.key_rows, 0xFF, sizeof sys1.key_rows);
    sys1.mcu_port1_out = 0xFF;
    sys1.mcu_prev_p2 = 0xFF;
    if (sys1.banked) {
        sys1.video_control = 0;
        copy_bank(0);
    }
    if (has_mcu()) {
        std::memset(&sys1_mcu, 0, sizeof sys1_mcu);
        std::memcpy(sys1_mcu.program, p + l.mcu, MCS51_PROGRAM_SIZE);
        sys1_mcu.board = sys1_board_kind == 26 ? &sys1_mcu_board_master : &sys1_mcu_board;
        mcs51_reset(sys1_mcu);
    }
    // Must follow the tile_rom and plane_size assignments, which the cache build reads. 32768
    // bytes per plane is 4096 tiles, the most the caches hold.
    sys1_video_init(!switch_set("VLD_S1_SCALAR") && sys1.plane_size > 0 && sys1.plane_size <= 32768);
    for (uint32_t n = 0; n < 2; n++) {
        Sys1Cpu& cpu = sys1.cpu[n];
        std::memset(&cpu.context, 0, sizeof cpu.context);
        cpu.context.mem_base = sys1.mem + (n ? SOUND : 0);
        cpu.context.mem_read = mem_read_list;
        cpu.context.mem_write = mem_write_list;
        cpu.context.port_in = port_in_list;
        cpu.context.port_out = port_out_list;
        z80b_set_context(&cpu.context);
        z80b_reset();
        z80b_get_context(&cpu.context);
        cpu.iff2 = 0;
        sn76489_reset(sys1.chip[n], 0x10000);
    }
    // Bit 0 starts clear, which leaves kinds below 25 audible and mutes the others until it is
    // set.
    sys1.system_control = 128;
    sys1.ppi_control = 155;
    if (!sys1.banked) sys1.video_control = 0x40;
    if (sys1_board_kind == 24) {
        // The board holds the main CPU's first byte at 0x80 while it starts.
        sys1.current_cpu = 0;
        z80b_set_context(&sys1.cpu[0].context);
        z80b_opcode_offset = static_cast<int32_t>(OPCODES);
        // The patched byte is address 1 of the data image. It is in place for a run of 10 cycles,
        // whose elapsed count is read and dropped, and then the packet's byte goes back.
        sys1.mem[1] = 0x80;
        z80b_exec(10);
        z80b_get_elapsed_ticks(0);
        z80b_get_context(&sys1.cpu[0].context);
        sys1.mem[1] = p[l.main + 1];
    }
    boardd_native_frame[1] = sys1.frame;
    sys1.initialised = 1;
    emu_register_exit_handler(sys1_report);
}

void sys1_run_frame(int32_t) {
    if (!sys1.initialised) {
        if (!sys1_packet) return;
        sys1_init();
    }
    const int32_t kind = sys1_board_kind;
    sys1.frames++;
    for (int32_t line = 0; line < 260; line++) {
        if (kind != 26) {
            if (line == 224) sys1.cpu[0].irq_pending = 1;
        } else if (line == 0) {
            sys1_mcu.int0 = 0;
            if (!(sys1_mcu.direct[MCS51_TCON] & 1)) sys1_mcu.direct[MCS51_TCON] &= ~0x02;
        } else if (line == 224) {
            // TCON bit 0 selects edge or level triggering and bit 1 is the request flag. In level
            // mode the flag follows int0; in edge mode it is set just when int0 goes from released
            // to asserted.
            if (!(sys1_mcu.direct[MCS51_TCON] & 1) || !sys1_mcu.int0) sys1_mcu.direct[MCS51_TCON] |= 0x02;
            sys1_mcu.int0 = 1;
        }
        // Four sound interrupts per frame, 64 lines apart.
        if (line == 32 || line == 96 || line == 160 || line == 224) sys1.cpu[1].irq_pending = 1;
        if (kind != 26) {
            run_slice(0, 256);
            run_slice(1, 256);
        } else {
            // Sixteen slices of 16 cycles make up the same 256 per line, but let the CPUs and the
            // microcontroller see each other's changes within the line.
            for (int32_t s = 0; s < 16; s++) {
                // The request is a level taken afresh from port 1 bit 0 (low is active), so it
                // returns after being taken for as long as the bit stays low.
                sys1.cpu[0].irq_pending = !(sys1.mcu_port1_out & 1);
                // Bit 6 holds the main CPU: its ticks advance but no code runs.
                if (sys1.mcu_port1_out & 0x40) sys1.cpu[0].ticks += 16;
                else run_slice(0, 16);
                run_slice(1, 16);
                run_mcu(8);
            }
        }
        if (kind == 24) run_mcu(128);
        // Composed after the slices, so the line shows the registers and video RAM as the CPUs
        // left them.
        if (line < 224) sys1_compose_line(line);
        // Adds 1.4112 samples per line. From 0, the first two lines push one sample each and leave
        // 8224000; the third reaches 22336000 and pushes two.
        sys1.sample_phase += 14112000;
        while (sys1.sample_phase >= 10000000) {
            board_ring_push(sys1.ring, static_cast<int8_t>(sys1_sample()));
            sys1.sample_phase -= 10000000;
        }
    }
}

int32_t sys1_sample() {
    const uint32_t clock1 = (sys1_board_kind == 22 || sys1_board_kind == 24 || sys1_board_kind == 31) ? 2000000 : 4000000;
    const Sn76489Config c0 = {2000000, sn76489_atten_sega, 0x10000, 2, 16, 1024, 0};
    const Sn76489Config c1 = {clock1, sn76489_atten_sega, 0x10000, 2, 16, 1024, 0};
    // The chips are stepped before the mute test, so their tones keep running while the output is
    // silent.
    sn76489_step(sys1.chip[0], c0);
    sn76489_step(sys1.chip[1], c1);
    int32_t sum = sn76489_mix(sys1.chip[0], sn76489_atten_sega, 2, 3) + sn76489_mix(sys1.chip[1], sn76489_atten_sega, 3, 3);
    const uint32_t mute = (sys1.system_control & 1) ^ (sys1_board_kind >= 25 ? 1 : 0);
    // The sum must stay below 16384 to keep its sign in eight bits: 16383 / 128 is 127.
    return mute ? 0 : static_cast<int8_t>(static_cast<uint8_t>(sum / 128));
}

void sys1_audio_pull(int8_t* buffer, int32_t count, int32_t rate) {
    if (count > 0) board_ring_pull_hold(sys1.ring, buffer, count, rate);
}

void sys1_video_control_write(uint32_t v) {
    v &= 0xFF;
    const int32_t kind = sys1_board_kind;
    if (kind == 29) {
        // A rising edge on bit 1 moves to the next of the seven key rows. The bit is then removed,
        // so it does not reach video_control.
        if ((v & 2) && !sys1.row_clock_prev) sys1.key_row = (sys1.key_row + 1) % 7;
        sys1.row_clock_prev = (v >> 1) & 1;
        v &= ~2u;
    }
    sys1.video_control = v;
    if (sys1.banked) {
        // The first group takes the bank from bits 2 and 6, the rest from bits 2 and 3: 0x44
        // selects bank 3 in the first and bank 1 in the second.
        uint32_t bank = (kind < 25 || kind == 31) ? ((v >> 2) & 1) + 2 * ((v >> 6) & 1) : (v >> 2) & 3;
        copy_bank(bank);
    }
    if (kind == 24 || kind == 26) {
        // Must be read before int1 is updated below: in edge mode a request needs the line to go
        // from released to asserted, and bit 6 low is asserted.
        const uint8_t released = !sys1_mcu.int1;
        uint8_t& tcon = sys1_mcu.direct[MCS51_TCON];
        if (!(tcon & 4)) tcon = static_cast<uint8_t>((v & 0x40) ? (tcon & ~0x08) : (tcon | 0x08));
        else if (!(v & 0x40) && released) tcon |= 0x08;
        sys1_mcu.int1 = !(v & 0x40);
    }
}

int32_t sys1_screen_height() {
    const int32_t kind = sys1_board_kind;
    if (kind <= 0) return 0;
    if (kind < 5) return (kind == 1 || kind == 4) ? 240 : 256;
    // The packet gives the height in units of eight lines, so 28 means 224.
    return sys1_packet ? 8 * sys1_packet[6] : 0;
}

uint32_t sys1_screen_rotation() {
    if (sys1_board_kind < 5) return 3;
    return sys1_packet ? sys1_packet[7] : 0;
}

int32_t sys1_default_dip1() {
    if (sys1_board_kind < 5) return 255;
    return sys1_packet ? sys1_packet[9] : 255;
}

int32_t sys1_default_dip2() {
    static const int32_t table[5] = {0, 246, 254, 126, 252};
    if (sys1_board_kind >= 0 && sys1_board_kind < 5) return table[sys1_board_kind];
    return sys1_packet ? sys1_packet[10] : 0;
}

// ---- inputs ----

void sys1_map_inputs(const uint8_t* keys) {
    if (sys1_board_kind != 29 || !keys) return;
    // Entries are indexes into keys, and 0 marks an unused position. Rows are active low: holding
    // keys[48] alone turns row 0 into 0xFD.
    static const uint8_t kRows[7][5] = {
        {30, 48, 46, 32, 19}, {18, 33, 34, 35, 0}, {23, 36, 37, 38, 0}, {50, 49, 29, 56, 20},
        {2, 3, 0, 0, 0},      {57, 42, 28, 0, 0},  {0, 0, 0, 0, 0},
    };
    for (int r = 0; r < 7; r++) {
        uint8_t b = 0xFF;
        for (int k = 0; k < 5; k++)
            if (kRows[r][k] && keys[kRows[r][k]]) b &= static_cast<uint8_t>(~(1u << k));
        sys1.key_rows[r] = b;
    }
}

void sys1_read_analog() {
    const int32_t kind = sys1_board_kind;
    if (kind != 8 && kind != 20 && kind != 26) return;
    int32_t joy[6] = {0, 0, 0, 0, 0, 0};
    const bool stick = inp_joy_read_analog(joy) != 0;
    int32_t dx = 0, dy = 0, buttons = 0;
    if (kind != 8) {
        inp_mouse_poll(&dx, &dy, &buttons);
        if (!GameControls.mouse_enabled) dx = dy = buttons = 0;
    }
    const int32_t gain = GameControls.mouse_gain;
    const uint8_t p1 = boards8_input_byte(BOARDS8_INPUT_P1), p2 = boards8_input_byte(BOARDS8_INPUT_P2);
    // Input bytes are active low, so a clear bit means held.
    auto held = [](uint8_t b, int bit) { return ((b >> bit) & 1) ? 0 : 1; };
    if (kind == 20) {
        // The mask wraps the dial in both directions: 4 less a step of 8 becomes 252.
        sys1.dial[0] = (sys1.dial[0] - 8 * held(p1, 6) + 8 * held(p1, 7) - (stick ? joy[0] / 16 : 0) - dx * gain / 100) & 0xFF;
        if (held(p1, 0) || (buttons & 1)) boards8_input_clear_bits(BOARDS8_INPUT_SYSTEM, 0x40);
        sys1.dial[1] = (sys1.dial[1] + 8 * held(p2, 7) - 8 * held(p2, 6)) & 0xFF;
        if (held(p2, 0)) boards8_input_clear_bits(BOARDS8_INPUT_SYSTEM, 0x80);
    } else if (kind == 26) {
        auto clamp = [](int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; };
        dx = clamp(dx, -1000, 1000);
        dy = clamp(dy, -1000, 1000);
        int32_t sx = dx * gain / 100 + 3 * held(p1, 6) - 3 * held(p1, 7);
        int32_t sy = dy * gain / 100 + 3 * held(p1, 4) - 3 * held(p1, 5);
        if (stick) {
            sx += joy[0] / 24;
            sy += joy[1] / 24;
        }
        // Unlike the dials, the gun position stops at its limits instead of wrapping.
        sys1.gun_x = clamp(sys1.gun_x + sx, 0, 254);
        sys1.gun_y = clamp(sys1.gun_y + sy, 16, 240);
        const uint32_t trigger = held(p1, 0) ? 1 : (buttons & 1);
        // One shot per press, and just while gun_latch bit 0 is set. A press made while it is
        // clear is not kept, because trigger_prev is updated regardless.
        if (trigger && !sys1.trigger_prev && (sys1.gun_latch & 1)) sys1.shot = 1;
        sys1.trigger_prev = trigger;
    } else if (stick) {  // kind 8: the second stick's four directions
        // The stick must pass 32 either way before a direction counts, and the bits found are
        // cleared in the active-low P1 byte.
        const uint8_t bits = static_cast<uint8_t>((joy[3] > 32 ? 0x01 : 0) | (joy[3] < -32 ? 0x02 : 0) |
                                                  (joy[2] > 32 ? 0x04 : 0) | (joy[2] < -32 ? 0x08 : 0));
        boards8_input_clear_bits(BOARDS8_INPUT_P1, bits);
    }
}

// ---- exit report and state dump ----

void sys1_report() {
    std::fprintf(stderr,
                 "SYSTEM1 profile=%d frames=%lu PC=%04x,%04x errors=%lu,%lu ticks=%lu,%lu sound_commands=%lu mode=%02x\n",
                 static_cast<int>(sys1_board_kind), static_cast<unsigned long>(sys1.frames),
                 static_cast<unsigned>(sys1.cpu[0].context.pc), static_cast<unsigned>(sys1.cpu[1].context.pc),
                 static_cast<unsigned long>(sys1.cpu[0].errors), static_cast<unsigned long>(sys1.cpu[1].errors),
                 static_cast<unsigned long>(sys1.cpu[0].ticks), static_cast<unsigned long>(sys1.cpu[1].ticks),
                 static_cast<unsigned long>(sys1.sound_commands), static_cast<unsigned>(sys1.video_control & 0xFF));
    if (has_mcu())
        std::fprintf(stderr, "S1MCU pc=%04x cycles=%lu illegal=%lu status=%02x latch=%02x\n",
                     static_cast<unsigned>(sys1_mcu.pc), static_cast<unsigned long>(sys1_mcu.cycles),
                     static_cast<unsigned long>(sys1_mcu.illegal),
                     static_cast<unsigned>((sys1_board_kind == 26 ? sys1.mcu_port1_out : sys1.mcu_status) & 0xFF),
                     static_cast<unsigned>(sys1.mcu_latch & 0xFF));
    // The text report is already out by now, so a dump that cannot be opened costs just the file.
    std::FILE* f = boards8_open_dump("S1STATE.BIN");
    if (!f) return;
    file_write(sys1.mem, 0x20000, f);  // main and sound images
    boards8_write_pens(f, sys1.frame, 224 * 256);
    if (sys1_board_kind >= 25) file_write(sys1.vram2, sizeof sys1.vram2, f);
    boards8_close_dump(f, "S1STATE.BIN");
}
