// Sound commands, WAV sample sets and the voice queue.
#include "sound/snd_commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "boards68k/board16.h"
#include "core/config/settings.h"
#include "core/rom/zip.h"
#include "cpuz80/z80.h"
#include "frontend/frontend.h"
#include "platform/files.h"
#include "platform/host/host_path.h"
#include "sound/psg_ay8910.h"
#include "sound/snd_setup.h"
#include "sound/sound_seam.h"

AudioData* snd_samples[256];
uint8_t snd_sample_loaded[256];
int32_t snd_voice_queue[SND_QUEUE_LENGTH];
int32_t snd_queue_write = 0, snd_queue_read = 0;
int32_t snd_sfx_slots[SND_SFX_SLOTS];
int32_t snd_sfx_cursor = 5;
uint8_t snd_command_latch = 0;

namespace {

void message(const char* text) { ui_message_box(text, 47, 46, 0, 0); }

// True when the range at bytes i, i+1 of the code ranges counts and holds code.
bool range_has(int i, int code) {
    int low = snd_code_ranges[i], high = snd_code_ranges[i + 1];
    return low && high && low <= high && code >= low && code <= high;
}

// The member prefix: what follows the last separator of the samples path.
const char* member_prefix(const char* path) {
    const char* last = nullptr;
    for (const char* s = path; *s; s++)
        if (*s == '\\' || *s == '/') last = s;
    return last ? last + 1 : "";
}

// Loads one code's sample: the loose file first, else the archive member from memory.
void load_code(int code, bool archive) {
    char file[200], member[120], text[400];
    std::snprintf(file, sizeof file, "%s%02x.wav", PathSettings.sample_prefix, code);
    std::snprintf(member, sizeof member, "%s%02x.wav", member_prefix(PathSettings.sample_prefix), code);
    snd_sample_loaded[code] = 0;
    if (snd_samples[code]) {
        aud_free_wave_file(snd_samples[code]);
        snd_samples[code] = nullptr;
    }
    int err;
    std::string real = host_path_lookup(file);
    // Regular files only, opened without blocking: a FIFO or a device named like a
    // sample is passed over (the archive member is tried) and never stalls the load.
    if (FILE* f = file_open_regular(real.c_str())) {
        std::fseek(f, 0, SEEK_END);
        long size = std::ftell(f);
        std::fclose(f);
        std::snprintf(text, sizeof text, "Loading %s , size = %ld bytes\n", file, size);
        message(text);
        err = aud_load_wave_file(real.c_str(), &snd_samples[code], 0);
    } else {
        uint8_t* data = nullptr;
        uint32_t size = 0;
        if (!archive || zip_load_member(PathSettings.samples_archive_path, member, &data, &size) != 0) return;
        std::snprintf(text, sizeof text, "Loading %s from %s, size = %ld bytes\n", member,
                      PathSettings.samples_archive_path, static_cast<long>(size));
        message(text);
        err = aud_load_wave_memory(data, size, &snd_samples[code]);
        std::free(data);
    }
    if (err == AUD_OK && snd_samples[code]) snd_sample_loaded[code] = 1;
}

}  // namespace

void snd_load_samples() {
    std::memset(snd_sample_loaded, 0, sizeof snd_sample_loaded);
    message("Loading samples...\n");
    const bool archive = file_exists(PathSettings.samples_archive_path) != 0;
    for (int range : {4, 2, 0}) {
        int low = snd_code_ranges[range], high = snd_code_ranges[range + 1];
        if (!low || !high || low > high) continue;
        for (int code = low; code <= high; code++) load_code(code, archive);
    }
    for (int code = 0; code < 256; code++) {
        if (!snd_bgm_codes[code] || !snd_sample_loaded[code]) continue;
        AudioData* d = snd_samples[code];
        d->format |= AUD_DATA_LOOP;
        d->loop_start = 0;
        d->loop_end = d->length;
    }
}

void snd_stop_samples() {
    for (int32_t& q : snd_voice_queue) q = -1;
    for (int32_t& s : snd_sfx_slots) s = -1;
    snd_sfx_cursor = 5;
    snd_queue_write = snd_queue_read = 0;
    for (int v = 4; v <= 9; v++)
        if (snd_voice(v)) aud_stop_voice(snd_voice(v));
}

void snd_write_command(uint32_t value) {
    const uint8_t code = static_cast<uint8_t>(value);
    if (code == 0xFF || code == 0x80) return;
    if (snd_music_codes[code]) snd_current_bgm = code;
    if (code == 0) snd_stop_samples();
    if (!snd_sample_loaded[code]) {
        if (snd_use_ym2203)
            for (int r = 8; r <= 10; r++) psg_write(0, r, 0);
        snd_command_latch = code;
        snd_deliver_command();
        return;
    }
    if (range_has(4, code)) {
        snd_voice_queue[snd_queue_write] = code;
        snd_queue_write = (snd_queue_write + 1) % SND_QUEUE_LENGTH;
        if (snd_queue_write == snd_queue_read) snd_queue_read = (snd_queue_read + 1) % SND_QUEUE_LENGTH;
    } else if (range_has(2, code)) {
        snd_sfx_slots[snd_sfx_cursor - 5] = code;
        snd_sfx_cursor = snd_sfx_cursor == 9 ? 5 : snd_sfx_cursor + 1;
    }
}

void snd_deliver_command() {
    // The road, X- and Y-boards carry the command in their own latch, which the sound
    // CPU polls (and which holds it with no sound CPU too), whatever the method.
    if (road_board_kind) {
        road_sound_latch_write(snd_command_latch);
        return;
    }
    if (!snd_z80_present) return;
    switch (snd_z80_com_method) {
    case 0:
        // The plain interrupt method: on the System 16B-type boards the board's
        // sound latch carries the command (signalled or interrupting).
        if (board16_sound_latch_board()) board16_sound_latch_write(snd_command_latch);
        else z80_int(0);
        break;
    case 1:
        if (snd_z80_com_z80_ptr) *snd_z80_com_z80_ptr = snd_command_latch;
        break;
    case 2:
        if (snd_z80_com_z80_ptr) *snd_z80_com_z80_ptr = snd_command_latch;
        z80_int(0);
        break;
    case 3: z80_nmi(); break;
    default: break;
    }
}

namespace {

bool voice_stopped(int v) {
    uint32_t status = 1;
    aud_get_voice_status(snd_voice(v), &status);
    return status == 1;
}

void play_code(int v, int32_t code) {
    if (code >= 0 && code < 256 && snd_samples[code]) aud_play_voice(snd_voice(v), snd_samples[code]);
}

}  // namespace

void snd_start_samples() {
    if (snd_voice(4) && snd_queue_write != snd_queue_read && voice_stopped(4)) {
        play_code(4, snd_voice_queue[snd_queue_read]);
        snd_queue_read = (snd_queue_read + 1) % SND_QUEUE_LENGTH;
    }
    for (int v = 5; v <= 9; v++) {
        int32_t& slot = snd_sfx_slots[v - 5];
        if (snd_voice(v) && slot >= 0 && voice_stopped(v)) {
            play_code(v, slot);
            slot = -1;
        }
    }
}

void snd_free_samples() {
    for (AudioData*& d : snd_samples) {
        if (d) aud_free_wave_file(d);
        d = nullptr;
    }
    std::memset(snd_sample_loaded, 0, sizeof snd_sample_loaded);
}

void snd_commands_init() {
    snd_free_samples();
    for (int32_t& q : snd_voice_queue) q = -1;
    for (int32_t& s : snd_sfx_slots) s = -1;
    snd_queue_write = snd_queue_read = 0;
    snd_sfx_cursor = 5;
    snd_command_latch = 0;
}
