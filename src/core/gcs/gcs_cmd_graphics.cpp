// Graphics ROM and display directives: the tile ROM (three bitplanes decoded into
// 4-bit pixels with per-tile flags and a maskable copy), the sprite ROM (lanes,
// slices, bank offsets), the ground layer, the display flags and the view.
#include <cstdlib>
#include <cstring>

#include "core/gcs/directive_util.h"
#include "core/emu_main.h"
#include "core/frame_runner.h"
#include "core/gcs/gcs.h"
#include "core/gcs/gcs_cmd.h"
#include "core/gcs/gcs_cmd_define.h"
#include "core/rom/rom.h"
#include "core/config/settings.h"
#include "video/vid_gfx.h"

// Allocates the tile, sprite and ground graphics memory, decodes ROM data into it and records
// display settings. The size directives allocate a zeroed block and point the shared
// rom_load_window at it; the load directives write at its write pointer and advance it. The next
// size directive redirects the window, so scrload lines belong between scrsize and objsize. The
// tile block holds pixels, flags, then a copy: a parameter of 1 puts them at 0, 8192 and 8704.
// With gcs_board18_high_profile the copy is the pixels themselves.
void gcs_cmd_scrsize() {
    uint64_t s = static_cast<uint64_t>(gcs_param_value(0)) * 16384u;
    uint64_t block = s / 32 + (gcs_board18_high_profile ? s / 2 : s);
    if (block == 0 || block > 0x7FFFFFFF) gcs_fail("ALLOCATION_SIZE");
    uint8_t* p = static_cast<uint8_t*>(gcs_alloc(static_cast<int64_t>(block)));
    std::memset(p, 0, block);
    gcs_own(&vid_tile_rom, p);
    vid_tile_flags = p + s / 2;
    vid_tile_copy = gcs_board18_high_profile ? p : p + s / 2 + s / 32;
    vid_tile_block_size = static_cast<uint32_t>(block);
    vid_tile_count = 0;
    vid_tile_flags_cursor = vid_tile_flags;
    vid_tile_copy_cursor = vid_tile_copy;
    VidFramePointers.tile_rom = p;
    rom_load_window = RomLoadWindow{p, static_cast<uint32_t>(s / 2), 0};
}

void gcs_cmd_scrload() {
    uint8_t* plane[3];
    uint32_t length[3];
    for (int k = 0; k < 3; k++) {
        rom_load_named(gcs_params.text[k], &plane[k], &length[k]);
        // Planes 0 to k are loaded by now, so exactly those are freed. The code after the loop
        // relies on gcs_fail not returning.
        if (k > 0 && length[k] != length[0]) {
            for (int j = 0; j <= k; j++) std::free(plane[j]);
            gcs_fail("ROM_PLANE_SIZE");
        }
    }
    uint32_t l = length[0];
    // A tile takes eight bytes from each plane, one per row. A partial tile would put the flags
    // and later tiles out of step.
    if (l % 8 != 0) {
        for (auto* p : plane) std::free(p);
        gcs_fail("TILE_ALIGNMENT");
    }
    RomLoadWindow& w = rom_load_window;
    // Three plane bytes become four output bytes, so the load needs 4 * l. Dividing the free room
    // keeps that product from overflowing 32 bits, and testing used first keeps the subtraction
    // from wrapping.
    if (w.used > w.size || (w.size - w.used) / 4 < l) {
        for (auto* p : plane) std::free(p);
        gcs_fail("ROM_BOUNDS");
    }
    uint8_t* out = w.write_ptr;
    for (int k = 0; k < 3; k++) {
        for (uint32_t j = 0; j < l; j++) {
            uint8_t b = plane[k][j];
            if (vid_tiles_inverted) b = static_cast<uint8_t>(~b);
            uint8_t* o = out + 4 * j;
            for (int q = 0; q < 4; q++) {
                uint8_t left = (b >> (7 - 2 * q)) & 1;
                uint8_t right = (b >> (6 - 2 * q)) & 1;
                // Plane k supplies bit k of a pixel; the left pixel of a pair sits in the low
                // nibble, the right one in the high nibble. A plane 0 byte of 0xC0 thus sets o[0]
                // to 0x11. The OR needs the zeroed memory that scrsize leaves.
                o[q] |= static_cast<uint8_t>((left << k) | (right << (k + 4)));
            }
        }
    }
    for (auto* p : plane) std::free(p);
    for (uint32_t t = 0; t < l / 8; t++) {
        const uint8_t* tile = out + 32 * t;
        uint8_t any = 0;
        for (int i = 0; i < 32; i++) any |= tile[i];
        // The flag is 0 for a tile whose 64 pixels are all 0. It is worked out after inversion,
        // and a later tilehimask does not update it.
        vid_tile_flags_cursor[t] = any ? 1 : 0;
    }
    vid_tile_flags_cursor += l / 8;
    // In the high profile layout the copy cursor equals out, so there is nothing to copy, but the
    // cursor still moves on below.
    if (!gcs_board18_high_profile) std::memcpy(vid_tile_copy_cursor, out, 4 * static_cast<size_t>(l));
    vid_tile_copy_cursor += 4 * static_cast<size_t>(l);
    w.write_ptr += 4 * static_cast<size_t>(l);
    w.used += 4 * l;
    vid_tile_count = static_cast<int32_t>(w.used / 32);
}

void gcs_cmd_objsize() {
    int64_t size = static_cast<int64_t>(gcs_param_value(0)) * 1024;
    // The parameter counts kilobytes. The upper limit keeps the size within the int32_t that
    // vid_sprite_rom_size stores.
    if (size < 1 || size > 0x7FFFFFFF) gcs_fail("ALLOCATION_SIZE");
    uint8_t* p = static_cast<uint8_t*>(gcs_alloc(size));
    std::memset(p, 0, static_cast<size_t>(size));
    gcs_own(&vid_sprite_rom, p);
    vid_sprite_rom_size = static_cast<int32_t>(size);
    rom_load_window = RomLoadWindow{p, static_cast<uint32_t>(size), 0};
}

void gcs_cmd_objat() {
    uint32_t offset = gcs_param_value(0);
    RomLoadWindow& w = rom_load_window;
    // The position can only move forward, so loaded data is not overwritten. Skipped bytes keep
    // the zeros from objsize, and an offset equal to the size leaves a full window.
    if (offset < w.used || offset > w.size) gcs_fail("OBJECT_OFFSET");
    w.used = offset;
    w.write_ptr = vid_sprite_rom + offset;
}

void gcs_cmd_objload() { gcs_load_lanes(2); }
void gcs_cmd_objload2() { gcs_load_lanes(4); }

void gcs_cmd_objloadslice() {
    uint32_t offset = gcs_param_value(0), length = gcs_param_value(1);
    uint8_t *a, *b;
    uint32_t la, lb;
    rom_load_named(gcs_params.text[2], &a, &la);
    // offset is tested against la first, so la - offset cannot wrap. The second lane must have the
    // same length, which makes this one test cover both.
    if (length < 1 || offset >= la || length > la - offset) {
        std::free(a);
        gcs_fail("SLICE_BOUNDS");
    }
    rom_load_named(gcs_params.text[3], &b, &lb);
    if (lb != la) {
        std::free(a);
        std::free(b);
        gcs_fail("ROM_LANE_SIZE");
    }
    RomLoadWindow& w = rom_load_window;
    if (w.used > w.size || (w.size - w.used) / 2 < length) {
        std::free(a);
        std::free(b);
        gcs_fail("ROM_BOUNDS");
    }
    for (uint32_t j = 0; j < length; j++) {
        // The first ROM fills the odd bytes and the second the even ones: with offset 0x100 the
        // output starts b[0x100], a[0x100], b[0x101], a[0x101].
        w.write_ptr[2 * j + 1] = a[offset + j];
        w.write_ptr[2 * j] = b[offset + j];
    }
    std::free(a);
    std::free(b);
    w.write_ptr += 2 * static_cast<size_t>(length);
    w.used += 2 * length;
}

void gcs_cmd_objoffs() {
    for (int i = 0; i < 16; i++) vid_sprite_bank_offsets[i] = static_cast<uint8_t>(gcs_param_value(i));
}

void gcs_cmd_tilehimask() {
    uint32_t t = gcs_param_value(0);
    if (!vid_tile_copy || static_cast<uint64_t>(t) * 32 + 32 > vid_tile_block_size) gcs_fail("TILE_BOUNDS");
    uint8_t* tile = vid_tile_copy + static_cast<size_t>(t) * 32;
    for (int r = 0; r < 8; r++) {
        // One mask byte per row, bit 7 for the leftmost pixel; a clear bit sets that pixel to 0.
        // Mask 0x80 keeps just the low nibble of the row's first byte. The tile must be loaded
        // first, since scrload would write over the masked copy.
        uint8_t mask = static_cast<uint8_t>(gcs_param_value(1 + r));
        for (int q = 0; q < 4; q++) {
            uint8_t& byte = tile[4 * r + q];
            if (!(mask & (0x80 >> (2 * q)))) byte &= 0xF0;
            if (!(mask & (0x40 >> (2 * q)))) byte &= 0x0F;
        }
    }
}

// scrload reads this flag while decoding, so it affects only the planes loaded after it.
void gcs_cmd_inversedtile() { vid_tiles_inverted = 1; }
void gcs_cmd_reversebgpage() { vid_bg_page_reversed = 1; }
void gcs_cmd_32bitobj() { vid_sprite_rom_32bit = 1; }

void gcs_cmd_viewport() {
    vid_viewport.x = static_cast<int32_t>(gcs_param_value(0));
    vid_viewport.y = static_cast<int32_t>(gcs_param_value(1));
    vid_viewport.width = static_cast<int32_t>(gcs_param_value(2));
    vid_viewport.height = static_cast<int32_t>(gcs_param_value(3));
}

void gcs_cmd_vertical() {
    emu_vertical = 1;
    // Width and height are tested separately, and other values stay: 320x240 becomes 640x480,
    // 800x600 is unchanged.
    if (Settings.video_width == 320) Settings.video_width = 640;
    if (Settings.video_height == 240) Settings.video_height = 480;
}

void gcs_cmd_grscrload() {
    uint32_t w = gcs_param_value(1), n = gcs_param_value(2), d = gcs_param_value(3);
    uint8_t c = static_cast<uint8_t>(gcs_param_value(4));
    uint8_t f = static_cast<uint8_t>(gcs_param_value(5));
    uint8_t* data;
    uint32_t size;
    rom_load_named(gcs_params.text[0], &data, &size);
    // The second plane starts at 16384 and 256 lines of w / 8 bytes take w * 32, so w = 512 needs
    // 32768 bytes.
    if (static_cast<uint64_t>(w) * 32 + 16384 > size) {
        std::free(data);
        gcs_fail("ROAD_ROM_SIZE");
    }
    // The signed test rejects 0 and values with the top bit set; the upper limit keeps 256 * n
    // within 31 bits.
    if (static_cast<int32_t>(n) < 1 || n > 0x7FFFFF) {
        std::free(data);
        gcs_fail("ALLOCATION_SIZE");
    }
    uint8_t* bitmap = static_cast<uint8_t*>(gcs_alloc(256 * static_cast<int64_t>(n)));
    std::memset(bitmap, 0, 256 * static_cast<size_t>(n));
    const uint8_t* plane_a = data;
    const uint8_t* plane_b = data + 16384;
    uint32_t bytes_per_line = w / 8;
    uint8_t* pixels = static_cast<uint8_t*>(gcs_alloc(w ? w : 1));
    for (uint32_t i = 0; i < 256; i++) {
        uint8_t colour[4] = {c, static_cast<uint8_t>(c + 1), static_cast<uint8_t>(c + 2), static_cast<uint8_t>(c + 3)};
        const uint8_t* la = plane_a + static_cast<size_t>(i) * bytes_per_line;
        const uint8_t* lb = plane_b + static_cast<size_t>(i) * bytes_per_line;
        int previous = -1;
        uint32_t count = 0;
        for (uint32_t col = 0; col < bytes_per_line; col++) {
            for (int bit = 7; bit >= 0; bit--) {
                int ba = (la[col] >> bit) & 1, bb = (lb[col] >> bit) & 1;
                // Both plane bits set give index 0, both clear give 3; a clear bit in plane_a adds
                // 1 and one in plane_b adds 2.
                int index = 2 * (1 - bb) + (1 - ba);
                // The first pixel counts as its own predecessor, so a line that starts with index
                // 0 does not trigger the colour change below.
                if (previous < 0) previous = index;
                if (previous != 0 && i > 1 && ba == 1 && bb == 1)
                    colour[0] = colour[0] ? static_cast<uint8_t>(colour[0] - f) : f;
                pixels[count++] = colour[index];
                previous = index;
            }
        }
        uint8_t* line = bitmap + static_cast<size_t>(i) * n;
        uint32_t wp = count;  // pixels decoded (W rounded down to whole bytes)
        if (wp == n) {
            std::memcpy(line, pixels, n);
        } else if (d == 0) {
            // Centres a short line between the zeros left by the memset; a long line loses its
            // excess from both sides instead.
            if (n > wp) std::memcpy(line + (n - wp) / 2, pixels, wp);
            else std::memcpy(line, pixels + (wp - n) / 2, n);
        } else {
            uint32_t pos = 0;
            for (uint32_t k = 0; k < wp && pos < n; k++) line[pos++] = pixels[k];
            // Appends the line mirrored, without its last d pixels, then d zeros. For wp = 512, d
            // = 1 and n = 1024 that is 512 pixels, 511 mirrored from pixel 510 down, and one zero.
            // The test keeps wp - d from wrapping.
            if (wp > d)
                for (uint32_t k = wp - d; k-- > 0 && pos < n;) line[pos++] = pixels[k];
            for (uint32_t k = 0; k < d && pos < n; k++) line[pos++] = 0;
        }
    }
    std::free(pixels);
    std::free(data);
    gcs_own(&vid_ground_bitmap, bitmap);
    // Finds the smallest shift, at least 1, whose power of two reaches n: 512 gives 9, 600 gives
    // 10. The limit on n keeps it at 23 or less.
    int32_t shift = 1;
    while ((1u << shift) < n) shift++;
    vid_ground_line_shift = shift;
    uint8_t* base = gcs_host_pointer(gcs_param_value(6));
    // A null base yields 0 rather than a small bogus address made from the offset alone.
    auto at = [base](uint32_t offset) { return base ? reinterpret_cast<uintptr_t>(base + offset) : 0; };
    vid_ground_regs[0] = reinterpret_cast<uintptr_t>(base);
    vid_ground_regs[1] = at(gcs_param_value(7));
    vid_ground_regs[2] = at(gcs_param_value(8));
    vid_ground_regs[3] = at(gcs_param_value(9));
    // gcs_def_pal supplies the upper address bits and the parameters only the low 16, so it must
    // be set before this directive runs.
    uint32_t pal = static_cast<uint32_t>(gcs_def_pal) << 16;
    vid_ground_regs[4] = reinterpret_cast<uintptr_t>(gcs_host_pointer(pal | (gcs_param_value(10) & 0xFFFF)));
    vid_ground_regs[5] = reinterpret_cast<uintptr_t>(gcs_host_pointer(pal | (gcs_param_value(11) & 0xFFFF)));
    // The last two entries are plain numbers, unlike the host addresses in entries 0 to 5.
    vid_ground_regs[6] = gcs_param_value(12);
    vid_ground_regs[7] = gcs_param_value(13);
}
