// The bitmap board (type 13): a 128 x 192 one-bit picture in two colours from the
// control latch, fetched while the CPU runs in short slices, each bitmap row shown
// on two lines; the interrupt is held across the turn of lines 191 and 192.
#include <cstdlib>

#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/runner.h"
#include "boards8/dedicated/sound.h"
#include "boards8/dedicated/video.h"
#include "video/vid_rows.h"

void boardd_bitmap_frame() {
    const bool rows = !std::getenv("VLD_VIDEO_REFERENCE48");
    boardd_slice_keep = !std::getenv("VLD_CPU_REFERENCE48");
    if (boardd_slice_keep) boardd_load_cpu(0);
    for (int32_t n = 0; n < 256; n++) {
        if (n < 192) {
            uint16_t* out = boardd_frame + n * BOARDD_FRAME_WIDTH;
            for (int32_t group = 0; group < 16; group++, out += 8) {
                const uint8_t bits = boardd_main_image[0x8000 + (n / 2) * 16 + group];
                const uint16_t fg = boardd_control[0] & 7, bg = boardd_control[0] >> 3;
                if (rows) {
                    vid_bits8_to_u16(out, bits, fg, bg);
                } else {
                    for (int i = 0; i < 8; i++) out[i] = (bits >> (7 - i)) & 1 ? fg : bg;
                }
                boardd_run_t3_slice(0, 6);
            }
            boardd_run_t3_slice(0, 64);
            if (n == 191) boardd_cpus[0].irq_pending = 1;
            boardd_run_t3_slice(0, 64);
        } else {
            boardd_run_t3_slice(0, 64);
            if (n == 192) boardd_cpus[0].irq_pending = 0;
            boardd_run_t3_slice(0, 192);
        }
        boardd_sound_step();
    }
    if (boardd_slice_keep) boardd_save_cpu(0);
    boardd_slice_keep = 0;
}
