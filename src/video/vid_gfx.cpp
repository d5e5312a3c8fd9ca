/*
 * Holds the storage shared by the graphics directives and the renderers, along with one routine
 * that puts it back to its empty start state.
 */
#include "video/vid_gfx.h"

#include <cstring>

uint8_t* vid_tile_rom = nullptr;
uint8_t* vid_tile_flags = nullptr;
uint8_t* vid_tile_copy = nullptr;
uint32_t vid_tile_block_size = 0;
int32_t vid_tile_count = 0;
uint8_t* vid_tile_flags_cursor = nullptr;
uint8_t* vid_tile_copy_cursor = nullptr;
uint8_t* vid_sprite_rom = nullptr;
int32_t vid_sprite_rom_size = 0;
uint8_t vid_sprite_bank_offsets[16];
uint8_t vid_tiles_inverted = 0;
uint8_t vid_bg_page_reversed = 0;
uint8_t vid_sprite_rom_32bit = 0;
VidViewportRecord vid_viewport;
uint8_t* vid_ground_bitmap = nullptr;
int32_t vid_ground_line_shift = 0;
uintptr_t vid_ground_regs[8];

// Drops the pointers without freeing anything, so whoever has to release a block must keep its
// address elsewhere.
void vid_gfx_init() {
    vid_tile_rom = vid_tile_flags = vid_tile_copy = nullptr;
    vid_tile_block_size = 0;
    vid_tile_count = 0;
    vid_tile_flags_cursor = vid_tile_copy_cursor = nullptr;
    vid_sprite_rom = nullptr;
    vid_sprite_rom_size = 0;
    std::memset(vid_sprite_bank_offsets, 0, sizeof vid_sprite_bank_offsets);
    vid_tiles_inverted = vid_bg_page_reversed = vid_sprite_rom_32bit = 0;
    vid_viewport = VidViewportRecord{};
    vid_ground_bitmap = nullptr;
    vid_ground_line_shift = 0;
    // The entries are plain integers, so zero bytes serve the pointer slots and the number slots
    // alike.
    std::memset(vid_ground_regs, 0, sizeof vid_ground_regs);
}
