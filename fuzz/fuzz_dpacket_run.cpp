// Fuzz target that runs the dedicated boards: a packet that passes the packet check is
// set up as the runner's first frame sets it up and run for a few frames, so the
// buses, interrupts, video and sound of every board type meet arbitrary programs.
// Input: byte 0 picks the board type (1 + byte % 32), byte 1 the variant, byte 2 the
// frames (1 + byte % 4) and, with bit 2 set, the second CPU's program too; the rest is
// the main CPU's program (its data and opcode regions), the bytes of a valid packet
// of that type (tests/tools/dpacket_kit.h) otherwise zeros. A run that stops the
// program (emu_exit) ends the input; every board state is reset before the next. The
// 68000's dispatch table (type 32) is built once, as at the program's start.
// Seeds: fuzz/corpus/dpacket_run/, written by fuzz/make_corpus.py.
#include <cstddef>
#include <cstdint>
#include <map>

#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/runner.h"
#include "core/exit.h"
#include "cpu68k/m68k.h"
#include "gvnet48/gvnet48.h"
#include "tools/dpacket_kit.h"

namespace {

struct Stopped {
    int code;
};

[[noreturn]] void stop(int code) { throw Stopped{code}; }

void reset_board() {
    static bool once = false;
    if (!once) {
        once = true;
        m68k_init();  // the 68000's dispatch table, built once at the program's start (type 32)
    }
    gvnet48_shutdown();
    boards8_seam_init();
    boardd_init();
    emu_exit_init();
    emu_exit_hook = stop;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > 8192) return 0;
    const int type = 1 + data[0] % 32;
    const int variant = data[1] % dpk::variant_count(type);
    const int frames = 1 + data[2] % 4;
    static std::map<int, dpk::Bytes> valid;
    dpk::Bytes& base = valid[type * 32 + variant];
    if (base.empty()) base = dpk::make(type, variant);
    dpk::Bytes packet = base;
    const dpk::Bytes program(data + 3, data + size);
    dpk::put_program(packet, 0, program);
    if (data[2] & 4) dpk::put_program(packet, 1, program);
    if (!boardd_check_packet(packet.data(), static_cast<uint32_t>(packet.size()), type)) return 0;

    reset_board();
    boardd_board_type = type;
    boardd_packet = packet.data();
    boardd_packet_size = static_cast<uint32_t>(packet.size());
    try {
        boardd_setup();
        for (int f = 0; f < frames; f++) boardd_run_frame(0);
    } catch (const Stopped&) {
    }
    reset_board();
    boardd_packet = nullptr;
    boardd_packet_size = 0;
    return 0;
}
