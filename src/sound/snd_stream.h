// Stream rings, stream callbacks and the block hook: how the chips' output reaches the mixer.
//
// Sound is pulled by the output. Before the output driver mixes a block it calls
// snd_block_hook, which runs the stream callback and then the sample callback chosen by the
// set-up (snd_setup.h). The stream callback works out how many samples the mixer consumed
// from the stream rings since its last call (voice 0's play position; at most rate/30 per
// call, the rest carried), runs the chips for exactly that many samples (or pulls the 8-bit
// boards' samples) and copies them into the looping rings, 50 ms ahead of the play position.
// The chips thereby run in step with the output clock, not with the emulated frame.
//
// Public calls: snd_service, snd_frame_update, snd_block_hook, snd_stream_reset,
// snd_stream_advance, snd_stream_resync, snd_ring_write, snd_pcm_consumed, the three stream
// callbacks snd_stream_cb_opm / _opn / _opn2, snd_stream_init (start state for tests).
//
// Decided behaviour: snd_stream_resync re-bases a stream that has started and leaves one
// that has not alone, so the first stream callback still starts the voices (the start-up
// resumes sound before the first block). A ring that was not created is never written or
// played. With "-perf" the update's ticks are kept for the render dispatcher's line.
#pragma once
#include <cstdint>

#include "sound/audio_lib.h"

struct SoundStream {
    uint32_t last;    // play position at the previous call (0-8191)
    uint32_t play;    // voice 0's position at this call
    int32_t carry;    // samples owed from earlier calls
    int32_t write;    // next ring sample to write; -1 = not started
};
extern SoundStream snd_stream;
extern uint32_t snd_frame_updates;       // snd_frame_update calls that ran the output
extern int32_t snd_perf_update_ticks;    // "-perf": ticks of the last frame's audio update

void snd_service();                      // the pacing wait's and the PCX writer's audio service
void snd_frame_update();                 // after each emulated frame (sound type 3)
void snd_block_hook();                   // stream callback, then sample callback
void snd_stream_reset();                 // not started
// One stream step: *w = old write position, *n = samples to produce. Returns true on the
// first call (the callback then starts its voices; n is 0).
bool snd_stream_advance(int32_t* w, int32_t* n);
void snd_stream_resync();                // re-base on voice 0 with a 50 ms lead (started streams)

// Copies n samples (bytes_per_sample 1 or 2) from src (null: zeros) into the ring at sample
// index w modulo the ring's sample count; a copy that reaches the end wraps and reports the
// whole ring, else exactly the copied span. Nothing when the ring was not created.
void snd_ring_write(AudioData* ring, int32_t w, const void* src, int32_t n, int32_t bytes_per_sample);

// The per-channel form of the stream step: samples consumed by a voice since `last`, plus
// `carry`, capped at rate/30 (the excess carried). Updates last and carry.
int32_t snd_pcm_consumed(uint32_t handle, int32_t* last, int32_t* carry);

void snd_stream_cb_opm();                // YM2151 games and the 8-bit boards
void snd_stream_cb_opn();                // YM2203 games
void snd_stream_cb_opn2();               // YM3438 games (System 18, System C2, Mega-Play, others)

void snd_stream_init();
