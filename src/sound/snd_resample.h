// Sample queues filled in emulated time and the adaptive resampler that reads them.
//
// Three producers queue samples at the output rate but out of step with the output: the
// uPD7751's DAC (8-bit), the streamed uPD7759 (16-bit) and the road boards' PCM chip (two
// 16-bit streams sharing one pair of indices). When the stream callback asks for N samples,
// a resampler with an adaptive step reads the queue: normal speed while it holds 256-2048
// entries, up to 1 % faster above and up to 1 % slower below (step and fraction in 16.16),
// linear interpolation between neighbouring entries; an empty queue gives 0 and counts an
// underflow.
//
// Public calls: snd_resample_step, snd_resample (one or two queues), snd_queue_fill,
// snd_queue_push (producers' side: a full queue drops its oldest entry).
#pragma once
#include <cstdint>

constexpr uint32_t SND_QUEUE_SIZE = 16384;
constexpr uint32_t SND_QUEUE_MASK = SND_QUEUE_SIZE - 1;

struct SndResampler {
    uint32_t read;        // next entry
    uint32_t fraction;    // 16-bit fraction between read and read + 1
    uint32_t underflows;  // output samples made from an empty queue
};

struct SndQueue8 {
    int8_t data[SND_QUEUE_SIZE];
    uint32_t write;
    SndResampler reader;
};

struct SndQueue16 {
    int16_t data[SND_QUEUE_SIZE];
    uint32_t write;
    SndResampler reader;
};

// Entries waiting between the reader and the writer.
inline uint32_t snd_queue_fill(uint32_t write, uint32_t read) { return (write - read) & SND_QUEUE_MASK; }

// The 16.16 step for a queue holding q entries.
int32_t snd_resample_step(uint32_t q);

// Produces n samples into outs[k] from queues[k] (k < count, count 1 or 2); the queues share
// `write` and the reader.
template <class T>
void snd_resample(const T* const* queues, T* const* outs, int count, uint32_t write, SndResampler& r,
                  int32_t n) {
    for (int32_t i = 0; i < n; i++) {
        uint32_t q = snd_queue_fill(write, r.read);
        if (q == 0) {
            for (int k = 0; k < count; k++) outs[k][i] = 0;
            r.underflows++;
            continue;
        }
        uint32_t next = q == 1 ? r.read : (r.read + 1) & SND_QUEUE_MASK;
        int32_t f = static_cast<int32_t>(r.fraction >> 8);
        for (int k = 0; k < count; k++) {
            int32_t a = queues[k][r.read], b = queues[k][next];
            outs[k][i] = static_cast<T>(a + f * (b - a) / 256);
        }
        uint32_t acc = r.fraction + static_cast<uint32_t>(snd_resample_step(q));
        uint32_t advance = acc >> 16;
        if (advance > q) advance = q;
        r.read = (r.read + advance) & SND_QUEUE_MASK;
        r.fraction = acc & 0xFFFF;
    }
}

// Stores v at *write in a queue of SND_QUEUE_SIZE entries; when the queue is full the oldest
// entry is dropped (read = write + 2) and true is returned (an overflow).
template <class T>
bool snd_queue_push(T* data, uint32_t& write, uint32_t& read, T v) {
    bool full = ((write + 1) & SND_QUEUE_MASK) == read;
    if (full) read = (write + 2) & SND_QUEUE_MASK;
    data[write] = v;
    write = (write + 1) & SND_QUEUE_MASK;
    return full;
}
