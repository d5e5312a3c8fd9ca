// RF5C68: eight-channel PCM chip with 64 KB of wave RAM, in its two models.
//
// Register-level model (System 18): the chip's registers and wave RAM exactly as the sound
// Z80 writes them (rf5c68_write / rf5c68_read through its 8 KB window); the System 18 stream
// step renders the channels from this state at 10 MHz / 384 (s18_pcm_render) into the System
// 18 PCM ring. Wave bytes are sign and magnitude (bit 7 set = positive); 0xFF is a loop marker.
//
// Voice model (sound sub-board 1 on other boards): each channel is a mixer voice that plays
// its data straight from the sound ROM. The Z80's copies into wave RAM are not stored; a
// write to the first byte of a 256-byte page of the wave window tells the model which ROM
// page is being copied (the bank window reads back each address's high byte), and the
// sample callback snd_sample_cb_rf5c68 keeps the channels' rings filled.
//
// Public calls: rf5c68_write, rf5c68_read, s18_pcm_reset, s18_pcm_render, rf5c68_voices_init,
// rf5c68_voice_write, rf5c68_voice_toggle, snd_sample_cb_rf5c68, rf5c68_init (start state).
//
// Decided behaviour: a channel whose period is 0 is inactive and never reaches the
// period test; a key-on of a channel whose ROM offset is still unknown plays silence; every
// start offset is clamped to the ROM copy it reads.
#pragma once
#include <cstdint>

struct Rf5c68Chip {
    uint32_t position[8];     // play address in 1/2048 byte (27 bits)
    uint16_t step[8];         // FD: added at every chip step; 2048 = one byte
    uint16_t loop_start[8];   // LS: byte address the loop marker jumps to
    uint8_t wave[65536];      // sixteen banks of 4 KB
    uint8_t env[8];           // ENV: channel volume
    uint8_t pan[8];           // PAN: low nibble / high nibble output gains
    uint8_t start[8];         // ST: start page
    uint8_t enabled[8];       // keyed on
    uint8_t sounding;         // bit 7 of the last control write
    uint8_t wave_bank;        // 0-15
    uint8_t channel;          // selected channel, 0-7
};
extern Rf5c68Chip s18_pcm_chip;

// System 18 renderer state.
extern uint32_t s18_pcm_phase;           // accumulator: +10000000 per output sample
extern int32_t s18_pcm_value;            // last value computed (held between chip steps)

void rf5c68_write(uint32_t address, uint8_t value);
uint8_t rf5c68_read(uint32_t address);
void s18_pcm_reset();                    // chip cleared (the System 18 set-up)
void s18_pcm_render(int16_t* out, int32_t n, int32_t rate);  // n output samples

// Voice model.
extern uint8_t rf5c68_voice_bank;        // selected wave bank (0-15)
extern uint8_t rf5c68_voice_channel;     // selected channel (0-7)
extern uint8_t rf5c68_key_byte;          // register 8 image (0xFF after set-up)
int32_t rf5c68_voices_init();
void rf5c68_voice_write(int32_t reg, uint8_t value);
void rf5c68_voice_toggle(int32_t channel);
void snd_sample_cb_rf5c68();

void rf5c68_init();
