// AY-3-8910 programmable sound generator (up to five chips): three square-wave tone
// channels, one shared 17-bit noise generator, one envelope generator, the mixer register
// and a logarithmic 32-step volume table. Time is counted in units of 1/65536 output
// sample; every period register is converted to units when it is written.
//
// Public calls: psg_init, psg_set_clock, psg_reset, psg_write, psg_read, psg_update
// (8-bit into the chip's own buffer), psg_update_to (16-bit into a given buffer),
// psg_update_all, psg_step_channels (one sample, three channel levels),
// psg_load_fixed_volume_table, psg_set_gain, psg_zero_buffer_length, and the YM2203
// register router snd_ym2203_route_write (SSG registers here, the rest to the FM core).
//
// Not emulated: the two I/O ports (registers 14 and 15 are stored only), chip-clock
// accurate phase (rendering is per output sample, split at noise events), the analog
// output stage.
#pragma once
#include <cstdint>

constexpr int PSG_MAX_CHIPS = 5;

struct PsgChip {
    uint8_t regs[16];          // register images as stored by writes (masked)
    int8_t* buffer;            // the chip's own 8-bit output buffer
    int32_t buffer_pos;        // render start index in the own buffer (0 in normal use)
    uint32_t step;             // units per 8 input clocks: trunc(rate*8*65536/clock)
    int32_t period[3];         // tone half-periods A, B, C in units
    int32_t noise_period;      // units between noise-register shifts
    int32_t env_period;        // units per envelope step
    int32_t count[3];          // units left until each tone toggles
    int32_t noise_count;       // units left until the next noise shift
    int32_t env_count;         // units left until the next envelope step
    uint32_t vol[3];           // current channel amplitudes (volume-table entries)
    uint32_t env_volume;       // current envelope amplitude
    uint8_t env_mode[3];       // nonzero when the volume register has bit 4 set
    uint8_t output[3];         // tone outputs 0/1
    uint8_t noise_output;      // 0 or 0xFF
    int8_t env_step;           // 31 down to 0
    uint8_t hold, alternate, attack;  // envelope shape: hold 0/1, alternate 0/nonzero, attack 0/31
    uint8_t holding;           // 1 once a holding shape has ended
    int32_t noise_reg;         // 17-bit shift register
    uint32_t vol_table[32];    // amplitude per volume index
};

extern PsgChip psg_chips[PSG_MAX_CHIPS];
extern int32_t psg_chip_count;
extern int32_t psg_buffer_length;
extern const uint32_t psg_fixed_volume_table[32];

int32_t psg_init(int32_t count, int32_t clock, int32_t rate, int32_t buffer_length, int8_t** buffers);
void psg_set_clock(int32_t chip, int32_t clock, int32_t rate);
void psg_reset(int32_t chip);
void psg_write(int32_t chip, int32_t reg, int32_t value);
int32_t psg_read(int32_t chip, int32_t reg);
void psg_update(int32_t chip, int32_t target);
void psg_update_to(int32_t chip, int32_t target, int16_t* out);
void psg_update_all();
void psg_step_channels(int32_t chip, int32_t levels[3]);
void psg_load_fixed_volume_table(int32_t chip);
void psg_set_gain(int32_t chip, int32_t gain);
void psg_zero_buffer_length();

// The YM2203 write installed by the sound set-up: registers 0-15 to the SSG above,
// 16-32 dropped, only the first prescaler write (0x2D-0x2F) of the process passed on,
// everything else to fm_ym2203_write.
void snd_ym2203_route_write(int32_t chip, int32_t reg, int32_t value);
// The prescaler latch of the router (0 until the first prescaler write). Test reset only.
extern uint8_t snd_ym2203_prescaler_latch;
