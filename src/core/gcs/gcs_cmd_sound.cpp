// Sound directives: sound method, code ranges, FM chips, the sound Z80's program,
// data and command path, the System C2 and System 18 sound ROMs, the speech data
// and the uPD7751 firmware. They only record values and load data; the sound
// set-up acts on them when sound starts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/config/settings.h"
#include "core/gcs/gcs.h"
#include "core/gcs/gcs_cmd.h"
#include "core/gcs/directive_util.h"
#include "core/rom/rom.h"
#include "core/rom/zip.h"
#include "sound/sound_seam.h"

namespace {
// Every speech line takes a block of this size, 1 MB, however little its files hold; up to eight
// files, parameters 2 to 9, share it.
constexpr uint32_t SPEECH_BLOCK = 0x100000;

// The firmware's CRC has been logged (once a process, while no digest is set).
bool crc_logged = false;

// An empty text makes gcs_parse_number fail with NUMBER, so a parameter that may be absent needs
// has_param first unless its absence is meant to stop the load.
uint32_t param_value(int i) { return gcs_parse_number(gcs_params.text[i]); }
// The index test comes first, so i may equal GCS_MAX_PARAMS. Parameters the line did not give are
// empty because gcs_next_line zeroes the whole line, and the loops over parameters stop at the
// first empty one.
bool has_param(int i) { return i < GCS_MAX_PARAMS && gcs_params.text[i][0] != '\0'; }
}  // namespace

void gcs_cmd_sound() { snd_sound_mode = static_cast<int32_t>(param_value(0) & 0xFF); }

// Starts the set of music codes afresh, while bgm only adds to it. A bgm line above a bgmrange
// line therefore loses its marks.
void gcs_cmd_bgmrange() {
    uint8_t low = static_cast<uint8_t>(param_value(0));
    uint8_t high = static_cast<uint8_t>(param_value(1));
    snd_code_ranges[0] = low;
    snd_code_ranges[1] = high;
    std::memset(snd_music_codes + 1, 0, 255);
    // The counter is an int so that a high of 255 ends the loop; a uint8_t would wrap to 0. With
    // high below low no code of the range is marked.
    if (high >= low)
        for (int c = low; c <= high; c++) snd_music_codes[c] = 1;
    // Code 0 counts as music whatever the range says: 0x10 to 0x1F marks those 16 codes and code
    // 0.
    snd_music_codes[0] = 1;
}

// Marks single codes on top of what is already set, so several bgm lines add up.
void gcs_cmd_bgm() {
    for (int i = 0; i < GCS_MAX_PARAMS && has_param(i); i++) snd_music_codes[param_value(i) & 0xFF] = 1;
}

// The range table holds low and high pairs: entries 0 and 1 for music, 2 and 3 here, 4 and 5 for
// voices.
void gcs_cmd_sfxrange() {
    snd_code_ranges[2] = static_cast<uint8_t>(param_value(0));
    snd_code_ranges[3] = static_cast<uint8_t>(param_value(1));
}

void gcs_cmd_voicerange() {
    snd_code_ranges[4] = static_cast<uint8_t>(param_value(0));
    snd_code_ranges[5] = static_cast<uint8_t>(param_value(1));
}

// Without a parameter the level keeps the value it had.
void gcs_cmd_ym2151() {
    snd_use_ym2151 = 1;
    if (has_param(0)) snd_ym2151_level = static_cast<int32_t>(param_value(0));
}
void gcs_cmd_ym2203() { snd_use_ym2203 = 1; }
void gcs_cmd_ym3438() { snd_use_ym3438 = 1; }
void gcs_cmd_updstream() { snd_upd7759_streamed = 1; }

// Places the files one after another from address 0. Each z80load line starts at 0 again, so a
// second line writes over the first one's program.
void gcs_cmd_z80load() {
    uint32_t placed = 0;
    for (int i = 0; i < 10 && has_param(i); i++) {
        uint8_t* data;
        uint32_t size;
        rom_load_named(gcs_params.text[i], &data, &size);
        // Comparing with the room left avoids the overflow that placed + size could have, and
        // placed never passes 0x10000, so the subtraction cannot wrap. With 0x8000 bytes placed, a
        // file of 0x8000 still fits and one byte more fails.
        if (size > 0x10000 - placed) {
            // The buffer from rom_load_named belongs to this handler, so it is freed before the
            // failure is raised. The copy below relies on gcs_fail not returning.
            std::free(data);
            gcs_fail("Z80_BOUNDS");
        }
        std::memcpy(snd_z80_ram + placed, data, size);
        placed += size;
        std::free(data);
    }
    // Set only after all files are in; gcs_cmd_z80patch and the load fingerprint look at this
    // flag.
    snd_z80_present = 1;
}

void gcs_cmd_z80data() {
    uint32_t size = param_value(0);
    // The signed view refuses 0 and also any size from 0x80000000 up.
    if (static_cast<int32_t>(size) < 1) gcs_fail("ALLOCATION_SIZE");
    uint8_t* block = static_cast<uint8_t*>(gcs_alloc(size));
    // Bytes that no file covers stay 0xFF.
    std::memset(block, 0xFF, size);
    // The region is handed over before the files load, so the failure path below frees only the
    // file's own buffer.
    gcs_own(&snd_rom_data, block);
    snd_rom_size = size;
    uint32_t placed = 0;
    for (int i = 1; i < 10 && has_param(i); i++) {
        uint8_t* data;
        uint32_t length;
        rom_load_named(gcs_params.text[i], &data, &length);
        // The same room-left test as in gcs_cmd_z80load, here against the size the script asked
        // for.
        if (length > size - placed) {
            std::free(data);
            gcs_fail("Z80DATA_BOUNDS");
        }
        std::memcpy(block + placed, data, length);
        placed += length;
        std::free(data);
    }
}

void gcs_cmd_z80com() {
    uint8_t m = static_cast<uint8_t>(param_value(0));
    // Bit 7 is a flag apart from the method: 0x84 sets the hold to 3 and leaves method 4.
    if (m & 0x80) {
        snd_fm_status_hold = 3;
        m &= 0x7F;
    }
    snd_z80_com_method = m;
    // The syntax row demands only the first parameter. Methods 1 and 2 also read the second and
    // method 4 reads all four, so a missing one fails with NUMBER; other methods leave the
    // pointers as they were.
    if (m == 1 || m == 2) {
        snd_z80_com_z80_ptr = snd_z80_ram + (param_value(1) & 0xFFFF);
    } else if (m == 4) {
        snd_z80_com_z80_ptr = snd_z80_ram + (param_value(1) & 0xFFFF);
        snd_z80_com_m68k_ptr = gcs_host_pointer(param_value(2));
        snd_z80_com_length = static_cast<uint8_t>(param_value(3));
    }
}

// Does nothing until z80load or s18sound has filled the Z80 memory, so a patch line has to stand
// below the load, and a later load can overwrite it.
void gcs_cmd_z80patch() {
    if (!snd_z80_present) return;
    snd_z80_ram[param_value(0) & 0xFFFF] = static_cast<uint8_t>(param_value(1));
}

void gcs_cmd_c2samples() {
    uint8_t* data;
    uint32_t size;
    rom_load_named(gcs_params.text[0], &data, &size);
    // Accepts one to eight whole blocks of 128 KB: 0x40000 passes, 0x30000 is refused.
    if (size < 0x20000 || size > 0x100000 || size % 0x20000 != 0) {
        std::free(data);
        gcs_fail("C2_SAMPLE_SIZE");
    }
    gcs_own(&c2_sample_rom, data);
    c2_sample_rom_size = size;
}

void gcs_cmd_s18sound() {
    uint8_t* data;
    uint32_t size;
    rom_load_named(gcs_params.text[0], &data, &size);
    // The exact size, 2 MB, also guarantees that the 0xA000 bytes copied below exist.
    if (size != 0x200000) {
        std::free(data);
        gcs_fail("S18_SOUND_SIZE");
    }
    // No free follows, because the loaded buffer itself becomes the data region. It is the same
    // pointer z80data fills, so the later of the two directives sets the region.
    gcs_own(&snd_rom_data, data);
    snd_rom_size = size;
    // The first 0xA000 bytes serve twice: as the Z80 program from address 0 and as the start of
    // the data region.
    std::memcpy(snd_z80_ram, data, 0xA000);
    snd_z80_present = 1;
    snd_subboard = 1;
}

// Parameter 0 names the chip, parameter 1 the rate and the rest are files, joined in order into
// one block.
void gcs_cmd_speech() {
    uint8_t* block = static_cast<uint8_t*>(gcs_alloc(SPEECH_BLOCK));
    std::memset(block, 0xFF, SPEECH_BLOCK);
    gcs_own(&snd_speech_data, block);
    // Stays 0 until all files have loaded and passed the checks, so a half-filled block never
    // carries a size.
    snd_speech_size = 0;
    // Both chip flags are written on each speech line, ignoring case, so at most one is set; a
    // name that is neither clears both.
    snd_speech_upd7759 = strcasecmp(gcs_params.text[0], "uPD7759") == 0;
    snd_speech_upd7751 = strcasecmp(gcs_params.text[0], "uPD7751") == 0;
    // Only "6k", in either case, selects 6000; any other text gives 8000.
    snd_speech_rate = strcasecmp(gcs_params.text[1], "6k") == 0 ? 6000 : 8000;
    uint32_t total = 0;
    int32_t count = 0;
    for (int i = 2; i < 10 && has_param(i); i++) {
        uint8_t* data;
        uint32_t size;
        rom_load_named(gcs_params.text[i], &data, &size);
        if (size > SPEECH_BLOCK - total) {
            std::free(data);
            gcs_fail("SPEECH_BOUNDS");
        }
        std::memcpy(block + total, data, size);
        std::free(data);
        total += size;
        // Overwritten by each file, so after the loop it holds the size of the last one.
        snd_speech_last_size = size;
        count++;
    }
    // For the uPD7751 the joined files must make one to four whole blocks of 32 KB. The test needs
    // the total, so it can only run after the loop.
    if (snd_speech_upd7751 && (total < 0x8000 || total > 0x20000 || total % 0x8000 != 0))
        gcs_fail("MCU_SAMPLE_SIZE");
    snd_speech_size = total;
    snd_speech_file_count = count;
}

// The CRC-32 register after the 1,024 bytes, started at all ones and without
// the final inversion, must match the installation's digest (the setting
// "upd7751digest") when one is set; with none set the firmware is used and its
// register is logged once, in the form the setting takes.
void gcs_cmd_mcu7751() {
    uint8_t* data;
    uint32_t size;
    rom_load_named(gcs_params.text[0], &data, &size);
    if (size != 1024) {
        std::free(data);
        gcs_fail("MCU_SIZE");
    }
    uint32_t reg = ~zip_crc32(0, data, 1024);  // zip_crc32 inverts on entry and exit
    const uint8_t state = Settings.upd7751_digest_set;
    if (state == SETTINGS_DIGEST_NONE && !crc_logged) {
        crc_logged = true;
        std::printf("uPD7751 firmware CRC %08lx used; no upd7751digest is set in VELDRANE.INI\n",
                    static_cast<unsigned long>(reg));
    }
    // Why a setting the program cannot use refuses every firmware.
    if (state == SETTINGS_DIGEST_NOT_HEX) std::printf("upd7751digest in VELDRANE.INI is no hex number\n");
    if (state == SETTINGS_DIGEST_TOO_LONG)
        std::printf("upd7751digest in VELDRANE.INI is too long: a digest has at most 8 hex digits\n");
    if (state == SETTINGS_DIGEST_UNREAD)
        std::printf("upd7751digest in VELDRANE.INI stands in a second [sound] section, which is not read: "
                    "move it into the first\n");
    // With no digest set any firmware of the right size passes; with a usable digest only an equal
    // register does. The remaining states refuse the firmware even if its register would match.
    if (state != SETTINGS_DIGEST_NONE && (state != SETTINGS_DIGEST_SET || reg != Settings.upd7751_digest)) {
        std::free(data);
        gcs_fail("MCU_FIRMWARE");
    }
    std::memcpy(snd_upd7751_firmware, data, 1024);
    std::free(data);
}

// gcs_init calls this, after which the firmware register may be logged once more.
void gcs_sound_init() { crc_logged = false; }
