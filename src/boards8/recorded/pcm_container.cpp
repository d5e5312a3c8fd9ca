/*
 * Reads a container file whole into heap memory, validates its header and table once, then mixes
 * its entries one output sample per call. A file is accepted or refused as a unit, and both mixers
 * return 0 while the image is null, so a refusal means silence. The mixers test an index only
 * against the entry's length, relying on the bounds the check established at load. Init must come
 * before the first load, because load starts by freeing whatever image pointer it finds.
 */
#include "boards8/recorded/pcm_container.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files.h"

namespace {

constexpr uint32_t kMaxFile = 4194304;

// The top byte is widened to unsigned first, since a value of 0x80 or more shifted by 24 would not
// fit the int it promotes to.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

int32_t table_entries(PcmFamily f) { return f == PCM_ZAXXON ? 12 : 16; }
uint32_t header_size(PcmFamily f) { return 16u + 8u * static_cast<uint32_t>(table_entries(f)); }

}  // namespace

void pcm_container_init(PcmContainer* c) { std::memset(c, 0, sizeof *c); }

void pcm_container_free(PcmContainer* c) {
  std::free(c->image);
  c->image = nullptr;
  c->size = 0;
}

const char* pcm_container_check(PcmContainer* c, const uint8_t* data, uint32_t size, PcmFamily family,
                                uint32_t count) {
  const uint32_t head = header_size(family);
  c->entries = table_entries(family);
  if (size < head || size > kMaxFile) return "bad size";
  if (std::memcmp(data, family == PCM_ZAXXON ? "ZPCM" : "GPCM", 4) != 0) return "bad magic";
  if (le32(data + 4) != 22050) return "bad sample rate";
  if (le32(data + 8) != count) return "bad sound count";
  if (family == PCM_G80 && le32(data + 12) != 1) return "bad version";
  for (int32_t k = 0; k < c->entries; k++) {
    uint32_t off = le32(data + 16 + 8 * k), len = le32(data + 20 + 8 * k);
    c->offset[k] = off;
    c->length[k] = len;
    // Testing off first keeps size - off from wrapping, and halving the bytes left avoids doubling
    // a huge len. With size 1000 and off 900, len may be at most 50.
    if (off > size || len > (size - off) / 2) return "entry past the end of the file";
    // A G-80 entry must start past the header and table; a Zaxxon entry may start
    // anywhere in the file (its files place entries freely).
    if (family == PCM_G80 && len != 0 && off < head) return "entry inside the header";
  }
  return nullptr;
}

void pcm_container_load(PcmContainer* c, const char* folder, const char* name, PcmFamily family, uint32_t count) {
  pcm_container_free(c);
  c->missing = 1;
  c->entries = table_entries(family);
  std::string path = std::string(folder ? folder : "") + name;
  const char* tag = family == PCM_ZAXXON ? "ZAXXON" : "G80";
  FILE* f = file_open(path.c_str(), "rb");
  if (!f) {
    std::fprintf(stderr, family == PCM_ZAXXON ? "ZAXXON missing recorded sound %s\n" : "G80 missing sound %s\n",
                 path.c_str());
    return;
  }
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  const char* why = nullptr;
  uint8_t* data = nullptr;
  // A failed seek or tell leaves size at -1, which this test also refuses.
  if (size < static_cast<long>(header_size(family)) || size > static_cast<long>(kMaxFile)) {
    why = "bad size";
  } else if (std::fseek(f, 0, SEEK_SET) != 0 || !(data = static_cast<uint8_t*>(std::malloc(size)))) {
    why = "cannot read";
  } else if (file_read(data, static_cast<size_t>(size), f) != static_cast<size_t>(size)) {
    why = "short read";
  }
  file_close(f);
  if (!why) why = pcm_container_check(c, data, static_cast<uint32_t>(size), family, count);
  // A failed check may leave part of the table filled in c; the image stays null, so the mixers
  // never use it.
  if (why) {
    std::free(data);
    std::fprintf(stderr, "%s recorded sound %s refused: %s; playing without it\n", tag, path.c_str(), why);
    return;
  }
  c->image = data;
  c->size = static_cast<uint32_t>(size);
  c->missing = 0;
}

void pcm_zaxxon_start(PcmChannel* ch, int32_t loop) {
  ch->position = 0;
  ch->active = 1;
  ch->loop = loop;
}

int32_t pcm_zaxxon_mix(const PcmContainer* c, PcmChannel* ch, int32_t volume) {
  if (!c->image) return 0;
  int32_t sum = 0;
  for (int32_t k = 0; k < 12; k++) {
    PcmChannel& p = ch[k];
    const uint32_t len = c->length[k];
    if (!p.active || len == 0) continue;
    int32_t s = pcm_sample(c, k, p.position);
    // The last sample is played before the rewind, so a one-shot channel stops with its position
    // back at 0.
    if (++p.position >= len) {
      p.position = 0;
      if (!p.loop) p.active = 0;
    }
    // A volume of 1000 is full level: a sample of 8000 at volume 500 becomes 4000, then adds 1000
    // to the sum.
    sum += k < 10 ? s / 4 : (s * volume / 1000) / 4;
  }
  return sum;
}

void pcm_g80_start(PcmChannel* ch, int32_t entry, int32_t loop) {
  ch->entry = entry;
  pcm_zaxxon_start(ch, loop);
}

int32_t pcm_g80_mix(const PcmContainer* c, PcmChannel* ch, const uint32_t* steps) {
  if (!c->image) return 0;
  int32_t sum = 0;
  for (int32_t k = 0; k < 12; k++) {
    PcmChannel& p = ch[k];
    if (!p.active || p.entry < 0 || p.entry >= c->entries) continue;
    const uint32_t len = c->length[p.entry];
    if (len == 0) continue;
    uint32_t i = p.position >> 8;
    if (i >= len) {
      if (!p.loop) {
        p.active = 0;
        continue;
      }
      // The remainder keeps the fraction, so a loop does not drift in pitch: with len 100,
      // position 25700 wraps to 100, still inside sample 0.
      p.position = static_cast<uint32_t>(p.position % (static_cast<uint64_t>(len) * 256));
      i = p.position >> 8;
    }
    sum += pcm_sample(c, p.entry, i) / 4;
    p.position += steps[k];
  }
  return sum;
}
