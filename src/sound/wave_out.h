// Polled output driver: the wave half of the audio library's second built-in driver.
//
// Opens the host audio device (host_audio.h: SDL2, or the headless device) without a callback,
// keeps three blocks of about 20 ms and refills them by polling: each update fills every block
// the device has finished with, first asking the emulator for the samples due (the pre-block
// hook, snd_block_hook of the sound set-up) and then mixing the voices into the block through
// the block callback (the software mixer's aud_mix_block). A block counts as queued while the
// device's queued size still reaches into it. Four-bus output (FL FR FC BC) is sent as four
// channels when the device takes them, else mixed down to stereo (L = FL + c, R = FR + c with
// c = (FC + BC) x 23170 / 32768). An update that finds all blocks played counts an underrun,
// refills and restarts. Optional raw captures: "turbo-buses63.pcm" (blocks as mixed, with
// VLD_AUDIO_CAPTURE63) and "native-test.pcm" (blocks as sent, with VLD_TEST_SECONDS or
// VLD_HANG_TRACE). The open lines ("... opened: ...", "Turbo audio buses: ...") go to standard
// output (the log); the statistics, underrun and scheduler lines to the error output.
//
// Public calls: the six wave operations aud_wo_* (table in aud_wave_driver), aud_pause_output,
// aud_mmcss_apply, aud_wo_init (start state for tests).
//
// Not emulated: the multimedia class scheduler has no Linux counterpart; aud_mmcss_apply keeps
// its switch and log line and reports it unavailable. Header preparation has no host
// counterpart; the "prepared" mark is kept so the accounting stays the same.
#pragma once
#include <cstdint>
#include <cstdio>

#include "sound/audio_lib.h"

constexpr int AUD_WO_BLOCKS = 3;
constexpr int AUD_WO_BLOCK_MS = 20;

struct AudioWaveBlock {
    uint8_t* data;        // block memory (the mixed length)
    uint32_t length;      // bytes sent to the device (half the mixed length in the fallback)
    bool prepared;        // marked once before its first write
    bool done;            // not waiting in the device queue
};

extern struct AudioWaveOut {
    bool open;                    // device open
    AudioWaveBlock blocks[AUD_WO_BLOCKS];
    uint32_t mixed_length;        // bytes the block callback fills per block
    int current;                  // next block to fill (0-2)
    int in_queue;                 // blocks written and still queued, the newest ones (0-3)
    AudioBlockCallback block_cb;  // the mixer's aud_mix_block
    bool paused;                  // set by aud_pause_output
    bool started;                 // output running since the last pause or underrun
    bool stereo_fallback;         // four buses mixed, two channels sent
    uint32_t rate, bits, channels;// as opened (channels sent)
    uint32_t blocks_written;
    uint32_t underruns;
    uint32_t api_errors;
    uint32_t last_tick;           // ms tick of the last update (0: none since open or pause)
    uint32_t max_gap;             // largest gap between updates, ms
    FILE* bus_capture;            // "turbo-buses63.pcm"
    FILE* out_capture;            // "native-test.pcm"
    bool mmcss_registered;        // always false on Linux
} aud_wo;

extern const AudioDriver aud_wave_driver;

// Called before each block is mixed; starts as the sound set-up's snd_block_hook when that is
// linked in. Tests may replace it.
extern void (*aud_wo_pre_block)();

void aud_wo_init();

int aud_wo_get_caps(AudioCaps* caps);
int aud_wo_ping();
int aud_wo_open(AudioInfo* info);
int aud_wo_close();
int aud_wo_update(int value);
int aud_wo_set_callback(AudioBlockCallback cb);

void aud_pause_output(int pause);
void aud_mmcss_apply(int on);
