// The define directive's 56 hardware symbols of the System 16/18-type boards: the
// banks of the text, tile-map, palette, sprite and I/O memory, the video-chip
// registers (as host pointers taken when the line runs), the input-port offsets
// and the display, palette and sound constants. The renderers, the input mapping,
// the palette code, the sound set-up and the save states read them.
//
// Public calls: gcs_define_init (back to the initial values), gcs_define_find.
#pragma once

#include <cstdint>

#include "core/emu_seams.h"  // the symbols the input mapping and save states read

constexpr int GCS_DEFINE_SYMBOLS = 56;
extern const char* const gcs_define_symbols[GCS_DEFINE_SYMBOLS];

// Bank symbols (value mod 256); vid and spr also keep the bank's host pointer.
extern uint8_t gcs_def_txt, gcs_def_vid, gcs_def_pal, gcs_def_spr, gcs_def_io, gcs_def_ext;
extern uint8_t* gcs_def_vid_ptr;
extern uint8_t* gcs_def_spr_ptr;
// Video registers: host pointers (null for address 0).
extern uint8_t *gcs_def_reghsfg, *gcs_def_regvsfg, *gcs_def_regbs, *gcs_def_reghsbg, *gcs_def_regvsbg;
extern uint8_t *gcs_def_regpsfg, *gcs_def_regpsbg, *gcs_def_reghsbg2, *gcs_def_regvsbg2, *gcs_def_regpsbg2;
extern uint8_t *gcs_def_reghsbg3, *gcs_def_regvsbg3, *gcs_def_regpsbg3;
extern uint8_t *gcs_def_regsplit0, *gcs_def_regsplit1, *gcs_def_regsplit2, *gcs_def_regsplit3;
extern uint8_t* gcs_def_secondroadon;
// Screen-enable registers: 68000 addresses.
extern uint32_t gcs_def_regscract, gcs_def_regscract18, gcs_def_regscractsega3d;
// 16-bit values.
extern uint16_t gcs_def_iopl1, gcs_def_iopl2, gcs_def_iopl3;  // 0xFFFF: no port
extern uint16_t gcs_def_iogen, gcs_def_iods1, gcs_def_iods2, gcs_def_txtoffset;
extern uint16_t gcs_def_sprpal, gcs_def_tilepal;
// Byte values.
extern uint8_t gcs_def_bgtextmode, gcs_def_bgcolormode, gcs_def_bgpriority, gcs_def_fgpriority;
extern uint8_t gcs_def_bglayer, gcs_def_dactype, gcs_def_z80speed;
// 32-bit values.
extern int32_t gcs_def_bgxoffset, gcs_def_sprxoffset, gcs_def_brightness, gcs_def_s16bvideo;
extern uint8_t gcs_def_io_defined;  // an io line ran: the input poll may write the I/O bank

// Index of a symbol in gcs_define_symbols (exact, case-sensitive), or -1.
int gcs_define_find(const char* name);
void gcs_define_init();
