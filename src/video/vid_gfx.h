// Graphics data of the System 16/18-type boards that the script's graphics
// directives fill and the renderers read: the decoded tile ROM with its per-tile
// flags and maskable copy, the sprite ROM and its bank offsets, the display flags,
// the view rectangle and the ground layer.
//
// Tile memory is one block of S / 32 + S bytes (S / 32 + S / 2 on System 18 high
// profiles, which have no second copy): the decoded tiles (S / 2 bytes, 32 bytes
// per 8 x 8 tile, the left pixel of each byte in its low nibble), one flag byte
// per tile, then the copy.
//
// Public calls: vid_gfx_init.
// Not emulated here: drawing; the renderers own how they use these values.
#pragma once

#include <cstdint>

#include "core/emu_seams.h"  // vid_viewport

extern uint8_t* vid_tile_rom;          // decoded tiles
extern uint8_t* vid_tile_flags;        // one byte per tile: 0 all zero, 1 otherwise
extern uint8_t* vid_tile_copy;         // the maskable copy (== vid_tile_rom on System 18 high profiles)
extern uint32_t vid_tile_block_size;   // bytes of the whole tile block
extern int32_t vid_tile_count;         // tiles decoded so far
extern uint8_t* vid_tile_flags_cursor; // where the next scrload's flags go
extern uint8_t* vid_tile_copy_cursor;  // where the next scrload's copy goes
extern uint8_t* vid_sprite_rom;
extern int32_t vid_sprite_rom_size;
extern uint8_t vid_sprite_bank_offsets[16];  // 64 KB units (128 KB with vid_sprite_rom_32bit)
extern uint8_t vid_tiles_inverted;     // plane bytes are inverted before decoding
extern uint8_t vid_bg_page_reversed;
extern uint8_t vid_sprite_rom_32bit;
extern uint8_t* vid_ground_bitmap;     // 256 lines of palette indices
extern int32_t vid_ground_line_shift;  // smallest k >= 1 with 2^k >= line length
extern uintptr_t vid_ground_regs[8];   // four host pointers, two host pointers, two numbers

// Forgets every value above (the blocks stay owned by the process).
void vid_gfx_init();
