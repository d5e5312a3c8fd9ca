// Fuzz target for the recorded-sound containers: any byte string is checked as a
// ZPCM and as a GPCM file (with the sound count taken from its own header, so the
// entry checks are reached); what passes is played on every channel of both players
// until each entry has sounded through once.
// Seeds: fuzz/corpus/pcm/, valid and spoiled files from tests/tools/make_pcm_seeds.py,
// written by fuzz/make_corpus.py.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "boards8/recorded/pcm_container.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12 || size > 1u << 16) return 0;
  const uint32_t count = data[8] | data[9] << 8 | data[10] << 16 | static_cast<uint32_t>(data[11]) << 24;
  for (PcmFamily family : {PCM_ZAXXON, PCM_G80}) {
    PcmContainer c{};
    if (pcm_container_check(&c, data, static_cast<uint32_t>(size), family, count)) continue;
    c.image = const_cast<uint8_t*>(data);
    c.size = static_cast<uint32_t>(size);
    PcmChannel ch[12] = {};
    uint32_t steps[12];
    for (int k = 0; k < 12; k++) {
      steps[k] = 200 + 31u * k;
      if (family == PCM_ZAXXON) pcm_zaxxon_start(&ch[k], k & 1);
      else pcm_g80_start(&ch[k], (k * 5) % 16, k & 1);
    }
    volatile int32_t sink = 0;
    for (uint32_t i = 0; i < size; i++) {
      sink = sink + (family == PCM_ZAXXON ? pcm_zaxxon_mix(&c, ch, 814) : pcm_g80_mix(&c, ch, steps));
    }
  }
  return 0;
}
