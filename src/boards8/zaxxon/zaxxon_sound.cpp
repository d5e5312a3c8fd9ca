/*
 * Triggers change channel state in the shared board, which zaxxon_sample then reads to make one
 * output value. Kinds 5 and up take that value wholly from usb_sample; lower kinds mix the
 * channels, and kind 3 adds both tone chips. The ring holds pushed values until a pull.
 */
#include "boards8/zaxxon/zaxxon_sound.h"

#include "boards8/zaxxon/zaxxon.h"

void zaxxon_sample_start(int32_t channel, int32_t loop, bool unless_playing) {
  PcmChannel& c = zaxxon.channels[channel];
  if (unless_playing && c.active) return;
  pcm_zaxxon_start(&c, loop);
  zaxxon.triggers++;
}

// Clearing active also lets a later unless_playing start go through.
void zaxxon_sample_stop(int32_t channel) { zaxxon.channels[channel].active = 0; }

namespace {

// The kind-3 tone chips: 4 MHz and 1 MHz.
const Sn76489Config kChip[2] = {{4000000, sn76489_atten_sega, 0x10000, 2, 16, 1024, 1},
                                {1000000, sn76489_atten_sega, 0x10000, 2, 16, 1024, 1}};

}  // namespace

void zaxxon_psg_write(int32_t chip, uint8_t value) {
  // The mask keeps the index within the two chips, so 2 selects chip 0.
  sn76489_write(zaxxon.psg[chip & 1], value, 0x10000);
  zaxxon.psg_writes++;
}

void zaxxon_sound_init() {
  for (Sn76489State& s : zaxxon.psg) sn76489_reset(s, 0x10000);
  board_ring_reset(zaxxon.ring);
}

int32_t zaxxon_sample() {
  ZaxxonBoard& z = zaxxon;
  if (zaxxon_board_kind >= 5) return usb_sample(&z.usb);
  int32_t g = pcm_zaxxon_mix(&z.pcm, z.channels, z.homing_volume);
  if (zaxxon_board_kind == 3) g += sn76489_sample(z.psg[0], kChip[0]) + sn76489_sample(z.psg[1], kChip[1]);
  return g;
}

void zaxxon_ring_push(int32_t g) {
  board_ring_push_clipped(zaxxon.ring, g, &zaxxon.clipped);
  zaxxon.produced++;
}

void zaxxon_audio_pull(int8_t* buffer, int32_t count, int32_t rate) {
  board_ring_pull_repeat(zaxxon.ring, &zaxxon.last_pulled, &zaxxon.underrun, buffer, count, rate);
}
