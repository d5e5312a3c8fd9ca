// Helpers shared by the sound-chip tests.
#pragma once
#include <cstdint>
#include <vector>

// Frequency of a waveform from its rising crossings of a threshold (with hysteresis),
// measured between the first and the last crossing.
template <typename T>
double measure_frequency(const std::vector<T>& s, double rate, double threshold = 0.0, double hysteresis = 1.0) {
    int first = -1, last = -1, count = 0;
    bool armed = false;
    for (size_t i = 1; i < s.size(); i++) {
        if ((double)s[i] < threshold - hysteresis) armed = true;
        if (armed && (double)s[i - 1] < threshold && (double)s[i] >= threshold) {
            armed = false;
            if (first < 0) first = (int)i;
            else count++;
            last = (int)i;
        }
    }
    if (count == 0) return 0.0;
    return count * rate / (last - first);
}
