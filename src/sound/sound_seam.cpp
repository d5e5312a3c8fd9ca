#include "sound/sound_seam.h"

uint8_t snd_audio_active = 0;
uint8_t snd_current_bgm = 0;
uint8_t snd_latch = 0;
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

void snd_seam_init() {
    snd_audio_active = 0;
    snd_current_bgm = 0;
    snd_latch = 0;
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
    snd_rom_data = nullptr;
    snd_rom_size = 0;
}

// Not emulated yet: no sound subboard exists to create.
void snd_subboard_init(int32_t) {}

// Not emulated yet: no audio device is opened; the caller then runs the game silent.
int32_t snd_init() { return 1; }

void snd_set_volume(int32_t volume) { snd_master_volume = volume; }
void snd_stream_resync() {}
void snd_frame_update() {}
void snd_service() {}
void snd_shutdown() { snd_audio_active = 0; }
void upd7751_print_stats() {}

// Not emulated yet: which codes are music comes from the script's code ranges,
// which the sound set-up reads; until it lands no code is played or remembered.
void snd_write_command(uint8_t) {}

void snd_z80_run(int32_t) {}
void snd_s18_z80_run(int32_t) {}
void upd7751_sync_reset() {}
void upd7751_run() {}
