// Sound of the dedicated boards: the 22050 Hz output ring with its four bus planes,
// the per-scanline sound step that asks the board type's generator for every sample
// due, the shared DC-blocking output stage, the pulls the sound output makes at its
// own rate (a zero-order hold that counts every missing sample), and the debugging
// capture ("AUDIO50.S8") with its running FNV-1a hash.
//
// Public calls: boardd_sound_step, boardd_audio_pull, boardd_audio_pull_buses,
// boardd_dc_stage, boardd_sound_init.
//
// The boards with their own output stages (types 12, 14, 15, 16, 27, 28, 29, 31, 32)
// make their samples in their own modules (soundgen.h dispatches); types 13 and 30
// are silent boards.
#pragma once

#include <cstdint>

#include "boards8/common/audio_ring.h"

struct BoarddAudio {
    BoardAudioRing ring;          // main samples, read and write indices, pull phase
    int16_t bus[4][BOARD_RING_SIZE];  // bus samples beside the main ones (types 12, 15, 27)
    uint32_t step_phase;          // production accumulator of the sound step
    int8_t held;                  // last main sample handed out
    uint32_t bus_pull_phase;
    int16_t bus_held[4];
    int32_t pending_bus[4];       // bus values the generator set for the sample it makes
    uint32_t produced;            // samples produced since start
    uint32_t underruns;           // ring slots due but empty
    uint32_t first_underrun_frame, last_underrun_frame;
    uint32_t late_underruns;      // underruns after frame 60
    int32_t capture_all = -1;     // -1 undecided, then 1 when VLD_AUDIO_CAPTURE60 is set
    bool capture_decided;         // the capture file was (or was not) opened
    uint32_t audio50_hash = 0x811C9DC5u;  // FNV-1a over the hashed samples
    int32_t dc_state;             // shared DC-blocking stage
};
extern BoarddAudio boardd_audio;

// Produces the samples due at this scanline (line_divisor of the runner).
void boardd_sound_step();
// One-pole high-pass (512 samples) and 1/64 scale of a generator value, clamped.
int8_t boardd_dc_stage(int32_t g);
// Closes the capture file (the exit report).
void boardd_audio_capture_close();
// Start state: empty ring, hash at its basis, capture undecided.
void boardd_sound_init();
