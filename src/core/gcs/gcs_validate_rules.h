// Internal to the validator: the rule helpers shared by its files.
#pragma once

#include <cstring>

#include "core/gcs/gcs.h"

namespace gcs_rules {

using State = GcsValidatorState;
using Line = GcsLine;

// A rule returns nullptr when the line is accepted, otherwise its error token.
using Rule = const char* (*)(State& st, const Line& ln);

constexpr const char* kUnmapped = "UNMAPPED_RANGE";

inline bool bank_full(const State& st, uint32_t bank) { return bank < 256 && st.bank_extent[bank] >= 0x10000; }

inline bool addr_mapped(const State& st, uint32_t a) {
    return a <= 0xFFFFFF && (a & 0xFFFF) < st.bank_extent[a >> 16];
}

// n bytes at a, all inside the extent recorded for a's bank.
inline bool range_mapped(const State& st, uint32_t a, uint64_t n) {
    return addr_mapped(st, a) && n <= static_cast<uint64_t>(st.bank_extent[a >> 16] - (a & 0xFFFF));
}

inline bool word_mapped(const State& st, uint32_t a) {
    return a <= 0xFFFFFF && (a & 0xFFFF) + 2u <= st.bank_extent[a >> 16];
}

// Bytes mapped from a onward within the extent of its bank (0 when unmapped).
inline uint32_t bytes_from(const State& st, uint32_t a) {
    return addr_mapped(st, a) ? st.bank_extent[a >> 16] - (a & 0xFFFF) : 0;
}

inline bool banks_full(const State& st, const uint32_t* banks, int n) {
    for (int i = 0; i < n; i++)
        if (!bank_full(st, banks[i])) return false;
    return true;
}

constexpr uint32_t kCommonBanks[6] = {0xFF, 0x10, 0x11, 0x14, 0x20, 0xC4};
constexpr uint32_t kRoadBanks[8] = {0xFF, 0x10, 0x11, 0x14, 0x20, 0xC4, 0xC6, 0xC7};
constexpr uint32_t kPreBanks[6] = {0xC7, 0x40, 0x41, 0x44, 0x84, 0xC4};

inline bool common_banks(const State& st) { return banks_full(st, kCommonBanks, 6); }
inline bool road_banks(const State& st) { return banks_full(st, kRoadBanks, 8); }
inline bool pre_banks(const State& st) { return banks_full(st, kPreBanks, 6); }

inline bool in(uint32_t v, uint32_t lo, uint32_t hi) { return v >= lo && v <= hi; }

// Rules of the board, key and microcontroller directives (gcs_validate_board.cpp)
// and the closing checks of "end".
Rule board_rule(const char* keyword);
const char* closing_checks(State& st);

}  // namespace gcs_rules
