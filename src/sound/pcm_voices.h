// PCM channels played as mixer voices: the shared record and sound-ROM conversion of the
// RF5C68 voice model (rf5c68.h) and the SegaPCM voices (segapcm.h).
//
// On the 68000 boards with sound sub-board 1 (not System 18), 2 or 3 each PCM channel of the
// sound board becomes one mixer voice (10 + channel) that plays sample data straight from
// the sound ROM through an 8192-byte looping ring; the sample callbacks keep the rings
// filled. At set-up the sound ROM is converted once: in place to signed samples (the raw
// data) and into a copy interpolated to 2.75 times as many samples (the converted data),
// which plays at 22050 Hz for 8000 Hz source data.
//
// Public calls: pcm_convert_rom (the shared set-up step), pcm_interpolate_275,
// pcm_voice_point, pcm_gather, pcm_fill_ring, pcm_voices_create_rings, pcm_voices_reset,
// pcm_release_converted.
//
// Decided behaviour: every channel keeps the buffer it reads from (raw data or converted
// copy) and every copy is clamped to it, so register values that point past the ROM give
// silence instead of reads outside it.
#pragma once
#include <cstdint>

#include "sound/audio_lib.h"

constexpr int PCM_MAX_CHANNELS = 16;
constexpr uint32_t PCM_RING_BYTES = 8192;

struct PcmVoiceStream {
    AudioData ring;           // 8192-byte looping 8-bit ring on voice 10 + channel
    uint8_t active;           // the channel's voice plays
    uint8_t restart;          // SegaPCM: sample-callback calls left before a pending start
    uint8_t regs[16];         // register image (RF5C68: 0-6; SegaPCM: 16 window bytes)
    uint8_t loop;             // the channel loops (restarts at its loop source)
    uint8_t pending;          // RF5C68: a page write or a start is pending
    const int8_t* base;       // the buffer the channel reads (raw data or converted copy)
    uint32_t size;            // its length; offsets below index it
    int64_t loop_src;         // offset of the first byte being played
    int64_t src;              // offset of the next byte to copy (-1: silence)
    int64_t src_end;          // offset of the end of the data known so far
    int32_t rom_offset;       // RF5C68: offset of the data in the sound ROM, -1 unknown
    int32_t last;             // voice position at the previous fill
    int32_t carry;            // samples owed to the next fill
    int32_t write;            // next byte to write in the ring
    int32_t tail;             // SegaPCM: bytes copied at the start
    int32_t period;           // copy unit: 704 converted, 256 raw
    int32_t counter;          // RF5C68: bytes announced by page writes, in periods
};

extern PcmVoiceStream pcm_voices[PCM_MAX_CHANNELS];
extern int8_t* pcm_raw_data;           // the sound ROM converted in place
extern int8_t* pcm_converted;          // the 2.75x copy (owned by the loader's allocation)
extern uint32_t pcm_converted_size;

// Interpolates `count` signed samples to 2.75 times as many (four inputs give eleven
// outputs), rounding to nearest with ties to even; returns the samples written.
uint32_t pcm_interpolate_275(const int8_t* in, uint32_t count, int8_t* out);

// Converts the sound ROM (snd_rom_data) in place with `convert`, builds the converted copy
// through the loader's allocation, points snd_rom_data at the copy and pcm_raw_data at the
// converted ROM. Returns 0.
int32_t pcm_convert_rom(int8_t (*convert)(uint8_t));

// Points the channel at [start, end) of buf (size bytes), clamped to the buffer; src = start.
void pcm_voice_point(PcmVoiceStream& v, const int8_t* buf, uint32_t size, uint64_t start, uint64_t end);

// Copies n bytes of the channel's buffer from offset `from` into out; offsets outside the
// buffer (or -1) give zeros.
void pcm_gather(const PcmVoiceStream& v, int64_t from, int8_t* out, int32_t n);

// Writes n bytes of the channel's data from offset `from` into its ring at its write
// position (the ring copy rule of snd_ring_write).
void pcm_fill_ring(PcmVoiceStream& v, int64_t from, int32_t n);

// Creates the channel rings (8192 bytes, looping, 8-bit, output rate); a channel whose ring
// cannot be created keeps none and is never started.
void pcm_voices_create_rings(int count);

// Clears every record (rings destroyed when they exist).
void pcm_voices_reset();
// Frees the converted copy; a sound ROM pointer that referred to it gets the ROM back (its
// converted-in-place form). For a new set-up over the same ROM and for tests.
void pcm_release_converted();
