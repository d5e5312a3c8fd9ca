#include "boards8/dedicated/report.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/sound.h"
#include "boards8/dedicated/video.h"
#include "boards8/dedicated/soundgen.h"
#include "boards8/dedicated/z80bus.h"
#include "gvnet48/gvnet48.h"

namespace {

using ul = unsigned long;

void write_state_dump() {
    std::FILE* f = std::fopen("DSTATE.BIN", "wb");
    if (!f) return;
    std::fwrite(boardd_main_image, 1, sizeof boardd_main_image, f);
    std::fwrite(boardd_opcode_image, 1, sizeof boardd_opcode_image, f);
    std::fwrite(boardd_cpu2_image, 1, sizeof boardd_cpu2_image, f);
    uint8_t latches[32] = {};
    std::memcpy(latches, boardd_control, sizeof boardd_control);
    std::memcpy(latches + sizeof boardd_control, boardd_ppi, sizeof boardd_ppi);
    std::fwrite(latches, 1, sizeof latches, f);
    std::fwrite(boardd_latch_bits, 1, sizeof boardd_latch_bits, f);
    boards8_write_pens(f, boardd_frame, sizeof boardd_frame / sizeof boardd_frame[0]);   // little-endian cells
    std::fclose(f);
}

}  // namespace

void boardd_exit_report() {
    const int32_t type = boardd_board_type;
    const BoarddAudio& a = boardd_audio;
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
    if (type >= 30 || a.capture_all == 1) std::fprintf(stderr, "AUDIO50 hash=%08x\n", a.audio50_hash);
    boardd_audio_capture_close();
    std::fprintf(stderr, "DEDICATED_AUDIO samples=%u underruns=%u queued=%u\n", a.produced, a.underruns,
                 (a.ring.write - a.ring.read) & (BOARD_RING_SIZE - 1));
    if (boardd_netlist_active) gvnet48_print_stats();
    switch (type) {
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
        std::fprintf(stderr, "ALPHA83 variant=%u PC=%04x errors=%u writes=%u bus=%u watchdog=%u\n", boardd_t24.variant, 0u,
                     0u, boardd_t24.mcu_stores, 0u, 0u);
        break;
    case 19:
        std::fprintf(stderr, "KICK48 banksCopied=%u dial=%u,%u ppi=%02x,%02x variant=%u\n", boardd_t19.banks_copied,
                     boardd_t19.dial[0], boardd_t19.dial[1], boardd_t19.ppi[3], boardd_t19.ppi[7], boardd_t19.variant);
        break;
    default: break;
    }
    if (std::getenv("VLD_UI_EVENTS")) write_state_dump();
}
