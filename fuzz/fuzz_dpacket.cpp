// Fuzz target for the game-data packet check of the dedicated boards. Random bytes
// almost never get past the magic, so the input describes edits of a valid packet:
// byte 0 picks the board type, byte 1 the variant, then 3-byte edits (kind, position,
// value) land in the header (kind < 0xC0: header byte `position`) or in the regions
// (position scaled over the packet), and a final odd input length drops or adds a
// trailing byte. An accepted packet has its region views and queries read.
// Seeds: fuzz/corpus/dpacket/ (fuzz/make_corpus.py), every board type and variant and
// a few edits. fuzz_dpacket_run runs the boards of checked packets.
// Built with the other fuzz/ targets when VLD_FUZZ is on; a build without libFuzzer
// (not clang) gets a replay main instead: fuzz_dpacket FILE...
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "boards8/boards8.h"
#include "boards8/dedicated/packet.h"
#include "tools/dpacket_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static std::map<int, dpk::Bytes> valid;
    const int type = 1 + data[0] % 32;
    const int variant = data[1] % dpk::variant_count(type);
    dpk::Bytes& base = valid[type * 32 + variant];
    if (base.empty()) base = dpk::make(type, variant);
    dpk::Bytes p = base;
    size_t i = 2;
    for (; i + 3 <= size; i += 3) {
        const uint8_t kind = data[i], position = data[i + 1], value = data[i + 2];
        if (kind < 0xC0) p[position] = value;
        else p[(static_cast<size_t>(kind - 0xC0) << 8 | position) * p.size() / (64 << 8)] = value;
    }
    if (size - i == 1) p.pop_back();
    if (size - i == 2) p.push_back(data[size - 1]);
    if (boardd_check_packet(p.data(), static_cast<uint32_t>(p.size()), type)) {
        boardd_board_type = type;
        boardd_packet = p.data();
        boardd_packet_bind();
        uint32_t sum = 0;
        for (int r = 0; r < DPACKET_REGIONS; r++) sum += boardd_region[r].at(boardd_region[r].size - 1);
        sum += static_cast<uint32_t>(boardd_frame_rate()) + boardd_variant() + boardd_has_analog_input();
        boards8_seam_init();
        boardd_packet_init();
        if (sum == 0xFFFFFFFFu) std::puts("");
    }
    return 0;
}
