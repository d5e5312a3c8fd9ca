// System E / SG-1000-class driver: set-up, the 262-line frame runner, the tone chips'
// samples and the audio pull, the paddle and trackball inputs, the exit report.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "boards8/boards8.h"
#include "boards8/common/frame_transfer.h"
#include "boards8/systeme/syse.h"
#include "core/emu_seams.h"
#include "core/exit.h"
#include "platform/files.h"
#include "platform/platform.h"

// State shared by the bus, the frame runner and the renderer. It has to stay plain data, because
// syse_reset_state clears it with memset.
SysEState syse;

namespace {

Z80MemRange mem_read_list[] = {{0x0000, 0xFFFF, {.read = syse_mem_read}, 0}, {0xFFFF, 0, {nullptr}, 0}};
Z80MemRange mem_write_list[] = {{0x0000, 0xFFFF, {.write = syse_mem_write}, 0}, {0xFFFF, 0, {nullptr}, 0}};
Z80PortRange port_in_list[] = {{0x0000, 0x00FF, {.in = syse_port_in}, 0}, {0xFFFF, 0, {nullptr}, 0}};
Z80PortRange port_out_list[] = {{0x0000, 0x00FF, {.out = syse_port_out}, 0}, {0xFFFF, 0, {nullptr}, 0}};

void count_line(SysEVdp& d, int32_t line) {
    if (line == 192) d.status |= 0x80;
    if (line <= 192) {
        if (d.line_counter) {
            d.line_counter--;
        } else {
            d.line_counter = d.regs[10];
            d.line_irq = 1;
        }
    } else {
        // Reloading through the lines after 192 makes the count start afresh at the top of the
        // next frame, with the latest register value.
        d.line_counter = d.regs[10];
    }
}

// The request is a level, not a pulse: it stays up until a status read clears the flags or the
// enable bits go off. On System E it comes from processor 1 alone.
bool irq_line() {
    const bool sg = syse_sg1000();
    const SysEVdp& d = syse.vdp[sg ? 0 : 1];
    return ((d.status & 0x80) && (d.regs[1] & 0x20)) || (!sg && d.line_irq && (d.regs[0] & 0x10));
}

// Runs the processor for one slice and carries the overshoot on. With length 57 and carry 5 the
// budget is 52; if 60 cycles pass, carry becomes 8 and the next slice gets 49.
void run_slice(uint32_t length) {
    z80b_set_context(&syse.context);
    *z80b_iff2_ptr = syse.iff2;
    z80b_opcode_offset = 0x10000;
    if (irq_line() && z80b_context.iff1) {
        // Accepting an interrupt takes 19 cycles in mode 2 and 13 in mode 1; charging them to
        // carry shortens the budget below.
        const uint32_t cost = z80b_context.int_mode == 2 ? 19 : 13;
        z80b_int(0xFF);
        syse.carry += cost;
        syse.ticks += cost;
    }
    if (syse.carry < static_cast<int32_t>(length)) {
        const int32_t budget = static_cast<int32_t>(length) - syse.carry;
        const uint32_t result = z80b_exec(budget);
        const uint32_t e = z80b_get_elapsed_ticks(0);
        syse.ticks += e;
        syse.carry = static_cast<int32_t>(e) - budget;
        // Errors are all counted, but only the first is printed, so a runaway program can't flood
        // the log.
        if (result != Z80_OUT_OF_CYCLES && syse.errors++ == 0)
            std::fprintf(stderr, "E invalid opcode %04x\n", result & 0xFFFF);
    } else {
        // The overshoot already covers this slice, so nothing is executed and the debt shrinks by
        // its length.
        syse.carry -= static_cast<int32_t>(length);
    }
    z80b_get_context(&syse.context);
    syse.iff2 = *z80b_iff2_ptr;
    // Counts down once per slice, executed or not; syse_input_port shows the converter as busy
    // until it reaches zero.
    if (syse.busy) syse.busy--;
}

void write_vdp(std::FILE* f, const SysEVdp& d) {
    file_write(d.vram, sizeof d.vram, f);
    file_write(d.cram, sizeof d.cram, f);
    file_write(d.regs, sizeof d.regs, f);
    // The order of these words is the layout of the dump, so a reader of it depends on this list.
    for (uint32_t v : {d.address, d.code, d.first, d.latch, d.read_buffer, d.status, d.line_counter, d.line_irq, d.page})
        file_write_u32(v, f);
}

void trace_inputs() {
    const char* name = std::getenv("VLD_E_TRACE");
    if (!name || !*name) return;
    if (FILE* f = std::fopen(name, "a")) {
        std::fprintf(f, "%lu,%d,%d,%u,%u\n", static_cast<unsigned long>(syse.frames), static_cast<int>(syse.paddle),
                     static_cast<int>(syse.fire), static_cast<unsigned>(syse.tb_x), static_cast<unsigned>(syse.tb_y));
        std::fclose(f);
    }
}

}  // namespace

// Clearing initialised makes the next syse_run_frame set the board up again.
void syse_reset_state() {
    std::memset(&syse, 0, sizeof syse);
    syse_native_frame = nullptr;
}

void syse_init() {
    const bool sg = syse_sg1000();
    // Addresses that no ROM copy covers read as 0xFF until they are written.
    std::memset(syse.mem, 0xFF, 0x10000);
    // The packet holds, after 64 bytes, a 64 KB data image, sixteen 16 KB banks from 0x10040, the
    // opcode image at 327744 (0x50040) and the opcode banks from 0x60040. System E takes 32 KB
    // here because the window at 0x8000 is filled from bank 0 below.
    std::memcpy(syse.mem, syse_packet + 64, sg ? 49152 : 32768);
    std::memcpy(syse.mem + 0x10000, syse_packet + 327744, 0x10000);
    if (!sg) {
        syse.bank = 0;
        syse.vdp[0].page = syse.vdp[1].page = 0;
        std::memcpy(syse.mem + 0x8000, syse_packet + 0x10040, 0x4000);
        std::memcpy(syse.mem + 0x18000, syse_packet + 0x60040, 0x4000);
    }
    std::memset(&syse.context, 0, sizeof syse.context);
    syse.context.mem_base = syse.mem;
    syse.context.mem_read = mem_read_list;
    syse.context.mem_write = mem_write_list;
    syse.context.port_in = port_in_list;
    syse.context.port_out = port_out_list;
    // The reset works on the processor's active context, so ours is made active first and copied
    // back afterwards.
    z80b_set_context(&syse.context);
    z80b_reset();
    z80b_get_context(&syse.context);
    syse.iff2 = 0;
    for (Sn76489State& c : syse.chip) sn76489_reset(c, sg ? 0x10000 : 0x8000);
    for (SysEVdp& d : syse.vdp) d.status = sg ? 31 : 0;
    syse.ppi[3] = 155;
    syse.paddle = 128;
    syse.converter = 128;
    syse_native_frame = syse.frame;
    syse.initialised = 1;
    emu_register_exit_handler(syse_report);
}

void syse_run_frame(int32_t) {
    if (!syse.initialised) {
        if (!syse_packet) return;
        syse_init();
    }
    const bool sg = syse_sg1000();
    const uint32_t slice = sg ? 38 : 57;
    syse.frames++;
    for (int32_t line = 0; line < 262; line++) {
        syse.line = static_cast<uint32_t>(line);
        if (line == 0) {
            // Vertical scroll is sampled here for the whole frame; a change during the picture
            // shows from the next frame on.
            syse.reg9[0] = syse.vdp[0].regs[9];
            syse.reg9[1] = syse.vdp[1].regs[9];
        }
        count_line(syse.vdp[0], line);
        if (!sg) count_line(syse.vdp[1], line);
        // Six slices give 342 cycles per line on System E and 228 on the other boards. The line is
        // drawn after them, so register writes made during a line already affect it.
        for (int s = 0; s < 6; s++) run_slice(slice);
        if (line < 192) syse_render_line(line);
        // A line lasts 228 clocks of 3579545 Hz and output runs at 22050 Hz; both sides are scaled
        // by 3 to stay whole numbers. That is about 1.4 samples per line: from phase zero, the
        // first three lines yield 1, 1 and 2.
        syse.sample_phase += 15082200;
        while (syse.sample_phase >= 10738635) {
            board_ring_push(syse.ring, static_cast<int8_t>(syse_sample()));
            syse.sample_phase -= 10738635;
        }
    }
}

int32_t syse_sample() {
    static const Sn76489Config system_e = {3579545, sn76489_atten_sega, 0x8000, 0, 15, 1, 1};
    static const Sn76489Config sg1000 = {3579545, sn76489_atten_sega, 0x10000, 2, 16, 1024, 1};
    const bool sg = syse_sg1000();
    int32_t sum = sn76489_sample(syse.chip[0], sg ? sg1000 : system_e);
    if (!sg) sum += sn76489_sample(syse.chip[1], system_e);
    return static_cast<int8_t>(static_cast<uint8_t>(sum / 128));
}

void syse_audio_pull(int8_t* buffer, int32_t count, int32_t rate) {
    if (count > 0) board_ring_pull_hold(syse.ring, buffer, count, rate);
}

// A non-zero header byte 5 swaps width and height, while the rows in syse.frame stay 256 pixels
// long.
int32_t syse_screen_width() { return syse_packet && syse_packet[5] ? 192 : 256; }
int32_t syse_screen_height() { return syse_packet && syse_packet[5] ? 256 : 192; }

void syse_map_inputs() {
    const int32_t kind = syse_board_kind;
    if (kind != 1 && kind != 4 && kind != 8) return;
    int32_t joy[6] = {0, 0, 0, 0, 0, 0};
    const bool stick = inp_joy_read_analog(joy) != 0;
    int32_t dx = 0, dy = 0, buttons = 0;
    inp_mouse_poll(&dx, &dy, &buttons);
    if (!GameControls.mouse_enabled) dx = dy = buttons = 0;
    else dx = dx < -1000 ? -1000 : dx > 1000 ? 1000 : dx;
    // Input bits are active low, so a clear bit means held.
    auto held = [](uint8_t b, int bit) { return ((b >> bit) & 1) ? 0 : 1; };
    auto stepped = [kind](int32_t k, uint32_t& toggle) {
        if (k == 0) {
            toggle = 0;
            return 0;
        }
        int32_t s = 4 * k;
        if (kind == 4) {
            toggle ^= 1;
            if (!toggle) s += k;  // steps of 4 and 5 in turn
        }
        return s;
    };
    const uint8_t p1 = boards8_input_byte(BOARDS8_INPUT_P1);
    // Opposite directions held together cancel to 0, which also restarts the 4 and 5 alternation.
    const int32_t k = held(p1, 6) - held(p1, 7);
    const int32_t s = stepped(k, syse.toggle_x);
    // Mouse buttons are merged into the player byte, which is then read again so that keys and
    // mouse are handled alike below.
    boards8_input_clear_bits(BOARDS8_INPUT_P1, static_cast<uint8_t>(buttons & 3));
    const uint8_t p1m = boards8_input_byte(BOARDS8_INPUT_P1);
    // Mouse gain is a percentage: a key step of 4 plus 10 mouse counts at gain 150 makes 19.
    const int32_t f = s + dx * GameControls.mouse_gain / 100 + (stick ? joy[0] / 32 : 0);
    if (kind == 1) {
        int32_t pos = syse.paddle + f;
        if (stick) {
            // The stick sets the position outright, with a dead zone of 11 around the centre: 64
            // gives 63 + 128 = 191.
            pos = (joy[0] >= -11 && joy[0] <= 11) ? 128 : joy[0] * 127 / 128 + 128;
        } else if (f == 0) {
            // With no input the paddle drifts back to 128 in steps of 4 and snaps at the end: 140,
            // 136, 132, 128.
            if (pos > 132) pos -= 4;
            else if (pos >= 129) pos = 128;
            else if (pos < 124) pos += 4;
            else if (pos <= 127) pos = 128;
        }
        syse.paddle = pos < 32 ? 32 : pos > 224 ? 224 : pos;
        syse.fire = (p1m & 1) ? 0 : 255;
        if (stick && joy[5] > 0) syse.fire = joy[5] > 255 ? 255 : joy[5];
    } else {
        syse.tb_buttons = static_cast<uint32_t>(held(p1m, 1) + 4 * held(p1m, 0));
        // Negative movement works through unsigned wrap: position 2 moved by -4 becomes 0xFFE.
        syse.tb_x = (syse.tb_x + static_cast<uint32_t>(f)) & 0xFFF;
        // While port C bit 1 is high the reference follows the position, so counting starts from
        // zero once the bit drops. Bit 0 does the same for Y.
        if (syse.ppi[2] & 2) syse.tb_x_ref = syse.tb_x;
        const uint8_t p2 = boards8_input_byte(BOARDS8_INPUT_P2);
        const int32_t t = stepped(held(p2, 6) - held(p2, 7), syse.toggle_y);
        syse.tb_y = (syse.tb_y + static_cast<uint32_t>(t)) & 0xFFF;
        if (syse.ppi[2] & 1) syse.tb_y_ref = syse.tb_y;
    }
    trace_inputs();
}

// Registered by syse_init to run at exit. The summary goes out first, so it appears even when the
// dump file can't be opened.
void syse_report() {
    std::fprintf(stderr,
                 "SYSTEME profile=%d frames=%lu PC=%04x errors=%lu ticks=%lu video=%lu psg=%lu bank=%02x analog=%d,%d,%u,%u\n",
                 static_cast<int>(syse_board_kind), static_cast<unsigned long>(syse.frames),
                 static_cast<unsigned>(syse.context.pc), static_cast<unsigned long>(syse.errors),
                 static_cast<unsigned long>(syse.ticks), static_cast<unsigned long>(syse.video_writes),
                 static_cast<unsigned long>(syse.psg_writes), static_cast<unsigned>(syse.bank & 0xFF),
                 static_cast<int>(syse.paddle), static_cast<int>(syse.fire), static_cast<unsigned>(syse.tb_x),
                 static_cast<unsigned>(syse.tb_y));
    std::FILE* f = boards8_open_dump("ESTATE.BIN");
    if (!f) return;
    file_write(syse.mem, 0x10000, f);
    write_vdp(f, syse.vdp[0]);
    write_vdp(f, syse.vdp[1]);
    file_write(syse.frame, sizeof syse.frame, f);
    boards8_close_dump(f, "ESTATE.BIN");
}
