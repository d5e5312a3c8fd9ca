/*
 * Defines the shared variables through which the script directives, the sound modules and the core
 * pass sound settings, ROM images and status to each other directly. Each one starts at the value
 * snd_seam_init assigns, so a reset gives the same state as program start. The reset works on
 * these variables alone and calls no sound module, so state kept inside those modules needs their
 * own init calls.
 */
#include "sound/sound_seam.h"

#include <cstring>

uint8_t snd_current_bgm = 0;
uint8_t snd_z80_present = 0;
uint8_t snd_speech_upd7751 = 0;
uint8_t snd_fm_status = 0;
int32_t snd_fm_status_count = 0;
int32_t snd_master_volume = 64;

int32_t snd_sound_mode = 0;
uint8_t snd_use_ym2151 = 0;
uint8_t snd_use_ym2203 = 0;
uint8_t snd_use_ym3438 = 0;
int32_t snd_subboard = 0;
uint8_t snd_upd7759_streamed = 0;
uint8_t snd_speech_upd7759 = 0;
uint8_t* snd_rom_data = nullptr;
uint32_t snd_rom_size = 0;
uint8_t snd_code_ranges[6];
uint8_t snd_music_codes[256];
uint8_t snd_bgm_codes[256];
int32_t snd_ym2151_level = 0;
uint8_t snd_z80_ram[0x10000];
uint8_t snd_z80_com_method = 0;
int32_t snd_fm_status_hold = 1;
uint8_t* snd_z80_com_z80_ptr = nullptr;
uint8_t* snd_z80_com_m68k_ptr = nullptr;
uint8_t snd_z80_com_length = 0;
uint8_t* c2_sample_rom = nullptr;
uint32_t c2_sample_rom_size = 0;
uint8_t* snd_speech_data = nullptr;
uint32_t snd_speech_size = 0;
int32_t snd_speech_rate = 8000;
uint32_t snd_speech_last_size = 0;
int32_t snd_speech_file_count = 0;
uint8_t snd_upd7751_firmware[1024];

void snd_seam_init() {
    snd_current_bgm = 0;
    snd_z80_present = 0;
    snd_speech_upd7751 = 0;
    snd_fm_status = 0;
    snd_fm_status_count = 0;
    snd_master_volume = 64;
    snd_sound_mode = 0;
    snd_use_ym2151 = snd_use_ym2203 = snd_use_ym3438 = 0;
    snd_subboard = 0;
    snd_upd7759_streamed = 0;
    snd_speech_upd7759 = 0;
    // This and the other pointers below are cleared without freeing what they refer to; releasing
    // those blocks stays with the code that allocated them.
    snd_rom_data = nullptr;
    snd_rom_size = 0;
    std::memset(snd_code_ranges, 0, sizeof snd_code_ranges);
    std::memset(snd_music_codes, 0, sizeof snd_music_codes);
    std::memset(snd_bgm_codes, 0, sizeof snd_bgm_codes);
    snd_ym2151_level = 0;
    std::memset(snd_z80_ram, 0, sizeof snd_z80_ram);
    snd_z80_com_method = 0;
    snd_fm_status_hold = 1;
    snd_z80_com_z80_ptr = snd_z80_com_m68k_ptr = nullptr;
    snd_z80_com_length = 0;
    c2_sample_rom = nullptr;
    c2_sample_rom_size = 0;
    snd_speech_data = nullptr;
    snd_speech_size = 0;
    // Not zero, because upd7759_speech_start scales this value into the playback rate.
    snd_speech_rate = 8000;
    snd_speech_last_size = 0;
    snd_speech_file_count = 0;
    std::memset(snd_upd7751_firmware, 0, sizeof snd_upd7751_firmware);
}
