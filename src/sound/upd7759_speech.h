// uPD7759 speech played from a pre-decoded speech ROM, on two alternating mixer voices.
//
// At sound start-up upd7759_predecode cuts the speech ROM into sample blocks at their
// FF 00 00 00 00 headers, decodes each block once with its own ADPCM decoder, fades its
// ends, interpolates it to 22050/8000 of its rate and keeps the results as 8-bit blocks.
// When the sound Z80 starts a sample, upd7759_speech_start plays the first block at or
// after the given ROM offset on the next of two speech voices (mixer voices 10 and 11);
// snd_sample_cb_upd7759 keeps their rings filled. Two standalone decoders
// (adpcm_decode_nibble, adpcm_decode_block) are kept for tools; nothing else calls them.
//
// Public calls: upd7759_predecode, upd7759_speech_start, upd7759_speech_stop,
// snd_sample_cb_upd7759, adpcm_decode_nibble, adpcm_decode_block, upd7759_speech_init.
//
// Decided behaviour: a 257th block header clears the block count (no half-built table
// stays); a start skips a speech voice that has no ring.
#pragma once
#include <cstdint>

#include "sound/audio_lib.h"

constexpr int UPD_SPEECH_MAX_BLOCKS = 256;

struct SpeechBlock {
    int32_t offset;           // ROM offset of the block's header
    int8_t* data;             // its 8-bit samples
    int32_t length;           // in samples
};

struct SpeechVoice {
    uint8_t playing;
    const int8_t* start;      // first sample of the block
    int32_t source;           // offset of the next sample to copy
    int32_t length;           // samples in the block (the end)
    int32_t last;             // voice position at the previous fill
    uint8_t loop;             // always 0
    int32_t carry;
    int32_t write;
    int32_t first_chunk;      // samples copied at the start
    AudioData ring;
};

extern int32_t upd_block_count;
extern SpeechBlock upd_blocks[UPD_SPEECH_MAX_BLOCKS];
extern SpeechVoice upd_speech_voices[2];
extern int32_t upd_next_voice;
extern int32_t upd_step_table[49][16];

int32_t upd7759_predecode();
void upd7759_speech_start(int32_t offset);
void upd7759_speech_stop(int32_t voice);
void snd_sample_cb_upd7759();

// Standalone decoders.
extern int32_t adpcm_index, adpcm_step, adpcm_sample;
void adpcm_decode_nibble(int32_t code);
int32_t adpcm_decode_block(const uint8_t* data, int16_t* out, int32_t first, int32_t end);

void upd7759_speech_init();
