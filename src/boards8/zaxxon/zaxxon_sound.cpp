#include "boards8/zaxxon/zaxxon_sound.h"

#include "boards8/zaxxon/zaxxon.h"

void zaxxon_sample_start(int32_t channel, int32_t loop, bool unless_playing) {
  PcmChannel& c = zaxxon.channels[channel];
  if (unless_playing && c.active) return;
  pcm_zaxxon_start(&c, loop);
  zaxxon.triggers++;
}

void zaxxon_sample_stop(int32_t channel) { zaxxon.channels[channel].active = 0; }

void zaxxon_psg_write(int32_t chip, uint8_t value) {
  (void)chip;
  (void)value;
  zaxxon.psg_writes++;
}

int32_t zaxxon_sample() {
  ZaxxonBoard& z = zaxxon;
  if (zaxxon_board_kind >= 5) return usb_sample(&z.usb);
  return pcm_zaxxon_mix(&z.pcm, z.channels, z.homing_volume);
}

void zaxxon_ring_push(int32_t g) {
  ZaxxonBoard& z = zaxxon;
  int8_t b;
  if (g > 32767) {
    b = 127;
    z.clipped++;
  } else if (g < -33023) {
    b = -128;
    z.clipped++;
  } else {
    b = static_cast<int8_t>(g / 256);
  }
  const uint32_t next = (z.ring_write + 1) & 16383;
  if (next == z.ring_read) z.ring_read = (z.ring_read + 1) & 16383;
  z.ring[z.ring_write] = b;
  z.ring_write = next;
  z.produced++;
}

void zaxxon_audio_pull(int8_t* buffer, int32_t count, int32_t rate) {
  ZaxxonBoard& z = zaxxon;
  const uint32_t r = rate > 0 ? static_cast<uint32_t>(rate) : 22050u;
  for (int32_t i = 0; i < count; i++) {
    if (z.ring_read == z.ring_write) {
      z.underrun++;
    } else {
      z.last_pulled = z.ring[z.ring_read];
    }
    buffer[i] = z.last_pulled;
    z.pull_phase += 22050;
    while (z.pull_phase >= r) {
      z.pull_phase -= r;
      if (z.ring_read != z.ring_write) z.ring_read = (z.ring_read + 1) & 16383;
    }
  }
}
