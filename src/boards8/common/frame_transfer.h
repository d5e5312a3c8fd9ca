// Frame transfer of the 8-bit families: copies a family's native frame of pens into
// one output buffer of 16-bit pens in screen orientation, cropped, rotated by a
// quarter turn, mirrored or scaled as the board requires.
//
// Families: 1 System 1/2, 2 the game-data-packet boards, 3 G-80 raster, 4 the Zaxxon
// family, 5 System E. Each driver points boards8_native_frame (16-bit pens, families
// 1-4) or syse_native_frame (byte pens) at its frame when it sets up; a family whose
// frame is not registered yet transfers nothing (the output is left as it was).
//
// Switches (present = set): VLD_TRANSFER_REFERENCE48 makes the packet boards use the
// per-pixel path everywhere; VLD_ROTATION_C48 replaces the 4 x 4 transposes by a loop
// over 8 x 8 blocks (anticlockwise) or the per-pixel path (clockwise). Every path
// gives the same picture.
//
// Public calls: boardd_transfer_frame, boardd_transfer_size, boardd_native_frame,
// syse_native_frame.
// Not emulated here: the packet boards' extra frames (the type 12 dashboard, the
// type 15/16 panels and bright-pixel list, the type 28 vector frame, the type 30 and
// 31 frames): those types take the per-pixel path through boardd_frame_pixel, which
// the packet-board driver defines.
#pragma once

#include <cstdint>

extern const uint16_t* boardd_native_frame[5];  // index = family (1-4); 0 unused
extern const uint8_t* syse_native_frame;        // 256 x 192 bytes

// Output width and height of the family's transfer (0 x 0 when unknown).
void boardd_transfer_size(int32_t family, int32_t* width, int32_t* height);

void boardd_transfer_frame(uint16_t* dst, int32_t family);
