/*
 * Reduces the state left by a script load to one 32-bit hash. Collecting and hashing are separate
 * steps: the first gathers pointers and sizes from the machine's globals into a GcsLoadImage, the
 * second reads nothing but that structure. A region the loaded board does not use stays null in
 * the image and leaves the hash unchanged. The image owns no memory, so it must be hashed while
 * the load's regions are still in place.
 */
#include "core/gcs/gcs_fingerprint.h"

#include <cstring>

#include "boards68k/board16.h"
#include "boards68k/fd1094.h"
#include "core/gcs/gcs.h"
#include "core/hash.h"
#include "cpu68k/m68k.h"
#include "sound/sound_seam.h"
#include "video/vid_gfx.h"

namespace {
// A collected image points into this one shared array, so the next collect changes the banks seen
// through an earlier image.
uint8_t* banks[256];  // the bank pointers the fingerprint reads
// A null or empty region returns h as it came, which lets the hash function list every region
// without testing which ones the board has.
uint32_t add(uint32_t h, const uint8_t* data, size_t size) { return data && size ? fnv1a(h, data, size) : h; }
}  // namespace

// Regions are chained with no size or separator between them, so the order of the calls is part of
// the result; moving one changes the fingerprint of an unchanged load.
uint32_t gcs_fingerprint_image(const GcsLoadImage& im) {
    uint32_t h = FNV1A_BASIS;
    h = add(h, im.s24_disk, im.s24_disk_size);
    h = add(h, im.s24_rom, im.s24_rom_size);
    // The hook receives the running hash and returns it continued, so its place in the order
    // counts like that of any region.
    if (im.road_hash) h = im.road_hash(h);
    h = add(h, im.code, im.code_size);
    h = add(h, im.tile_rom, im.tile_rom_size);
    h = add(h, im.sprite_rom, im.sprite_rom_size);
    // The size is fixed, so a non-null pointer must have all 64 KB behind it; the same holds for
    // the keys and firmware below.
    h = add(h, im.z80_ram, 0x10000);
    h = add(h, im.z80_data, im.z80_data_size);
    h = add(h, im.speech, im.speech_size);
    h = add(h, im.fd1094_key, 8192);
    h = add(h, im.fd1089_key, 8192);
    h = add(h, im.upd7751_firmware, 1024);
    h = add(h, im.i8751_rom, 4096);
    if (im.bank_extent && im.bank_ptr) {
        for (int bank = 0; bank < 256; bank++) {
            uint32_t extent = im.bank_extent[bank];
            if (extent == 0 || !im.bank_ptr[bank]) continue;
            // A bank adds at most 64 KB: an extent of 0x4000 hashes 0x4000 bytes, one of 0x18000
            // hashes 0x10000.
            h = add(h, im.bank_ptr[bank], extent < 0x10000 ? extent : 0x10000);
        }
    }
    return h;
}

void gcs_collect_load_image(GcsLoadImage* im) {
    // Everything starts null or zero, so the conditions below only have to fill in what is
    // present.
    std::memset(im, 0, sizeof *im);
    if (s24_board_kind) {
        im->s24_disk = s24_disk_image;
        im->s24_disk_size = s24_disk_size;
        im->s24_rom = s24_rom;
        im->s24_rom_size = s24_rom_size;
    }
    if (road_board_kind == 18) im->road_hash = road_hash_rom_data;
    im->tile_rom = vid_tile_rom;
    im->tile_rom_size = vid_tile_rom ? vid_tile_block_size : 0;
    im->sprite_rom = vid_sprite_rom;
    // The size is tested as positive before the cast, since a negative value would become a huge
    // size_t.
    im->sprite_rom_size = vid_sprite_rom && vid_sprite_rom_size > 0 ? static_cast<size_t>(vid_sprite_rom_size) : 0;
    if (snd_z80_present) im->z80_ram = snd_z80_ram;
    im->speech = snd_speech_data;
    im->speech_size = snd_speech_data ? snd_speech_size : 0;
    if (snd_speech_upd7751) im->upd7751_firmware = snd_upd7751_firmware;
    if (snd_rom_data) {
        im->z80_data = snd_rom_data;
        im->z80_data_size = snd_rom_size;
    }
    if (fd1094_enabled) im->fd1094_key = fd1094_key;
    if (fd1089_enabled) im->fd1089_key = fd1089_key;
    if (i8751_present) im->i8751_rom = i8751_rom;
    // The code image the current CPU runs, with the code banks of its slot.
    if (m68k_code_base) {
        // The first slot whose code matches the current base supplies the size, for example 4
        // banks give 0x40000 bytes. If no slot matches, the code region stays null and adds
        // nothing.
        for (int32_t cpu = 0; cpu < board16_cpu_count; cpu++) {
            if (board16_cpu_slots[cpu].code != m68k_code_base) continue;
            im->code = m68k_code_base;
            im->code_size = static_cast<size_t>(board16_cpu_slots[cpu].code_banks) * 0x10000;
            break;
        }
    }
    // Banks the script never gave memory still point at the shared 0xFF block:
    // they have no host memory of their own and add nothing.
    for (int bank = 0; bank < 256; bank++)
        banks[bank] = m68k_bank_ptr[bank] == m68k_unmapped_block ? nullptr : m68k_bank_ptr[bank];
    im->bank_extent = gcs_load_state.bank_extent;
    im->bank_ptr = banks;
}

// Meant to run after a load, since it hashes whatever the globals hold at the time of the call.
uint32_t gcs_load_fingerprint() {
    GcsLoadImage image;
    gcs_collect_load_image(&image);
    return gcs_fingerprint_image(image);
}
