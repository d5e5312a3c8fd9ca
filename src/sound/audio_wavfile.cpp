// WAV loading for the audio output library: RIFF/WAVE files with 8-bit or 16-bit PCM data.
//
// WAV files are outside input. Every size is taken in 64-bit arithmetic and capped at the
// bytes that are really left in the file, so a lying header can neither make us allocate
// more than the file holds nor read outside it. Only a regular file is read (a FIFO or a
// device is refused before anything is read, so it cannot block the program).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "sound/audio_lib.h"

namespace {

// A byte source: a file (from an offset) or a memory image.
struct WavReader {
    FILE* file = nullptr;
    const uint8_t* mem = nullptr;
    uint64_t pos = 0;   // bytes consumed
    uint64_t size = 0;  // bytes available in total

    uint64_t left() const { return size - pos; }

    // Reads up to n bytes; what lies past the end reads as zeros. Returns the bytes really read.
    uint64_t read(void* dst, uint64_t n) {
        uint64_t got = std::min(n, left());
        if (file) {
            got = fread(dst, 1, got, file);
        } else if (got) {
            memcpy(dst, mem + pos, got);
        }
        if (got < n) memset(static_cast<uint8_t*>(dst) + got, 0, n - got);
        pos += got;
        return got;
    }

    void skip(uint64_t n) {
        n = std::min(n, left());
        if (file) fseek(file, static_cast<long>(n), SEEK_CUR);
        pos += n;
    }
};

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Mixes interleaved frames of `channels` samples down to one sample per frame, in place.
void wav_mix_down(uint8_t* buf, uint64_t frames, unsigned channels, unsigned bytes_per_sample) {
    for (uint64_t f = 0; f < frames; f++) {
        const uint8_t* src = buf + f * channels * bytes_per_sample;
        if (bytes_per_sample == 1) {
            int sum = 0;
            for (unsigned c = 0; c < channels; c++) sum += src[c];
            buf[f] = static_cast<uint8_t>(sum / static_cast<int>(channels));
        } else {
            int32_t sum = 0;
            for (unsigned c = 0; c < channels; c++) sum += static_cast<int16_t>(le16(src + 2 * c));
            int16_t m = static_cast<int16_t>(sum / static_cast<int32_t>(channels));
            buf[2 * f] = static_cast<uint8_t>(m);
            buf[2 * f + 1] = static_cast<uint8_t>(static_cast<uint16_t>(m) >> 8);
        }
    }
}

int wav_parse(WavReader& r, AudioData** out) {
    uint8_t hdr[12];
    r.read(hdr, 12);
    uint64_t riff_size = le32(hdr + 4);
    riff_size += riff_size & 1;
    if (memcmp(hdr, "RIFF", 4) != 0 || memcmp(hdr + 8, "WAVE", 4) != 0) return AUD_ERR_BAD_FILE;

    uint16_t tag = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    bool have_fmt = false;
    int64_t bytes_left = static_cast<int64_t>(riff_size) - 4;
    while (bytes_left > 0) {
        if (r.left() < 8) return AUD_ERR_BAD_FILE;  // the file ends before its RIFF size
        uint8_t ch[8];
        r.read(ch, 8);
        uint64_t size = le32(ch + 4);
        size += size & 1;
        bytes_left -= static_cast<int64_t>(size) + 8;
        if (memcmp(ch, "fmt ", 4) == 0) {
            if (size < 16) return AUD_ERR_BAD_FILE;
            uint8_t f[16];
            r.read(f, 16);
            tag = le16(f);
            channels = le16(f + 2);
            rate = le32(f + 4);
            bits = le16(f + 14);
            have_fmt = true;
            r.skip(size - 16);
        } else if (memcmp(ch, "data", 4) == 0) {
            if (!have_fmt || tag != 1) return AUD_ERR_BAD_FILE;
            if ((bits != 8 && bits != 16) || channels == 0) return AUD_ERR_BAD_FILE;
            if (rate == 0 || rate > 0xFFFF) return AUD_ERR_BAD_FILE;
            unsigned bps = bits / 8;
            uint64_t length = std::min(size, r.left());
            std::vector<uint8_t> raw(length);
            r.read(raw.data(), length);
            if (channels != 1) {
                uint64_t frames = length / (static_cast<uint64_t>(channels) * bps);
                wav_mix_down(raw.data(), frames, channels, bps);
                length = frames * bps;
            }
            if (length > 0xFFFFFFFFull - 4) return AUD_ERR_BAD_FILE;

            AudioData* d = static_cast<AudioData*>(calloc(1, sizeof(AudioData)));
            if (!d) return AUD_ERR_NO_MEMORY;
            d->length = static_cast<uint32_t>(length);
            d->rate = static_cast<uint16_t>(rate);
            d->format = static_cast<uint16_t>((bits != 8 ? AUD_DATA_16BIT : 0) |
                                              (channels != 1 ? AUD_DATA_STEREO : 0));
            int err = aud_create_data(d);
            if (err) {
                free(d);
                return err;
            }
            if (length) memcpy(d->data, raw.data(), length);
            if (bits == 8)
                for (uint64_t i = 0; i < length; i++) d->data[i] ^= 0x80;  // unsigned to signed
            aud_write_data(d, 0, d->length);
            *out = d;
            return AUD_OK;
        } else {
            r.skip(size);
        }
    }
    return AUD_ERR_BAD_FILE;
}

}  // namespace

int aud_load_wave_file(const char* path, AudioData** out, uint32_t file_offset) {
    if (!out) return AUD_ERR_BAD_PARAM;
    *out = nullptr;
    if (!path) return AUD_ERR_NO_FILE;
    FILE* f = file_open_regular(path);  // a FIFO or a device is no WAV file: refused at once
    if (!f) return AUD_ERR_NO_FILE;
    WavReader r;
    r.file = f;
    if (fseek(f, 0, SEEK_END) == 0) {
        long end = ftell(f);
        if (end > static_cast<long>(file_offset)) r.size = static_cast<uint64_t>(end) - file_offset;
    }
    fseek(f, static_cast<long>(std::min<uint64_t>(file_offset, 0x7FFFFFFF)), SEEK_SET);
    int err = wav_parse(r, out);
    fclose(f);
    return err;
}

int aud_load_wave_memory(const void* image, size_t size, AudioData** out) {
    if (!out) return AUD_ERR_BAD_PARAM;
    *out = nullptr;
    if (!image && size) return AUD_ERR_BAD_PARAM;
    WavReader r;
    r.mem = static_cast<const uint8_t*>(image);
    r.size = size;
    return wav_parse(r, out);
}

int aud_free_wave_file(AudioData* data) {
    if (!data) return AUD_ERR_BAD_HANDLE;
    int err = aud_destroy_data(data);
    free(data);
    return err;
}
