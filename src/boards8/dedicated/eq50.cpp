/*
 * Runs a 68000, an 8085 sound CPU and an alpha83 microcontroller side by side, in eight small
 * slices for each of a frame's 256 lines. The 68000 and the microcontroller meet in 1 KB of shared
 * RAM, while the 8085 reaches the AY, the tone generator and the 8155 through the callbacks that
 * boardd_eq50_setup installs, so setup must come before the first frame. Writes to the sound ports
 * leave triggers, volumes and levels in boardd_eq50, and the 8155's timer interrupts the 8085
 * through TRAP.
 */
#include "boards8/dedicated/eq50.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/inputs.h"
#include "boards8/dedicated/m68k_board.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/runner.h"
#include "boards8/dedicated/sound.h"
#include "boards8/dedicated/sound_chips.h"
#include "boards8/dedicated/tonegen.h"
#include "boards8/recorded/tpcm.h"
#include "core/config/settings.h"
#include "core/emu_seams.h"
#include "cpu68k/m68k.h"
#include "cpu8/alpha83.h"
#include "cpu8/i8085.h"
#include "sound/psg_ay8910.h"

BoarddEq50State boardd_eq50;

namespace {

using namespace boardd_in;

// Stays null unless VLD_INPUT_TRACE50 is set and the file opens; the decision is taken once, at
// the first frame after boardd_eq50_init.
std::FILE* input_trace = nullptr;
bool input_trace_decided = false;

// The microcontroller's view of the shared RAM (0x6000-0x63FF of the main image);
// its write strobe stores into both images and counts a board write.
uint8_t mcu_read_shared(uint32_t offset) { return boardd_main_image[0x6000 + (offset & 0x3FF)]; }
void mcu_write_shared(uint32_t offset, uint8_t value) { boardd_ram_store(0x6000 + (offset & 0x3FF), value); }

void restart_bongo(uint32_t k) {
    BoarddEq50Bongo& b = boardd_eq50.bongo[k];
    // A trigger during playback restarts the sample from its beginning.
    b.position = 0;
    b.active = 1;
    boardd_eq50.bongo_triggers++;
}

// AY registers 14 (port A) and 15 (port B) start the bongo samples and set their
// volumes and the noise level and offset.
void ay_sample_port(uint32_t reg, uint32_t v) {
    BoarddEq50State& e = boardd_eq50;
    uint32_t& p = e.ay_port[reg - 14];
    // Only bits that go from 0 to 1 trigger, so the old port value must be read before it is
    // replaced: 0x80 after 0x00 starts bongo 0, a second 0x80 does not, and 0x88 then starts bongo
    // 1 alone.
    const uint32_t rising = v & ~p;
    p = v;
    if (reg == 14) {
        if (rising & 0x80) restart_bongo(0);
        if (rising & 0x08) restart_bongo(1);
        e.bongo[0].volume = (v >> 4) & 3;
        e.bongo[1].volume = v & 3;
        return;
    }
    if (rising & 0x80) restart_bongo(2);
    e.bongo[2].volume = (v >> 4) & 3;
    if (rising & 0x08) e.level = 1.0;
    // With bit 6 clear the offset drops to 0. With bit 6 set, a rising bit 2 sets it to 0.8;
    // otherwise it is left to its decay in boardd_eq50_frame.
    if (!((v & 0x40) && !(rising & 0x04))) e.offset = (v & 0x40) ? 0.8 : 0.0;
}

// The tone-volume byte goes to the groups whose 8155 port B bits are set.
void tone_volumes() {
    BoarddEq50State& e = boardd_eq50;
    // Called after a change of either the volume byte or port B, so their order does not matter. A
    // group whose bit is clear keeps its last volume.
    if (e.i8155[2] & 1) e.volume_a = e.tone_volume & 0x3F;
    if (e.i8155[2] & 2) e.volume_b = e.tone_volume & 0x3F;
}

}  // namespace

uint8_t boardd_i8085_read(uint16_t a) {
    if (a < 0xC000) return boardd_cpu2_image[a];
    if (a == 0xC000) return boardd_eq50.sound_latch;
    if (a >= 0xE000 && a <= 0xE0FF) return boardd_cpu2_image[a];
    return 0xFF;
}

void boardd_i8085_write(uint16_t a, uint8_t v) {
    BoarddEq50State& e = boardd_eq50;
    if (a >= 0xE000 && a <= 0xE0FF) {
        // Only these 256 bytes of the image are writable; a write below 0xC000 falls through to
        // the default case and leaves the program intact.
        boardd_cpu2_image[a] = v;
        return;
    }
    if (a >= 0xC080 && a <= 0xC08D) {
        tonegen_write(a - 0xC080, v);
        boardd_sound_writes++;
        return;
    }
    switch (a) {
    case 0xC0A0:
        psg_write(0, static_cast<int32_t>(e.ay_select), v);
        boardd_sound_writes++;
        // Registers 14 and 15 go to the AY as well as to the bongo logic; the test also keeps reg
        // - 14 within the two entries of ay_port.
        if (e.ay_select >= 14) ay_sample_port(e.ay_select, v);
        break;
    case 0xC0A1: e.ay_select = v & 0xF; break;
    case 0xC0D0: case 0xC0E0:
        e.tone_volume = v;
        tone_volumes();
        boardd_sound_writes++;
        break;
    case 0xC0F8: i8085_set_line(4, 0); break;   // TRAP input low
    case 0xC0F9: i8085_set_line(3, 1); break;   // RST 7.5 request
    case 0xC0FA: i8085_set_line(0, 1); break;   // INTR, taken as RST 7
    case 0xC0FF: e.sound_latch = 0; break;
    default: break;
    }
}

uint8_t boardd_i8155_port_in(uint8_t port) {
    BoarddEq50State& e = boardd_eq50;
    if ((port & 0xF8) != 0xE0) return 0xFF;
    switch (port & 7) {
    case 0: {
        const uint8_t status = e.i8155_status;
        // Reading the status acknowledges the timer's expiry flag, so a second read shows it
        // clear.
        e.i8155_status &= ~0x40;
        return status;
    }
    case 4: return static_cast<uint8_t>(e.timer_count);
    // The high byte joins the two mode bits of the loaded word to the upper six bits of the
    // running count.
    case 5: return static_cast<uint8_t>(((e.timer_value & 0xC000) | e.timer_count) >> 8);
    default: return e.i8155[port & 7];
    }
}

void boardd_i8155_port_out(uint8_t port, uint8_t v) {
    BoarddEq50State& e = boardd_eq50;
    if ((port & 0xF8) != 0xE0) return;
    const uint32_t r = port & 7;
    e.i8155[r] = v;
    if (r == 2) {
        tone_volumes();
    } else if (r == 0) {
        // The top two bits command the timer: 1 stops it at once, 3 starts it from registers 4 and
        // 5 unless it is already running, and 2 takes effect in boardd_i8155_timer_step, which
        // then does not reload.
        const uint32_t timer_command = v >> 6;
        if (timer_command == 1) {
            e.timer_running = 0;
        } else if (timer_command == 3 && !e.timer_running) {
            e.timer_value = static_cast<uint32_t>(e.i8155[5]) << 8 | e.i8155[4];
            e.timer_count = e.timer_value & 0x3FFF;
            // A zero count would never use up the cycles in boardd_i8155_timer_step, whose loop
            // would not end.
            if (e.timer_count < 2) e.timer_count = 2;
            e.timer_running = 1;
        }
    }
}

void boardd_i8155_timer_step(int32_t cycles) {
    BoarddEq50State& e = boardd_eq50;
    if (cycles < 0) return;
    uint32_t n = static_cast<uint32_t>(cycles);
    // One step may span several expiries. With a count and reload of 100 in repeat mode, 250
    // cycles expire twice and leave 50 on the count. TRAP is raised here and lowered by the
    // program's write to 0xC0F8.
    while (e.timer_running && n >= e.timer_count) {
        e.traps++;
        e.i8155_status |= 0x40;
        i8085_set_line(4, 1);
        if ((e.timer_value & 0x4000) && (e.i8155[0] >> 6) != 2) {
            const uint32_t old = e.timer_count;
            e.timer_value = static_cast<uint32_t>(e.i8155[5]) << 8 | e.i8155[4];
            e.timer_count = e.timer_value & 0x3FFF;
            if (e.timer_count < 2) e.timer_count = 2;
            n -= old;
        } else {
            e.timer_running = 0;
            return;
        }
    }
    if (e.timer_running) e.timer_count -= n;
}

void boardd_eq50_mcu_control(uint32_t a) {
    Alpha83State& m = alpha83_state;
    const uint32_t n = (a >> 14) & 7, b = (a >> 17) & 1;
    switch (n) {
    case 1: boardd_eq50.flip = b; break;
    case 2:
        if (b && !m.I3 && !m.mask_b) m.req_b = m.mask_b = 1;   // rising edge on the interrupt input
        m.I3 = static_cast<uint8_t>(b);
        break;
    case 3:
        m.bus = 1 - b;
        if (b == 0) alpha83_write_strobe();   // the write the microcontroller left pending
        break;
    default: break;
    }
}

void boardd_alpha83_start() {
    alpha83_init();
    alpha83_set_bus({mcu_read_shared, mcu_write_shared});
    alpha83_load(boardd_region[13].data, boardd_region[13].size);
    alpha83_reset();
}

void boardd_eq50_setup() {
    BoarddEq50State& e = boardd_eq50;
    std::memset(boardd_main_image + 0x6000, 0, 0x400);
    boardd_alpha83_start();
    // An image shorter than 64 KB is not loaded.
    if (boardd_region[0].size >= 0x10000) boardd_m68k_load(boardd_region[0].data);
    i8085_init();
    i8085_set_bus({boardd_i8085_read, boardd_i8085_write, boardd_i8155_port_in, boardd_i8155_port_out,
                   boardd_i8155_timer_step});
    i8085_reset();
    boardd_init_sound_chips();   // the AY-3-8910 at 1,536,000 Hz
    tonegen_init(boardd_hdr_u8(DPK_VARIANT) ? 2170900 : 1696500);
    tpcm_load(&e.bongos, ini_get_folder(6), "EQ50BONG.PCM", tpcm_eq50_limits());
    e.samples_missing = e.bongos.missing;
    boardd_line_divisor = 0x3C0000;
    // Any value of the variable, even an empty one, turns this off.
    e.reference = std::getenv("VLD_VIDEO_REFERENCE50") == nullptr;
    std::memset(e.dirty_b, 1, sizeof e.dirty_b);
    std::memset(e.dirty_c, 1, sizeof e.dirty_c);
    e.level = 1.0;
    e.timer_value = 0x7FF;   // the board's timer word until the program starts the 8155's timer
}

void boardd_eq50_frame() {
    BoarddEq50State& e = boardd_eq50;
    DedicatedCpuSlot& sound = boardd_cpus[1];
    if (!input_trace_decided) {
        input_trace_decided = true;
        if (std::getenv("VLD_INPUT_TRACE50")) input_trace = std::fopen("INPUT50.CSV", "w");
    }
    if (input_trace)
        std::fprintf(input_trace, "%lu,%u,%u\n", static_cast<unsigned long>(boardd_frames), e.coin_word, e.player_word);
    for (uint32_t n = 0; n < 256; n++) {
        if (n == 24 || n == 232) {
            m68k_interrupt(n == 24 ? 1 : 2);
            e.irq[n == 24 ? 0 : 1]++;
        }
        for (int slice = 0; slice < 8; slice++) {
            // The divisor is 2048 slices times 60, so 375000 is a rate per second at 60 frames a
            // second. The kept remainder makes most slices run 3 instructions and some 4, exactly
            // 6250 a frame.
            e.m68k_accumulator += 375000;
            const int32_t instructions = static_cast<int32_t>(e.m68k_accumulator / 122880);
            e.m68k_accumulator %= 122880;
            if (instructions > 0) m68k_execute(instructions);
            boardd_cpus[0].ticks += static_cast<uint32_t>(instructions);
            // The 8085 gets 25 cycles a slice and finishes its last instruction, so the overrun is
            // owed: 31 cycles run for 25 leave a debt of 6 and the next slice asks for 19. A debt
            // of 25 or more skips the slice.
            if (sound.debt > 24) {
                sound.debt -= 25;
            } else {
                const int32_t b = 25 - sound.debt;
                const int32_t ran = i8085_run(b);
                sound.debt = ran - b;
                sound.ticks += static_cast<uint32_t>(ran);
            }
            e.mcu_accumulator += 125000;
            // The budget is added to, not replaced, so a negative remainder is paid off before the
            // microcontroller runs again.
            alpha83_state.budget += static_cast<int32_t>(e.mcu_accumulator / 122880);
            e.mcu_accumulator %= 122880;
            if (alpha83_state.budget > 0) alpha83_run();
        }
        boardd_sound_step();
    }
    // Both values fade once a frame, to about half after 11 frames, until a port write sets them
    // again.
    e.level *= 0.94;
    e.offset *= 0.94;
    boardd_cpus[0].context.pc = static_cast<uint16_t>(m68k_pc);
    sound.context.pc = i8085_get_pc();
}

void boardd_eq50_map_inputs(uint8_t p1, uint8_t p2, uint8_t system) {
    BoarddEq50State& e = boardd_eq50;
    // Coins take bits 8 and 9; the switch byte's upper six bits fill bits 10-15 and its lowest two
    // are dropped.
    e.coin_word = ((system & COIN1) ? 0x100u : 0) | ((system & COIN2) ? 0x200u : 0) |
                  ((static_cast<uint32_t>(GameConfig.board50_switch0) << 8) & 0xFC00);
    // Active-high player bytes: up, down, right, left, b1-b3, the player's start.
    auto player = [system](uint8_t p, uint8_t start) {
        uint32_t v = 0;
        const uint8_t bits[7] = {UP, DOWN, RIGHT, LEFT, B1, B2, B3};
        for (int i = 0; i < 7; i++)
            if (p & bits[i]) v |= 1u << i;
        if (system & start) v |= 0x80;
        return v;
    };
    // Player 2 takes the high byte: player 1 holding up and B1 with player 2's start gives 0x8011.
    e.player_word = player(p1, START1) | player(p2, START2) << 8;
}

void boardd_eq50_init() {
    // The image must be freed before the state is overwritten, since that clears the pointer to
    // it.
    if (boardd_eq50.bongos.image) pcm_container_free(&boardd_eq50.bongos);
    boardd_eq50 = BoarddEq50State{};
    if (input_trace) std::fclose(input_trace);
    input_trace = nullptr;
    input_trace_decided = false;
}
