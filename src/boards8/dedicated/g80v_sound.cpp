// The G-80 vector board's sound: the programmable sound board (variants 3 and 4), the
// speech board's 8035 and synthesiser (variants 1, 2 and 4), the analog-circuit
// variants (0-2), and the mix into one 8-bit sample with its clip count and hash.
#include <cstring>

#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/g80v.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/soundgen.h"
#include "boards8/dedicated/z80bus.h"
#include "gvnet48/gvnet48.h"

UsbBoard g80v_usb;
Mcs48Cpu g80v_speech_cpu;
SpeechSynth g80v_speech;

namespace {

uint8_t speech_program[0x1000];   // packet region 12, two 2 KB banks

inline bool has_usb() { return g80v_board.variant >= 3; }
inline bool has_speech() { return g80v_board.variant == 1 || g80v_board.variant == 2 || g80v_board.variant == 4; }

// --- the speech board's 8035 ---
// P1 reads the command byte; a P1 write with bit 7 clear clears the command-ready
// latch (T0); MOVX reads the data ROM, MOVX writes feed the synthesiser's FIFO.
uint8_t speech_read_port(Mcs48Cpu* c, int32_t port) {
    if (port == 1) return g80v_board.speech_command & c->p1 & 0x7F;
    if (port == 2) return c->p2;
    return 0xFF;
}

void speech_write_port(Mcs48Cpu*, int32_t port, uint8_t value, uint8_t) {
    if (port == 1 && !(value & 0x80)) g80v_board.speech_ready = 0;
}

uint8_t speech_read_ext(Mcs48Cpu* c, uint8_t low) { return boardd_region[11].at((c->p2 & 0x3Fu) * 256u + low); }

void speech_write_ext(Mcs48Cpu*, uint8_t, uint8_t value) { speech_synth_write(&g80v_speech, value); }

// T0: the command-ready latch; T1: the FIFO is full; INT (low while the command's
// bit 7 is 0); the event counter counts the FIFO becoming full.
int32_t speech_pin(Mcs48Cpu*, int32_t which) {
    switch (which) {
    case MCS48_PIN_T0: return g80v_board.speech_ready;
    case MCS48_PIN_T1: return g80v_speech.fifo_len == 15 ? 1 : 0;
    case MCS48_PIN_INT: return (g80v_board.speech_command & 0x80) ? 0 : 1;
    default: return g80v_speech.fifo_len < 15 ? 1 : 0;
    }
}

const Mcs48Board speech_board = {
    "USB8035 unsupported opcode=%02x pc=%03x\n", mcs48_opcodes_8035, 0xFFF,
    /*timer*/ 1, /*branch_page_next*/ 0, /*timer_irq_from_tf*/ 1, /*start_held*/ 0,
    speech_read_port, speech_write_port, speech_read_ext, speech_write_ext, speech_pin, nullptr};

// Owed cycles of one of the frame's 256 steps: clock / 10,240 with the remainder kept.
int32_t share(uint32_t& accumulator, uint32_t clock) {
    accumulator += clock;
    const int32_t cycles = static_cast<int32_t>(accumulator / 10240);
    accumulator %= 10240;
    return cycles;
}

// The analog circuit of variants 0-2: its output, 0 when it could not start.
float circuit_sample() { return boardd_netlist_active ? gvnet48_sample() : 0.0f; }

}  // namespace

void g80v_sound_setup() {
    boardd_netlist_setup(28);   // variants 0-2: their circuit, or the end of the program
    const BoarddRegion& program = boardd_region[12];
    for (uint32_t i = 0; i < sizeof speech_program; i++) speech_program[i] = program.at(i);
    usb_init(&g80v_usb, boardd_g80v.extra_ram);
    g80v_usb.load_retriggers = 1;
    speech_synth_init(&g80v_speech);
    mcs48_init(&g80v_speech_cpu, &speech_board, speech_program, nullptr);
    mcs48_reset(&g80v_speech_cpu);
    g80v_speech_cpu.held = has_speech() ? 0 : 1;   // the run flag
}

void g80v_sound_step_share() {
    G80vBoard& b = g80v_board;
    if (has_usb()) usb_run(&g80v_usb, share(b.usb_accumulator, 400000));
    if (has_speech()) mcs48_run(&g80v_speech_cpu, share(b.speech_accumulator, 208000));
}

int8_t g80v_sound_sample() {
    G80vBoard& b = g80v_board;
    int32_t g;
    if (has_usb()) g = usb_sample(&g80v_usb);
    else g = static_cast<int32_t>(circuit_sample() * (b.variant == 2 ? 22937.6f : 32768.0f));
    if (has_speech()) {
        const int32_t speech = speech_synth_sample(&g80v_speech);
        if (b.speech_gate & 8) g += speech;
    }
    int8_t sample;
    if (g >= 32768) {
        sample = 127;
        b.clipped++;
    } else if (g <= -33024) {
        sample = -128;
        b.clipped++;
    } else {
        sample = static_cast<int8_t>(g / 256);
    }
    b.audio_hash = (b.audio_hash ^ static_cast<uint8_t>(sample)) * 16777619u;
    return sample;
}

void g80v_report_head(std::FILE* f) {
    std::fprintf(f, "GV_AUDIO48 hash=%08x clipped=%u\n", g80v_board.audio_hash, g80v_board.clipped);
}

void g80v_sound_init() {
    std::memset(&g80v_usb, 0, sizeof g80v_usb);
    std::memset(&g80v_speech_cpu, 0, sizeof g80v_speech_cpu);
    speech_synth_init(&g80v_speech);
    std::memset(speech_program, 0, sizeof speech_program);
    g80v_board.audio_hash = 0x811C9DC5u;
}
