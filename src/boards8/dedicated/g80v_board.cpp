// The G-80 vector board: set-up, frame schedule, ports and inputs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/bus_t1_11.h"
#include "boards8/dedicated/g80v.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/sound.h"
#include "boards8/dedicated/soundgen.h"
#include "boards8/dedicated/z80bus.h"
#include "core/emu_seams.h"
#include "gvnet48/gvnet48.h"
#include "platform/platform.h"

// Draws the vector list, then runs the main Z80 in 256 slices, giving the sound boards their share
// after each one. Port accesses made inside a slice read and change g80v_board, while
// g80v_map_inputs fills the port bytes and interrupt requests that later slices pick up. Cycle
// debt and accumulators carry over between slices and frames, so the long-term speed stays exact.
// g80v_init zeroes the state and must come before g80v_setup, which stores the variant that most
// choices here depend on.
G80vBoard g80v_board;

namespace {

inline bool has_usb() { return g80v_board.variant >= 3; }
inline bool has_speech() { return g80v_board.variant == 1 || g80v_board.variant == 2 || g80v_board.variant == 4; }
inline uint32_t bit(uint32_t v, uint32_t n) { return (v >> n) & 1; }

// Main-CPU cycles so far, the running slice's included.
uint32_t main_cycles() { return boardd_cpus[0].ticks + z80f_get_elapsed_ticks(0); }

// 1 while twice the main-CPU cycles since the last draw began are below three times
// the draw's length.
uint32_t vector_busy() {
    // A draw of 20,000 clocks reads busy for the first 29,999 cycles and idle from 30,000. The
    // products are 64-bit so they cannot overflow, and the unsigned difference stays right when
    // the tick total wraps.
    return 2ull * (main_cycles() - g80v_vector.draw_ticks) < 3ull * g80v_vector.drawclocks ? 1 : 0;
}

// A circuit latch write goes to the circuit at its main-CPU time.
void circuit_write(uint32_t port, uint32_t value) {
    g80v_board.circuit_writes++;
    // The time includes the part of the slice already run, so several writes in one slice keep
    // their order and spacing.
    if (boardd_netlist_active) gvnet48_write(main_cycles(), static_cast<int32_t>(port), static_cast<int32_t>(value));
}

// The input trace of VLD_GV_INPUT_TRACE: one line on every frame whose system byte changed.
void trace_inputs(uint8_t system, uint8_t p1) {
    // -1 means the environment has not been looked at yet. If the file cannot be opened, f stays
    // null and the trace is silently off.
    static int traced = -1;
    static std::FILE* f = nullptr;
    if (traced < 0) {
        traced = std::getenv("VLD_GV_INPUT_TRACE") != nullptr;
        if (traced) f = std::fopen("GVINPUT.TXT", "w");
    }
    // Relies on previous_system still holding the last frame's byte; g80v_map_inputs replaces it
    // only at its end.
    if (!f || system == g80v_board.previous_system) return;
    std::fprintf(f, "frame=%lu raw=%02x p1=%02x coinram=%02x,%02x,%02x irqPC=%04x\n", static_cast<unsigned long>(boardd_frames),
                 system, p1, boardd_main_image[0xC80B], boardd_main_image[0xC80C], boardd_main_image[0xC80D],
                 static_cast<unsigned>(boardd_cpus[0].context.pc));
    std::fflush(f);
}

}  // namespace

uint32_t g80v_port_in(uint32_t port) {
    G80vBoard& b = g80v_board;
    if (port >= 0xF8 && port <= 0xFB) {
        const uint32_t n = port & 3;
        // Bit 5 of port A is not an input: the generator's busy state takes its place.
        const uint32_t a = (b.input_ports[0] & ~0x20u) | vector_busy() << 5, bb = b.input_ports[1], c = b.input_ports[2],
                       d = b.input_ports[3];
        // Each port address picks bits n and n + 4 of four input bytes. Port 0xF9 (n = 1) returns
        // bits 1 and 5 of A in bits 7 and 6, so the busy state is read in bit 6 there.
        return bit(a, n) << 7 | bit(a, n + 4) << 6 | bit(bb, n) << 5 | bit(bb, n + 4) << 4 | bit(c, n) << 3 |
               bit(c, n + 4) << 2 | bit(d, n) << 1 | bit(d, n + 4);
    }
    if (port == 0xFC) {
        if (b.variant <= 1 || (b.control & 1)) return b.input_ports[4];
        // The first read takes all the motion gathered so far; later reads repeat the count and
        // direction until the dial moves again. From count 0, a dial of -3 gives count 3 and
        // direction 1, which reads as ~7 = 0xF8.
        if (b.dial != 0) {
            b.spinner_count = (b.spinner_count + static_cast<uint32_t>(b.dial < 0 ? -b.dial : b.dial)) & 0x7F;
            b.spinner_direction = b.dial < 0 ? 1 : 0;
            b.dial = 0;
        }
        return ~(b.spinner_count << 1 | b.spinner_direction) & 0xFF;
    }
    if (port == 0xBE) {
        // The product comes out low byte first, one byte a read: 0x12 x 0x34 = 0x3A8 reads 0xA8,
        // then 0x03, then 0.
        const uint32_t low = b.product & 0xFF;
        b.product >>= 8;
        return low;
    }
    if (port == 0x3F && has_usb()) {
        // A status read costs the main CPU 200 extra cycles, charged when the slice ends.
        b.extra_debt += 200;
        return usb_status_read(&g80v_usb);
    }
    return 0xFF;
}

void g80v_port_out(uint32_t port, uint32_t v) {
    G80vBoard& b = g80v_board;
    switch (port) {
    case 0xF8: b.control = static_cast<uint8_t>(v); return;
    case 0xBD: b.multiplicand = v; return;
    // The multiplication happens on this write, so the multiplicand must already have been written
    // to 0xBD.
    case 0xBE: b.product = v * b.multiplicand; return;
    case 0x3B: b.speech_gate = static_cast<uint8_t>(v); return;
    default: break;
    }
    // Port 0x3F is the sound board's command on variants 3 and 4 but a circuit latch on variants
    // 0-2, so the variant decides the branch.
    if (port == 0x3F && has_usb()) {
        boardd_g80v.control = static_cast<uint8_t>(v);   // bit 7 also opens the program RAM to the main CPU
        usb_command_write(&g80v_usb, static_cast<uint8_t>(v));
        b.commands++;
    } else if (port == 0x38 && has_speech()) {
        // Only a rising bit 7 raises the ready latch; the speech 8035 clears it. As the stored
        // command starts at 0xFF, a write with bit 7 clear has to come before the first edge.
        if ((v & 0x80) && !(b.speech_command & 0x80)) b.speech_ready = 1;
        b.speech_command = static_cast<uint8_t>(v);
        b.commands++;
    } else if ((port == 0x3E || port == 0x3F) && b.variant <= 2) {
        b.effects[port & 1] = static_cast<uint8_t>(v);
        circuit_write(port & 1, v);
    } else if ((port == 0x3C || port == 0x3D) && b.variant == 2) {
        // Ports 0x3C and 0x3D become circuit latches 2 and 3, after 0 and 1 for 0x3E and 0x3F.
        circuit_write((port & 1) | 2, v);
    }
}

void g80v_map_inputs(uint8_t p1, uint8_t p2, uint8_t system) {
    G80vBoard& b = g80v_board;
    enum : uint8_t { B1 = 1, B2 = 2, B3 = 4, B4 = 8, RIGHT = 0x40, LEFT = 0x80 };
    // Bits pressed now but not in the previous frame; a held control gives no further edge.
    const uint8_t rising = static_cast<uint8_t>(system & ~b.previous_system);
    if (rising & 3) b.coins++;
    if (rising & 0x30) b.starts++;
    trace_inputs(system, p1);
    if (b.variant >= 2) {
        int32_t delta, joy[6];
        // A stick deflection beyond 32 sets the speed, 160 giving 10 a frame; otherwise left and
        // right give a fixed step.
        if (inp_joy_read_analog(joy) && (joy[0] > 32 || joy[0] < -32)) delta = joy[0] / 16;
        else delta = (((p1 & RIGHT) ? 1 : 0) - ((p1 & LEFT) ? 1 : 0)) * (b.variant == 2 ? 3 : 10);
        int32_t dx = 0, dy = 0, buttons = 0;
        inp_mouse_poll(&dx, &dy, &buttons);
        if (GameControls.mouse_enabled) {
            // The gain is a percentage: 50 counts at gain 200 add 100 to the dial.
            const int32_t d = dx < -1000 ? -1000 : dx > 1000 ? 1000 : dx;
            delta += d * GameControls.mouse_gain / 100;
            // Done before the source bytes are collected below, so mouse buttons pass through the
            // same wiring as player 1's.
            p1 = static_cast<uint8_t>(p1 | (buttons & 7));
        }
        // Motion adds up until the program reads port 0xFC. The limit of 127 keeps one read from
        // turning the 7-bit counter a full circle.
        const int32_t dial = b.dial + delta;
        b.dial = dial < -127 ? -127 : dial > 127 ? 127 : dial;
    }
    uint8_t* port = b.input_ports;
    // Every port restarts from its idle level each frame, since an unpressed control writes
    // nothing below.
    port[0] = port[1] = 0xFF;
    port[2] = boardd_hdr_u8(DPK_PORTS + 2);
    port[3] = boardd_hdr_u8(DPK_PORTS + 3);
    port[4] = boardd_hdr_u8(DPK_PORTS + 4);
    if (rising & 0x0B) boardd_cpus[0].irq_pending = 1;
    for (int c = 0; c < 2; c++)
        if (rising & (1 << c)) b.coin_hold[c] = 2;
    // A coin is a fixed two-frame pulse however long the key is held. The first slot clears bit 0
    // of port A, the second bit 4.
    for (int c = 0; c < 2; c++) {
        if (b.coin_hold[c] <= 0) continue;
        b.coin_hold[c]--;
        port[0] &= c ? ~0x10 : ~0x01;   // this frame and the next
    }
    // Unlike the coins, this bit stays low for as long as the control is held.
    if (system & 0x08) port[1] &= ~0x01;
    // The panel wiring of each variant: a pressed control clears (active low) or sets
    // (active high) its bit of an input port. Variants 2-4 share one wiring; variant 4
    // swaps the port bits of the first two buttons.
    struct Wire {
        uint8_t source;   // 0 system, 1 player 1, 2 player 2
        uint8_t control;  // bit of the source
        uint8_t port;
        uint8_t bit;
        bool high;        // set the bit when pressed (else clear it)
    };
    static const Wire variant0[] = {
        {0, 0x10, 1, 0x02, false}, {0, 0x20, 1, 0x20, false}, {1, RIGHT, 1, 0x04, false},
        {1, B1, 1, 0x08, false},   {1, B2, 1, 0x40, false},   {2, LEFT, 1, 0x80, false},
        {2, B1, 4, 0x01, true},    {2, B2, 4, 0x02, true},    {2, RIGHT, 4, 0x04, true},
        {1, LEFT, 0, 0x40, false},
    };
    static const Wire variant1[] = {
        {0, 0x10, 1, 0x02, false}, {0, 0x20, 1, 0x20, false}, {1, LEFT, 1, 0x04, false},
        {1, RIGHT, 1, 0x40, false}, {1, B1, 1, 0x08, false},  {1, B2, 1, 0x80, false},
        {2, LEFT, 4, 0x40, false},  {2, RIGHT, 4, 0x80, false}, {2, B1, 4, 0x20, false},
        {2, B2, 4, 0x10, true},
    };
    static const Wire upright[] = {
        {0, 0x10, 4, 0x01, true}, {0, 0x20, 4, 0x02, true}, {1, B1, 4, 0x04, true},
        {1, B2, 4, 0x08, true},   {1, B3, 4, 0x10, true},   {1, B4, 4, 0x20, true},
    };
    struct Wiring {
        const Wire* wires;
        size_t count;
    };
    const Wiring wiring = b.variant == 0   ? Wiring{variant0, std::size(variant0)}
                          : b.variant == 1 ? Wiring{variant1, std::size(variant1)}
                                           : Wiring{upright, std::size(upright)};
    const uint8_t swap = b.variant == 4 ? 0x0C : 0;   // port 4 bits of the first two buttons
    const uint8_t sources[3] = {system, p1, p2};
    for (size_t i = 0; i < wiring.count; i++) {
        const Wire& w = wiring.wires[i];
        if (!(sources[w.source] & w.control)) continue;
        // The exclusive-or with 0x0C exchanges 0x04 and 0x08, the first two buttons' bits in the
        // shared wiring; with swap 0 it changes nothing.
        const uint8_t bit = (w.source == 1 && (w.control & (B1 | B2))) ? static_cast<uint8_t>(w.bit ^ swap) : w.bit;
        if (w.high) port[w.port] |= bit;
        else port[w.port] &= static_cast<uint8_t>(~bit);
    }
    // Requested on the press only, so holding the control does not repeat the interrupt.
    if (rising & 0x04) boardd_cpus[0].nmi_pending = 1;
    b.previous_system = system;
}

void g80v_setup() {
    G80vBoard& b = g80v_board;
    b.variant = boardd_hdr_u8(DPK_VARIANT);
    b.speech_command = 0xFF;
    g80v_vector.turned = b.variant == 3;
    DedicatedCpuSlot& s = boardd_cpus[0];
    s = DedicatedCpuSlot{};
    const BoarddBusLists lists = boardd_byte_map_lists();
    s.context.mem_base = boardd_main_image;
    s.context.mem_read = lists.read;
    s.context.mem_write = lists.write;
    s.context.port_in = lists.in;
    s.context.port_out = lists.out;
    s.clock = boardd_hdr_u32(DPK_MAIN_CLOCK);
    z80f_read_word = g80v_z80_read_word;
    z80f_write_word = g80v_z80_write_word;
    // The core resets its own current context, so the slot is loaded first and the reset registers
    // are copied back after.
    z80f_set_context(&s.context);
    z80f_reset();
    z80f_get_context(&s.context);
    // Comes after the variant is stored, because the speech 8035 is held or released according to
    // it.
    g80v_sound_setup();
}

void g80v_run_frame() {
    G80vBoard& b = g80v_board;
    g80v_draw_vectors();
    DedicatedCpuSlot& s = boardd_cpus[0];
    // Drawing takes no main-CPU cycles, so the busy time is counted from the tick total at the
    // start of the frame.
    g80v_vector.draw_ticks = s.ticks;
    s.irq_pending = 1;
    boardd_cpu_index = 0;
    z80f_set_context(&s.context);
    *z80f_iff2_ptr = s.iff2;
    z80f_opcode_offset = 0;
    for (int32_t k = 0; k < 256; k++) {
        // The non-maskable interrupt goes first. On a Z80 it clears iff1, so a maskable request
        // pending in the same step waits.
        if (s.nmi_pending) {
            z80f_nmi();
            s.debt += 15;
            s.ticks += 15;
            s.nmi_pending = 0;
        }
        // With interrupts disabled the request stays pending and is tried again at the next step.
        if (s.irq_pending && z80f_context.iff1) {
            z80f_int(0xFF);
            s.debt += 17;
            s.ticks += 17;
            s.irq_pending = 0;
        }
        // Adds 3,867,120 / 10,240 cycles a step and keeps the remainder: the first step gets 377,
        // the second 378. Over 10,240 steps, or 40 frames, the total is exact.
        b.cpu_accumulator += 3867120;
        const int32_t budget = static_cast<int32_t>(b.cpu_accumulator / 10240) - s.debt;
        b.cpu_accumulator %= 10240;
        if (budget < 1) {
            // The debt exceeds this step's share, so the CPU sits out and owes the rest: a debt of
            // 400 against 377 leaves 23.
            s.debt = -budget;
        } else {
            b.extra_debt = 0;
            const uint32_t result = z80f_exec(budget);
            // The argument 1 restarts the elapsed count as it moves into s.ticks; otherwise
            // main_cycles would count the slice twice.
            const uint32_t ran = z80f_get_elapsed_ticks(1);
            s.ticks += ran;
            // With a budget of 377, 381 cycles run and one status read, the debt is 4 + 200 = 204.
            // The extra 200 never enter s.ticks.
            s.debt = static_cast<int32_t>(ran) - budget + b.extra_debt;
            if (result != Z80_OUT_OF_CYCLES) boardd_errors++;
        }
        // Runs after the main CPU, so a command written in this slice reaches the sound boards in
        // the same step.
        g80v_sound_step_share();
        boardd_sound_step();
    }
    // iff2 lives outside the context structure, so it is saved separately here and restored at the
    // next frame's start.
    z80f_get_context(&s.context);
    s.iff2 = *z80f_iff2_ptr;
}

void g80v_report_tail(std::FILE* f) {
    const G80vBoard& b = g80v_board;
    std::fprintf(f,
                 "G80VECTOR coins=%u starts=%u variant=%u segments=%u drawclocks=%u effects=%02x,%02x commands=%u "
                 "USBpc=%03x USBerrors=%u USBinstructions=%lu speechPC=%03x speechErrors=%u speechInstructions=%lu\n",
                 b.coins, b.starts, b.variant, g80v_vector.segments, g80v_vector.drawclocks, b.effects[0], b.effects[1],
                 b.commands, static_cast<unsigned>(g80v_usb.cpu.pc & 0xFFF),
                 static_cast<unsigned>(g80v_usb.cpu.failed), static_cast<unsigned long>(g80v_usb.cpu.instructions),
                 static_cast<unsigned>(g80v_speech_cpu.pc & 0xFFF), static_cast<unsigned>(g80v_speech_cpu.failed),
                 static_cast<unsigned long>(g80v_speech_cpu.instructions));
}

void g80v_write_dump(std::FILE* f) {
    std::fwrite(g80v_vector.frame, sizeof g80v_vector.frame[0], G80V_FRAME_WIDTH * G80V_FRAME_HEIGHT, f);
    std::fwrite(boardd_main_image + 0xE000, 1, 0x1000, f);
    // The dump ends with sixteen 32-bit words in host byte order; the last six stay zero.
    uint32_t record[16] = {};
    record[0] = static_cast<uint32_t>(g80v_vector.beam_x);
    record[1] = static_cast<uint32_t>(g80v_vector.beam_y);
    record[2] = g80v_vector.segments;
    record[3] = g80v_vector.drawclocks;
    record[4] = g80v_vector.draw_ticks;
    record[5] = boardd_cpus[0].ticks;
    record[6] = static_cast<uint32_t>(boardd_cpus[0].debt);
    record[7] = g80v_board.cpu_accumulator;
    record[8] = g80v_board.usb_accumulator;
    record[9] = g80v_board.speech_accumulator;
    std::fwrite(record, sizeof record, 1, f);
}

void g80v_init() {
    std::memset(&g80v_vector, 0, sizeof g80v_vector);
    // Marks every row as changed, so the first transfer maps the whole frame.
    std::memset(g80v_vector.stale, 1, sizeof g80v_vector.stale);
    std::memset(&g80v_board, 0, sizeof g80v_board);
    g80v_board.speech_command = 0xFF;
    // Must follow the clearing of g80v_board, because it seeds the audio hash kept there.
    g80v_sound_init();
}
