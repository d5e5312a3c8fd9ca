// Sound set-up and per-game routing.
#include "sound/snd_setup.h"

#include <cstdio>
#include <cstring>

#include "boards68k/board16.h"
#include "boards8/boards8.h"
#include "core/config/settings.h"
#include "core/gcs/gcs.h"
#include "sound/c2_sound.h"
#include "sound/fm_opm.h"
#include "sound/fm_opn.h"
#include "sound/pcm_voices.h"
#include "sound/psg_ay8910.h"
#include "sound/rf5c68.h"
#include "sound/segapcm.h"
#include "sound/snd_commands.h"
#include "sound/snd_stream.h"
#include "sound/snd_z80.h"
#include "sound/sound_seam.h"
#include "sound/upd7759_speech.h"
#include "sound/upd7751.h"
#include "sound/upd7759_stream.h"
#include "sound/c2_upd7759.h"
#include "sound/road_sound.h"
#include "sound/wave_out.h"
#include "sound/ym2151b_core.h"

AudioInfo snd_audio_info;
uint8_t snd_audio_active = 0;
uint8_t snd_device_open = 0;
int32_t gcs_verbose = 0;

void (*snd_fm_write)(int32_t, int32_t, int32_t) = nullptr;
void (*snd_fm_update)(int32_t, int32_t) = nullptr;
void (*snd_stream_callback)() = nullptr;
void (*snd_sample_callback)() = nullptr;

int32_t snd_segapcm_param = 68;
int32_t snd_buses = 0;
int32_t snd_stereo = 0;
int32_t snd_fm_second_ring = 0;

uint32_t snd_voice_handles[SND_VOICES];
AudioData snd_stream_rings[4];
AudioData snd_road_pcm_rings[2];
AudioData snd_s18_pcm_ring;
int8_t snd_mix_buffers[4][SND_MIX_BYTES];
int16_t snd_ay16_buffer[SND_MIX_BYTES / 2];

namespace {

int8_t* buf(int i) { return snd_mix_buffers[i]; }

void destroy_ring(AudioData& r) {
    if (r.data) aud_destroy_data(&r);
    r = AudioData{};
}

// The FM chips of every form, released so a new set-up starts clean.
void release_chips() {
    fm_opm_shutdown();
    fm_opn_shutdown();
    fm_ym3438_shutdown();
    opm2_shutdown();
}

}  // namespace

int32_t snd_output_rate() {
    if (snd_device_open && snd_audio_info.rate) return snd_audio_info.rate;
    return settings_sample_rate();
}

int32_t snd_create_ring(AudioData* ring, uint32_t bytes, bool wide) {
    destroy_ring(*ring);
    ring->length = bytes;
    ring->loop_start = 0;
    ring->loop_end = bytes;
    ring->rate = static_cast<uint16_t>(snd_output_rate());
    ring->format = AUD_DATA_LOOP | (wide ? AUD_DATA_16BIT : 0);
    if (aud_create_data(ring) != AUD_OK) {
        *ring = AudioData{};
        return -1;
    }
    std::memset(ring->data, 0, bytes);
    aud_write_data(ring, 0, bytes);
    return 0;
}

namespace {

// Ring set-up of the YM2151 stream callback.
int32_t rings_opm() {
    int32_t rate = snd_output_rate();
    if (Settings.old2151) {
        int8_t* b[1] = {buf(0)};
        if (opm2_init(1, rate, SND_MIX_BYTES, b) != 0) return -1;
        opm2_set_irq_handler(0, nullptr);
    } else {
        int32_t clock = (board16a_enabled || road_board_kind || board16_fixed_banks) ? 4000000 : 4050000;
        void* pairs[1][2] = {{buf(0), snd_fm_second_ring ? buf(1) : buf(0)}};
        if (fm_opm_init(1, clock, rate, 8, SND_MIX_BYTES, pairs) != 0) return -1;
    }
    if (snd_buses == 0) {
        if (snd_create_ring(&snd_stream_rings[0], 8192, false)) return -1;
    } else {
        for (int i = 0; i < snd_buses && i < 4; i++)
            if (snd_create_ring(&snd_stream_rings[i], 16384, true)) return -1;
    }
    if (snd_fm_second_ring && snd_create_ring(&snd_stream_rings[1], 8192, false)) return -1;
    if (snd_speech_upd7751 && snd_create_ring(&snd_stream_rings[1], 8192, false)) return -1;
    if (snd_upd7759_streamed && snd_create_ring(&snd_stream_rings[1], 8192, true)) return -1;
    return 0;
}

// Ring set-up of the YM2203 stream callback.
int32_t rings_opn() {
    int32_t rate = snd_output_rate();
    void* fm[1] = {buf(0)};
    if (fm_opn_init(1, 4000000, rate, 8, SND_MIX_BYTES, fm) != 0) return -1;
    if (snd_create_ring(&snd_stream_rings[0], 8192, false)) return -1;
    int8_t* ay[1] = {buf(1)};
    if (psg_init(1, 2000000, rate, SND_MIX_BYTES, ay) != 0) return -1;
    if (road_board_kind) psg_load_fixed_volume_table(0);
    return snd_create_ring(&snd_stream_rings[1], 8192, road_board_kind != 0);
}

int32_t rings_road() {
    if (!road_board_kind) return 0;
    if (snd_create_stream_data(&snd_road_pcm_rings[SND_ROAD_RING_B], 16)) return -1;
    return snd_create_stream_data(&snd_road_pcm_rings[SND_ROAD_RING_A], 16);
}

}  // namespace

int32_t snd_init_ym3438() {
    int32_t rate = snd_output_rate();
    void* pairs[2][2] = {{buf(0), buf(1)}, {buf(2), buf(3)}};
    if (mp_board_kind || c2_board_kind) {
        fm_set_handlers(snd_c2_fm_timer_cb, snd_c2_fm_irq_cb);
        snd_c2.fm_ready = 1;
        if (fm_ym3438_init(1, 7670453, rate, 8, SND_MIX_BYTES, pairs) != 0) {
            snd_c2.fm_ready = 0;
            return -1;
        }
        snd_c2_set_lead();
    } else if (s18_board_kind) {
        fm_set_handlers(snd_s18_fm_timer_cb, snd_s18_fm_irq_cb);
        s18_pcm_reset();
        if (snd_create_ring(&snd_s18_pcm_ring, 8192, true)) return -1;
        if (fm_ym3438_init(2, 8000000, rate, 8, SND_MIX_BYTES, pairs) != 0) return -1;
    } else {
        void* four[4] = {buf(0), buf(1), buf(2), buf(3)};
        if (fm_opn_init(4, 2000000, rate, 8, SND_MIX_BYTES, four) != 0) return -1;
    }
    for (int i = 0; i < 4; i++)
        if (snd_create_ring(&snd_stream_rings[i], 8192, false)) return -1;
    return 0;
}

namespace {

// Closes what the set-up opened; the game then runs silent.
int32_t give_up() {
    if (snd_device_open) snd_shutdown();
    snd_audio_active = 0;
    snd_stream_callback = snd_sample_callback = nullptr;
    return -1;
}

void choose_routing() {
    snd_stream_callback = snd_sample_callback = nullptr;
    snd_fm_write = nullptr;
    snd_fm_update = nullptr;
    if (snd_use_ym2151) {
        snd_fm_write = Settings.old2151 ? opm2_write : fm_opm_write;
        snd_fm_update = Settings.old2151 ? opm2_update : fm_opm_update;
        snd_stream_callback = snd_stream_cb_opm;
    } else if (snd_use_ym2203) {
        snd_fm_write = snd_ym2203_route_write;
        snd_stream_callback = snd_stream_cb_opn;
    } else if (snd_use_ym3438) {
        snd_stream_callback = snd_stream_cb_opn2;
    }
    if (snd_subboard == 3 || snd_subboard == 2) {
        snd_sample_callback = snd_sample_cb_segapcm;
        snd_segapcm_param = snd_subboard == 3 ? 68 : 33;
    } else if (snd_subboard == 1) {
        snd_sample_callback = s18_board_kind ? nullptr : snd_sample_cb_rf5c68;
    } else if (!snd_upd7759_streamed && snd_speech_upd7759) {
        snd_sample_callback = snd_sample_cb_upd7759;
    }
    snd_buses = boardd_audio_buses();
    snd_stereo = (mp_board_kind || s24_board_kind || c2_board_kind || road_board_kind || snd_buses) ? 1 : 0;
    snd_fm_second_ring = (snd_use_ym2151 && !Settings.old2151 && (s24_board_kind || road_board_kind)) ? 1 : 0;
}

}  // namespace

int32_t snd_init() {
    choose_routing();
    aud_wo_pre_block = snd_block_hook;
    if (gcs_verbose) std::printf("Opening audio device...\n");

    if (aud_initialize() == AUD_OK) {
        if (Settings.soundcard == 0) {
            snd_sound_mode = 0;
            snd_audio_active = 0;
            return -1;
        }
        if (snd_sound_mode == 3) snd_audio_active = 1;
        if (gcs_verbose) std::printf("Initializing audio device...\n");
        if (aud_initialize() != AUD_OK) {
            emu_alert("Audio initialisation error!\n");
        } else {
            uint16_t format = AUD_FMT_16BIT;
            if (snd_stereo) format |= AUD_FMT_STEREO;
            if (snd_buses == 4) format |= AUD_FMT_FOURBUS;
            snd_audio_info = AudioInfo{1, format, static_cast<uint16_t>(settings_sample_rate())};
        }
    }
    if (Settings.soundcard == 0) return -1;
    if (aud_open_device(&snd_audio_info) != AUD_OK) {
        emu_alert("Audio open error !\n");
        snd_audio_active = 0;
        return -1;
    }
    snd_device_open = 1;

    AudioCaps caps;
    if (aud_get_device_caps(snd_audio_info.device_id, &caps) == AUD_OK && gcs_verbose)
        std::printf("Using %s at %d-bit %s %u Hz\n", caps.name, (snd_audio_info.format & AUD_FMT_16BIT) ? 16 : 8,
                    (snd_audio_info.format & AUD_FMT_STEREO) ? "stereo" : "mono",
                    static_cast<unsigned>(snd_audio_info.rate));

    if (aud_open_voices(SND_VOICES) != AUD_OK) {
        emu_alert("Audio voice open error!\n");
        return give_up();
    }
    snd_load_samples();
    for (int i = 0; i < SND_VOICES; i++) {
        if (aud_alloc_voice(&snd_voice_handles[i]) != AUD_OK) {
            char text[64];
            std::snprintf(text, sizeof text, "Audio voice create error (%d) !\n", i);
            emu_alert(text);
            return give_up();
        }
        aud_set_voice_volume(snd_voice_handles[i], 64);
        aud_set_voice_panning(snd_voice_handles[i], 128);
    }

    int32_t rings = 0;
    if (snd_stream_callback == snd_stream_cb_opm) rings = rings_opm();
    else if (snd_stream_callback == snd_stream_cb_opn) rings = rings_opn();
    else if (snd_stream_callback == snd_stream_cb_opn2) rings = snd_init_ym3438();
    if (rings == 0 && snd_stream_callback) rings = rings_road();
    if (rings != 0) return give_up();
    snd_stream_reset();

    if (road_board_kind) {
        snd_sample_callback = nullptr;
    } else if (snd_sample_callback) {
        if (snd_subboard == 1) rf5c68_voices_init();
        else if (snd_subboard == 2 || snd_subboard == 3) segapcm_voices_init();
        else if (snd_speech_upd7759) upd7759_predecode();
    }
    snd_stop_samples();
    return 0;
}

void snd_apply_balance() {
    const int32_t v = snd_master_volume;
    auto vol = [](int voice, int32_t value) { aud_set_voice_volume(snd_voice(voice), static_cast<uint32_t>(value)); };
    auto pan = [](int voice, int32_t value) { aud_set_voice_panning(snd_voice(voice), static_cast<uint32_t>(value)); };
    const int32_t road = road_board_kind;
    const bool road_ym2151 = road == 3 || (road > 4 && road != 17);
    if (road_ym2151) {
        vol(0, (3 * v + 3) / 7);
        vol(10, v);
    } else if (road && !snd_use_ym2203) {
        vol(10, v / 2);
        vol(1, 7 * v / 8);
    } else if (road) {
        vol(0, (3 * v + 4) / 8);
        vol(10, v);
        vol(1, (v + 2) / 4);
    }
    if (s18_board_kind) {
        for (int i = 0; i < 4; i++) vol(i, (v + 2) / 5);
        vol(10, v);
    }
    if (snd_upd7759_streamed || snd_speech_upd7751) vol(1, v / 2);
    for (int i = 0; i < snd_buses && i < 4; i++) {
        vol(i, v / 2);
        pan(i, snd_buses == 4 ? 85 * i : 255 * i);
    }
    if (snd_stereo && road) {
        int32_t w = (road != 3 && (road < 5 || road == 17) && !snd_use_ym2203) ? v / 2 : v;
        vol(10, w / 2);
        vol(11, w / 2);
        pan(10, 0);
        pan(11, 255);
    }
    if (snd_stereo && snd_fm_second_ring) {
        int32_t w = road ? (3 * v + 3) / 7 : v;
        vol(0, w / 2);
        vol(1, w / 2);
        pan(0, 0);
        pan(1, 255);
    }
    if (snd_stereo && (mp_board_kind || c2_board_kind)) {
        vol(0, v / 2);
        vol(1, v / 2);
        pan(0, 0);
        pan(1, 255);
    }
}

void snd_set_volume(int32_t volume) {
    for (int i = 0; i < SND_VOICES; i++) aud_set_voice_volume(snd_voice_handles[i], static_cast<uint32_t>(volume));
    snd_master_volume = volume;
    snd_apply_balance();
    aud_pause_output(volume == 0 ? 1 : 0);
}

void snd_shutdown() {
    if (!snd_device_open) return;
    for (int i = 0; i < SND_VOICES; i++)
        if (snd_voice_handles[i]) aud_stop_voice(snd_voice_handles[i]);
    aud_close_device();
    snd_device_open = 0;
}

void snd_setup_init() {
    if (aud_device_id != AUD_NO_DEVICE) aud_close_device();
    for (AudioData& r : snd_stream_rings) destroy_ring(r);
    for (AudioData& r : snd_road_pcm_rings) destroy_ring(r);
    destroy_ring(snd_s18_pcm_ring);
    release_chips();
    snd_audio_info = AudioInfo{};
    snd_audio_active = 0;
    snd_device_open = 0;
    gcs_verbose = 0;
    snd_fm_write = nullptr;
    snd_fm_update = nullptr;
    snd_stream_callback = snd_sample_callback = nullptr;
    snd_segapcm_param = 68;
    snd_buses = snd_stereo = snd_fm_second_ring = 0;
    std::memset(snd_voice_handles, 0, sizeof snd_voice_handles);
    std::memset(snd_mix_buffers, 0, sizeof snd_mix_buffers);
    std::memset(snd_ay16_buffer, 0, sizeof snd_ay16_buffer);
}

void snd_reset_all() {
    snd_setup_init();
    snd_stream_init();
    snd_commands_init();
    snd_z80_init();
    road_sound_init();
    rf5c68_init();
    segapcm_init();
    pcm_release_converted();
    upd7759_speech_init();
    upd7759s_init();
    upd7751_init();
    c2_sound_init();
    upd7759_init();
}
