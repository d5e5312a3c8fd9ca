// Polled output driver over the host audio device.
#include "sound/wave_out.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/host/host_audio.h"
#include "platform/host/host_clock.h"

// The emulator's sound hook (stream and sample callbacks), defined by the sound set-up. Taken
// weakly so the driver also links, and is tested, without it.
void snd_block_hook() __attribute__((weak));
// Null when no definition of the hook is linked in, which is why aud_wo_update tests it before
// calling.
void (*aud_wo_pre_block)() = snd_block_hook;

AudioWaveOut aud_wo;

// Environment switches, read when the device opens (and at first use for the scheduler).
static struct {
    bool timing;         // VLD_AUDIO_TIMING: underrun lines, service gap, scheduler line
    bool bus_capture;    // VLD_AUDIO_CAPTURE63
    bool force_stereo;   // VLD_FORCE_STEREO63
    bool test_capture;   // VLD_TEST_SECONDS or VLD_HANG_TRACE
} aud_wo_env;

// Only presence counts: a variable set to 0 or to nothing still switches its option on.
static bool aud_env(const char* name) { return getenv(name) != nullptr; }

static void aud_wo_read_env() {
    aud_wo_env.timing = aud_env("VLD_AUDIO_TIMING");
    aud_wo_env.bus_capture = aud_env("VLD_AUDIO_CAPTURE63");
    aud_wo_env.force_stereo = aud_env("VLD_FORCE_STEREO63");
    aud_wo_env.test_capture = aud_env("VLD_TEST_SECONDS") || aud_env("VLD_HANG_TRACE");
}

static const char* aud_wo_facility() { return host_audio_is_headless() ? "Headless audio" : "SDL2 audio"; }

// Each entry is zeroed after its memory is freed, so a second call finds null pointers and does
// nothing.
static void aud_wo_free_blocks() {
    for (auto& b : aud_wo.blocks) {
        free(b.data);
        b = {};
    }
}

// Closes the captures and frees the blocks before clearing the state, because the clearing drops
// their handles. It also clears block_cb, and aud_wo_open calls it, so the callback must be set
// after opening.
void aud_wo_init() {
    if (aud_wo.bus_capture) fclose(aud_wo.bus_capture);
    if (aud_wo.out_capture) fclose(aud_wo.out_capture);
    aud_wo_free_blocks();
    aud_wo = {};
}

// ---------------------------------------------------------------------------------------------

int aud_wo_get_caps(AudioCaps* caps) {
    if (!caps) return AUD_ERR_BAD_PARAM;
    memset(caps, 0, sizeof *caps);
    caps->product_id = 256;
    const char* name = host_audio_device_name();
    if (name) {
        // The memset above supplies the terminator when the name fills the field.
        strncpy(caps->name, name, sizeof caps->name - 1);
        caps->formats = host_audio_is_headless() ? host_audio_headless_formats : 0xFFF;
    } else {
        strcpy(caps->name, "SDL2 Audio");
        caps->formats = 0;
    }
    return AUD_OK;
}

int aud_wo_ping() { return host_audio_device_count() == 0 ? AUD_ERR_NO_DEVICE : AUD_OK; }

int aud_wo_set_callback(AudioBlockCallback cb) {
    aud_wo.block_cb = cb;
    return AUD_OK;
}

void aud_mmcss_apply(int on) {
    // -1 means the variable has not been looked up yet; after the first call its answer stays
    // fixed.
    static int no_mmcss = -1;
    if (no_mmcss < 0) no_mmcss = aud_env("VLD_NO_MMCSS62") ? 1 : 0;
    if (on) {
        if (aud_wo.mmcss_registered || no_mmcss) return;
        // No multimedia class scheduler on Linux: the thread keeps normal scheduling.
        if (aud_wo_env.timing) fprintf(stderr, "Audio scheduling MMCSS Games: %s\n", "unavailable (normal scheduling)");
    } else {
        aud_wo.mmcss_registered = false;
    }
}

int aud_wo_open(AudioInfo* info) {
    if (!info) return AUD_ERR_BAD_PARAM;
    aud_wo_init();
    aud_wo_read_env();

    AudioCaps caps;
    aud_wo_get_caps(&caps);
    if (host_audio_device_name()) {  // the device answered its caps query
        // The caller's request is cut down to what the device reports. The changes go into info
        // itself, so the caller can read the resulting format and rate.
        if (!(caps.formats & 0xAAA)) info->format &= ~AUD_FMT_STEREO;
        if (!(caps.formats & 0xCCC)) info->format &= ~AUD_FMT_16BIT;
        if (!(caps.formats & 0xF00) && info->rate > 22050) info->rate = 22050;
    }
    bool fourbus = info->format & AUD_FMT_FOURBUS;
    // Four-bus mixing needs both flags, even if the cuts above removed them: the downmix reads
    // 16-bit samples, and the length below doubles once for each flag.
    if (fourbus) info->format |= AUD_FMT_16BIT | AUD_FMT_STEREO;
    uint32_t channels = fourbus ? 4 : (info->format & AUD_FMT_STEREO) ? 2 : 1;
    uint32_t bits = (info->format & AUD_FMT_16BIT) ? 16 : 8;

    if (fourbus) {
        // Four channels are tried first. In the fallback the mixer still fills four-channel
        // blocks, and only the device gets two channels.
        if (aud_wo_env.force_stereo || host_audio_open(info->rate, bits, 4) != 0) {
            aud_wo.stereo_fallback = true;
            channels = 2;
            if (host_audio_open(info->rate, bits, 2) != 0) return AUD_ERR_NO_DEVICE;
        }
    } else if (host_audio_open(info->rate, bits, channels) != 0) {
        return AUD_ERR_NO_DEVICE;
    }
    aud_wo.open = true;
    aud_wo.rate = info->rate;
    aud_wo.bits = bits;
    aud_wo.channels = channels;

    if (fourbus) {
        printf("Turbo audio buses: FL FR FC BC; stereo fallback=%d\n", aud_wo.stereo_fallback ? 1 : 0);
        if (aud_wo_env.bus_capture) aud_wo.bus_capture = fopen("turbo-buses63.pcm", "wb");
    }
    aud_mmcss_apply(1);
    // The device stays paused until aud_wo_update has queued the first blocks.
    if (host_audio_pause(1) != 0) aud_wo.api_errors++;
    printf("%s opened: %u Hz / %u bits / %u channel(s)\n", aud_wo_facility(), static_cast<unsigned>(info->rate),
           static_cast<unsigned>(bits), static_cast<unsigned>(channels));
    if (aud_wo_env.test_capture) aud_wo.out_capture = fopen("native-test.pcm", "wb");

    // One fiftieth of a second, rounded up to 16 bytes. At 44100 Hz in 16-bit stereo: 882 frames,
    // 3528 bytes, rounded to 3536. Four buses give 7056, already a multiple of 16, of which the
    // fallback sends 3528.
    uint32_t len = info->rate / 50u;
    if (info->format & AUD_FMT_16BIT) len <<= 1;
    if (info->format & AUD_FMT_STEREO) len <<= 1;
    if (fourbus) len <<= 1;
    len = (len + 15) & 0x7FF0;
    aud_wo.mixed_length = len;
    for (auto& b : aud_wo.blocks) {
        // A failed allocation is not reported here; aud_wo_update finds the null pointer and
        // returns AUD_ERR_NO_MEMORY.
        b.data = static_cast<uint8_t*>(calloc(len ? len : 16, 1));
        b.length = aud_wo.stereo_fallback ? len / 2 : len;
        // Marked done so that the first update fills all three blocks.
        b.done = true;
        b.prepared = false;
    }
    return AUD_OK;
}

// Marks as done the blocks the device has played: the queued size reaches back over the
// newest blocks only.
static void aud_wo_refresh_queue() {
    uint32_t sent = aud_wo.blocks[0].length;
    // A zero length would divide by zero below.
    if (!sent) return;
    uint32_t queued = host_audio_queued_bytes();
    // Rounds up, so a partly played block still counts as queued: 4000 bytes left with blocks of
    // 3536 make 2.
    int still = static_cast<int>((static_cast<uint64_t>(queued) + sent - 1) / sent);
    // The device's answer can only lower the count; aud_wo_update raises it after each successful
    // write.
    aud_wo.in_queue = std::min(aud_wo.in_queue, still);
    for (int k = 0; k < AUD_WO_BLOCKS; k++) {
        // k-th newest written block
        int idx = (aud_wo.current + AUD_WO_BLOCKS - 1 - k) % AUD_WO_BLOCKS;
        aud_wo.blocks[idx].done = k >= aud_wo.in_queue;
    }
}

// Four-channel frames FL FR FC BC become two-channel frames, in place.
static void aud_wo_downmix(uint8_t* block, uint32_t mixed_bytes) {
    int16_t* s = reinterpret_cast<int16_t*>(block);
    uint32_t frames = mixed_bytes / 8;
    for (uint32_t f = 0; f < frames; f++) {
        // All four inputs are read before the two outputs are stored, and the write position never
        // passes the read position, so the block can be converted in place.
        int32_t fl = s[4 * f], fr = s[4 * f + 1], fc = s[4 * f + 2], bc = s[4 * f + 3];
        // Scales by about 0.707: fc = 600 and bc = 400 give c = 707. Even at full scale the
        // product fits 32 bits.
        int32_t c = (fc + bc) * 23170 / 32768;
        s[2 * f] = static_cast<int16_t>(std::clamp(fl + c, -32768, 32767));
        s[2 * f + 1] = static_cast<int16_t>(std::clamp(fr + c, -32768, 32767));
    }
}

int aud_wo_update(int) {
    if (!aud_wo.open || aud_wo.paused || !aud_wo.block_cb) return AUD_OK;

    uint32_t tick = host_ticks_ms();
    // A zero last_tick skips the measurement, so time spent paused does not count as a gap.
    if (aud_wo.last_tick) aud_wo.max_gap = std::max(aud_wo.max_gap, tick - aud_wo.last_tick);
    aud_wo.last_tick = tick;

    aud_wo_refresh_queue();
    if (aud_wo.started && aud_wo.in_queue == 0) {
        if (aud_wo_env.timing)
            fprintf(stderr, "Audio underrun at_ms=%lu blocks=%u max_service_gap_ms=%lu\n",
                    static_cast<unsigned long>(tick), aud_wo.blocks_written,
                    static_cast<unsigned long>(aud_wo.max_gap));
        aud_wo.underruns++;
        // Pausing lets the loop below queue fresh blocks before output resumes.
        if (host_audio_pause(1) != 0) aud_wo.api_errors++;
        aud_wo.started = false;
    }

    for (int i = 0; i < AUD_WO_BLOCKS; i++) {
        AudioWaveBlock& b = aud_wo.blocks[aud_wo.current];
        // Blocks are filled in ring order. Stopping at the first busy one keeps the playing order
        // intact.
        if (!b.done) break;
        if (!b.data) {
            aud_wo.api_errors++;
            return AUD_ERR_NO_MEMORY;
        }
        // Runs before the mix so that the samples it delivers can go into this block.
        if (aud_wo_pre_block) aud_wo_pre_block();
        aud_wo.block_cb(b.data, aud_wo.mixed_length);
        // Must come before the downmix, which overwrites the four-bus data.
        if (aud_wo.bus_capture) fwrite(b.data, 1, aud_wo.mixed_length, aud_wo.bus_capture);
        if (aud_wo.stereo_fallback) aud_wo_downmix(b.data, aud_wo.mixed_length);
        if (!b.prepared) b.prepared = true;
        // On failure current does not move and the block stays done, so the next update mixes into
        // it again.
        if (host_audio_queue(b.data, b.length) != 0) {
            aud_wo.api_errors++;
            return AUD_ERR_BUSY;
        }
        if (aud_wo.out_capture) fwrite(b.data, 1, b.length, aud_wo.out_capture);
        b.done = false;
        aud_wo.in_queue++;
        aud_wo.blocks_written++;
        aud_wo.current = (aud_wo.current + 1) % AUD_WO_BLOCKS;
    }

    if (!aud_wo.started) {
        // If the device refuses to start, started stays false and the next update tries again.
        if (host_audio_pause(0) == 0)
            aud_wo.started = true;
        else
            aud_wo.api_errors++;
    }
    return AUD_OK;
}

void aud_pause_output(int pause) {
    bool p = pause != 0;
    if (!aud_wo.open || p == aud_wo.paused) return;
    aud_wo.paused = p;
    aud_mmcss_apply(p ? 0 : 1);
    if (p) {
        // Drops what is queued and returns the ring to block 0 with every block free. Resuming
        // only clears the flag; the next update refills the blocks and restarts the device.
        host_audio_clear();
        if (host_audio_pause(1) != 0) aud_wo.api_errors++;
        aud_wo.started = false;
        aud_wo.current = 0;
        aud_wo.last_tick = 0;
        aud_wo.in_queue = 0;
        for (auto& b : aud_wo.blocks) b.done = true;
    }
}

int aud_wo_close() {
    if (!aud_wo.open) return AUD_OK;
    host_audio_clear();
    aud_wo.in_queue = 0;
    bool all_done = true;
    for (auto& b : aud_wo.blocks) {
        b.done = true;
        all_done = all_done && b.done;
        b.prepared = false;
    }
    aud_wo_free_blocks();
    fprintf(stderr, "Audio queue: blocks=%u underruns=%u API_errors=%u block_ms=%d buffers=%d\n",
            aud_wo.blocks_written, aud_wo.underruns, aud_wo.api_errors, AUD_WO_BLOCK_MS, AUD_WO_BLOCKS);
    if (aud_wo_env.timing)
        fprintf(stderr, "Audio service max_gap_ms=%lu\n", static_cast<unsigned long>(aud_wo.max_gap));
    if (aud_wo.bus_capture) fclose(aud_wo.bus_capture);
    if (aud_wo.out_capture) fclose(aud_wo.out_capture);
    // Cleared because aud_wo_init, run by the next open, closes any capture that is not null.
    aud_wo.bus_capture = aud_wo.out_capture = nullptr;
    host_audio_close();
    aud_mmcss_apply(0);
    aud_wo.open = false;
    return all_done ? AUD_OK : AUD_ERR_BUSY;
}

// The entries are positional and must follow the field order of AudioWaveOps.
static const AudioWaveOps aud_wo_ops = {
    aud_wo_get_caps, aud_wo_ping, aud_wo_open, aud_wo_close, aud_wo_update, aud_wo_set_callback,
};

const AudioDriver aud_wave_driver = {&aud_wo_ops, nullptr};
