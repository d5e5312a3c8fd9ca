// Recorded-sound containers of the Zaxxon family ("ZPCM") and the G-80 raster boards
// ("GPCM"), and the recorded-sound channels that play their entries.
//
// What it models: the container file (magic, rate 22050, sound count, version, a
// fixed table of 12 or 16 {offset, length} entries, signed 16-bit little-endian
// samples), its whole-file check before use, and the two families' channel players:
// the Zaxxon one (channel k plays entry k, whole samples, channels 10 and 11 with a
// volume) and the G-80 one (any entry, 24.8 fixed-point position, pitch steps).
//
// Public calls: pcm_container_check (a file image in memory), pcm_container_load
// (from the recorded-sound folder), pcm_container_free, pcm_zaxxon_start/_mix,
// pcm_g80_start/_mix, pcm_container_init.
//
// Not emulated: the analog circuits these recordings stand in for. A file that is
// missing or fails a check is refused whole (one line on the error output) and the
// game runs without those sounds; nothing is read outside a checked file.
#pragma once

#include <cstdint>

enum PcmFamily : int32_t { PCM_ZAXXON = 0, PCM_G80 = 1 };

struct PcmContainer {
  uint8_t* image;          // the whole file, null when there is none
  uint32_t size;
  int32_t entries;         // 12 (ZPCM) or 16 (GPCM)
  uint32_t offset[16];     // bytes from the start of the file
  uint32_t length[16];     // samples
  uint8_t missing;         // 1 whenever the container cannot be used
};

struct PcmChannel {
  int32_t active;
  int32_t loop;
  uint32_t position;       // Zaxxon: next sample; G-80: 1/256 samples
  int32_t entry;           // G-80: the entry played
};

// Checks a whole file image of the family with the expected sound count. Returns
// null when it is usable, else a short reason ("bad magic", ...). Fills offset and
// length of c (entries copied as they are read) but not its image.
const char* pcm_container_check(PcmContainer* c, const uint8_t* data, uint32_t size, PcmFamily family,
                                uint32_t count);
// Loads folder + name whole, checks it and keeps it in c (missing = 0), or leaves c
// without an image (missing = 1) after one line on the error output.
void pcm_container_load(PcmContainer* c, const char* folder, const char* name, PcmFamily family, uint32_t count);
void pcm_container_free(PcmContainer* c);
void pcm_container_init(PcmContainer* c);

// Zaxxon channels: start(position 0, active, loop flag); the sum of channels 0-11 for
// one output sample, channels 10 and 11 scaled by volume / 1000.
void pcm_zaxxon_start(PcmChannel* ch, int32_t loop);
int32_t pcm_zaxxon_mix(const PcmContainer* c, PcmChannel* ch, int32_t volume);
// G-80 channels: the same with the entry; steps[k] is channel k's step (256 = one sample).
void pcm_g80_start(PcmChannel* ch, int32_t entry, int32_t loop);
int32_t pcm_g80_mix(const PcmContainer* c, PcmChannel* ch, const uint32_t* steps);

inline int16_t pcm_sample(const PcmContainer* c, int32_t entry, uint32_t index) {
  const uint8_t* p = c->image + c->offset[entry] + 2u * index;
  return static_cast<int16_t>(p[0] | (p[1] << 8));
}
