// System C2 and Mega-Play sound glue: YM3438 timers and interrupt, the square-wave PSGs and
// the 16-bit ring of PSG and speech samples.
//
// What it models: the sound writes of the 68000 side (port 4 the PSG at the video chip's PSG
// address, ports 0-3 the YM3438), the YM3438's two timers counted in 68000 clock cycles
// (7,670,453 Hz, 489 per scanline) and its interrupt (68000 level 2 on System C2), the
// SN76489-style PSG (three tones and a noise channel, evaluated once per output sample with
// input-clock accumulators at 3,579,545 Hz; a second PSG on the Mega-Play BIOS Z80) and the
// mix of the PSGs and 32 x the System C2 uPD7759's sample (c2_upd7759.h) into snd_c2_ring,
// which the YM3438 stream callback drains into its third buffer. Stepped once per scanline
// (262 a frame) by the board's frame runner.
//
// Public calls: snd_c2_init, snd_c2_step, snd_c2_write, snd_mp_psg_write,
// snd_c2_read_fm_status, snd_c2_reset_fm, snd_c2_fm_timer_cb, snd_c2_fm_irq_cb,
// snd_c2_print_stats, snd_c2_set_lead, snd_c2_ring_read (the stream side), snd_c2_psg_write, snd_c2_psg_channel,
// c2_sound_init (start state for tests).
//
// The PSG is this board's own model (its noise register restarts at 0x8000 and its channels
// are evaluated at the output rate from 68000-side writes); the 8-bit families' SN76489-type
// model is a different one. Decided behaviour: the output rate is the one in force after the
// device opened (snd_output_rate), not the settings value. The ring's lead is set again
// when the device opens: 1/30 s of silence only would be taken at once by the output's
// first update (three blocks), and the reader would then run dry every few blocks.
// On Mega-Play nothing reaches this glue yet but the board's runner (steps, the FM reset):
// its 68000 side, its sound Z80's YM3438 window and its BIOS Z80's PSG port have no known
// addresses, so snd_c2_write and snd_mp_psg_write have no Mega-Play caller (megaplay.h).
#pragma once
#include <cstdint>

struct SnPsg {
    int32_t regs[8];          // 0/2/4 tone periods (10 bits), 1/3/5/7 attenuations, 6 noise control
    int32_t latch;            // register of the last latch byte
    uint32_t acc[4];          // input-clock accumulators: tones 0-2, noise
    int32_t flip[4];          // square-wave states
    int32_t noise;            // 16-bit shift register
};

constexpr uint32_t SND_C2_RING = 16384;

extern struct C2Sound {
    uint8_t fm_ready;         // the YM3438 was set up by the sound set-up
    int32_t timer[2];         // YM3438 timers A, B in 68000 cycles (0 stopped)
    int32_t irq;              // the YM3438 interrupt line as last reported
    SnPsg psg[2];             // main PSG, Mega-Play second PSG
    uint32_t line_acc;        // output-sample accumulator (+rate per scanline)
    uint32_t tick_rem;        // uPD7759 tick remainder
    int16_t ring[SND_C2_RING];
    uint32_t write, read;     // ring indices
    uint32_t produced, over, under;
    uint8_t stats_registered;
} snd_c2;

extern const int32_t snd_c2_attenuation[16];

void snd_c2_init();
void snd_c2_step();
void snd_c2_write(int32_t port, uint8_t value);
void snd_mp_psg_write(uint8_t value);
int32_t snd_c2_read_fm_status(int32_t port);
void snd_c2_reset_fm();
void snd_c2_fm_timer_cb(int32_t chip, int32_t timer, double seconds);
void snd_c2_fm_irq_cb(int32_t chip, int32_t line);
void snd_c2_print_stats();
// Re-bases the ring's lead on the output rate in force once the device is open: 1/30 s
// beyond the two blocks the output takes at its first update (called by the set-up).
void snd_c2_set_lead();

void snd_c2_psg_write(SnPsg& p, uint8_t value);
int32_t snd_c2_psg_channel(SnPsg& p, int i, uint32_t x);  // one output sample of channel i
// Takes n samples from the ring (the second byte of each 16-bit entry, as signed 8-bit) into out.
void snd_c2_ring_read(int8_t* out, int32_t n);

void c2_sound_init();
