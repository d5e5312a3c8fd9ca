// A loaded synthetic board for the bus tests: images filled with known patterns,
// port bytes 0x10-0x17, and a runner for tables of byte accesses with their probes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/z80bus.h"
#include "tools/dpacket_kit.h"

inline uint8_t mpat(uint32_t a) { return static_cast<uint8_t>(a ^ (a >> 8) ^ 0x5A); }
inline uint8_t opat(uint32_t a) { return static_cast<uint8_t>(a ^ (a >> 8) ^ 0x69); }
inline uint8_t spat(uint32_t a) { return static_cast<uint8_t>(a ^ (a >> 8) ^ 0xA5); }
inline uint8_t tpat(uint32_t a) { return static_cast<uint8_t>(a ^ (a >> 8) ^ 0x3C); }
inline uint8_t rpat(uint32_t i) { return static_cast<uint8_t>((i * 7) ^ (i >> 9)); }  // regions 9-13

inline uint32_t M(uint32_t a) { return boardd_main_image[a]; }
inline uint32_t O(uint32_t a) { return boardd_opcode_image[a]; }
inline uint32_t S(uint32_t a) { return boardd_cpu2_image[a]; }
inline uint32_t T(uint32_t a) { return boardd_cpu3_image[a]; }

// One byte access of a table: a read expecting its result, or a write whose effect
// the probe observes.
struct BusRow {
    int cpu;
    char op;                          // 'r' or 'w' (memory), 'i' or 'o' (ports)
    uint32_t address;
    uint32_t value;                   // written value
    std::function<uint32_t()> probe;  // writes: what to observe afterwards
    uint32_t expect;
};
inline BusRow R(int cpu, uint32_t a, uint32_t expect) { return {cpu, 'r', a, 0, nullptr, expect}; }
inline BusRow W(int cpu, uint32_t a, uint32_t v, std::function<uint32_t()> probe, uint32_t expect) {
    return {cpu, 'w', a, v, std::move(probe), expect};
}
inline BusRow PI(int cpu, uint32_t port, uint32_t expect) { return {cpu, 'i', port, 0, nullptr, expect}; }
inline BusRow PO(int cpu, uint32_t port, uint32_t v, std::function<uint32_t()> probe, uint32_t expect) {
    return {cpu, 'o', port, v, std::move(probe), expect};
}

class DedicatedBus : public testing::Test {
protected:
    dpk::Bytes packet;

    void TearDown() override { boards8_seam_init(); }

    void board(int type, int variant = 0) {
        packet = dpk::make(type, variant);
        for (int r = 9; r <= 13; r++) dpk::fill(packet, r, rpat);
        boards8_seam_init();
        boardd_board_type = type;
        boardd_packet = packet.data();
        boardd_packet_size = static_cast<uint32_t>(packet.size());
        boardd_packet_bind();
        boardd_state_init();
        boardd_bus_init();
        boardd_sound_chips_init();
        boardd_bus_reference = 0;
        z80f_ld_nn_a_pc = -1;
        for (uint32_t a = 0; a < 0x10000; a++) {
            boardd_main_image[a] = mpat(a);
            boardd_opcode_image[a] = opat(a);
            boardd_cpu2_image[a] = spat(a);
            boardd_cpu3_image[a] = tpat(a);
        }
        for (int i = 0; i < 8; i++) boardd_input_ports[i] = static_cast<uint8_t>(0x10 + i);
    }

    // Runs the rows in order through the loaded type's byte map.
    void run(const std::vector<BusRow>& rows) {
        const BoarddByteMap& map = boardd_byte_map(boardd_board_type);
        for (size_t i = 0; i < rows.size(); i++) {
            const BusRow& r = rows[i];
            SCOPED_TRACE(testing::Message() << "row " << i << " cpu " << r.cpu << " " << r.op << " 0x" << std::hex
                                            << r.address);
            boardd_cpu_index = r.cpu;
            if (r.op == 'r') {
                EXPECT_EQ(map.read(r.address), r.expect);
            } else if (r.op == 'i') {
                EXPECT_EQ(boardd_z80_port_in(r.address), r.expect);
            } else if (r.op == 'o') {
                boardd_z80_port_out(r.address, r.value);
                EXPECT_EQ(r.probe(), r.expect);
            } else {
                map.write(r.address, r.value);
                EXPECT_EQ(r.probe(), r.expect);
            }
        }
    }
};
