// Bus handlers of the build-2 boards (types 1-11): one table per board type, each
// row a memory or port access of the main or the second CPU with its result or
// observed effect, plus the documented edges.
#include "bus_fixture.h"

#include "boards8/dedicated/bus_t1_11.h"

namespace {

// Rows of the build-2 handlers: 'r'/'w' memory, 'i'/'o' ports.
void run_t1_11(const std::vector<BusRow>& rows) {
    for (size_t i = 0; i < rows.size(); i++) {
        const BusRow& r = rows[i];
        SCOPED_TRACE(testing::Message() << "row " << i << " cpu " << r.cpu << " " << r.op << " 0x" << std::hex
                                        << r.address);
        boardd_cpu_index = r.cpu;
        const bool main = r.cpu == 0;
        switch (r.op) {
        case 'r': EXPECT_EQ(main ? boardd_main_read(r.address) : boardd_cpu2_read(r.address), r.expect); break;
        case 'i': EXPECT_EQ(main ? boardd_main_port_in(r.address) : boardd_cpu2_port_in(r.address), r.expect); break;
        case 'w':
        case 'o':
            if (r.op == 'w') main ? boardd_main_write(r.address, r.value) : boardd_cpu2_write(r.address, r.value);
            else main ? boardd_main_port_out(r.address, r.value) : boardd_cpu2_port_out(r.address, r.value);
            EXPECT_EQ(r.probe(), r.expect);
            break;
        default: break;
        }
    }
}
BusRow I(int cpu, uint32_t port, uint32_t expect) { return {cpu, 'i', port, 0, nullptr, expect}; }
BusRow Op(int cpu, uint32_t port, uint32_t v, std::function<uint32_t()> probe, uint32_t expect) {
    return {cpu, 'o', port, v, std::move(probe), expect};
}

class Build2Bus : public DedicatedBus {
protected:
    void board2(int type, int variant = 0) {
        board(type, variant);
        boardd_t1_11_init();
    }
};

}  // namespace

TEST_F(Build2Bus, Type1) {
    board2(1);
    boardd_ppi[4] = 0xF0;   // PPI 1 port A
    run_t1_11({R(0, 0x3FFF, mpat(0x3FFF)), R(0, 0x4000, 0xFF), R(0, 0x87FF, mpat(0x87FF)), R(0, 0xAC05, mpat(0xA805)),
               R(0, 0xB705, mpat(0xB005)), R(0, 0xB800, 0xFF),
               R(0, 0xD000, 0xF0),                          // bit 12: PPI 1 port A
               R(0, 0xE000, 0x10),                          // bit 13: input port 0 (0xFF AND)
               R(0, 0xF000, 0xF0 & 0x10),                   // both: the AND of the two
               R(0, 0xE006, 0x9B),                          // register 3: PPI 0 control
               W(0, 0x8001, 0x11, [] { return M(0x8001) | O(0x8001) << 8; }, 0x1111),
               W(0, 0xAC07, 0x12, [] { return M(0xA807); }, 0x12), W(0, 0xB7FF, 0x13, [] { return M(0xB0FF); }, 0x13),
               W(0, 0xB810, 0x01, [] { return boardd_flip_x; }, 1), W(0, 0xB80C, 0x01, [] { return boardd_flip_y; }, 1),
               W(0, 0xB808, 0x03, [] { return boardd_control[0]; }, 1),
               W(0, 0xD002, 0x08, [] { return boardd_ppi[5]; }, 0x08),   // PPI 1 port B
               W(0, 0xD002, 0x00, [] { return boardd_cpus[1].irq_pending; }, 1),   // bit 3 fell
               W(0, 0xF000, 0x44, [] { return boardd_ppi[0] | boardd_ppi[4] << 8; }, 0x4444),
               R(1, 0x1FFF, spat(0x1FFF)), R(1, 0x9FFF, spat(0x1FFF)), R(1, 0x4405, spat(0x4005)), R(1, 0x6000, 0xFF),
               W(1, 0x6ABC, 0x00, [] { return boardd_address_latch; }, 0xABC),
               W(1, 0x4405, 0x21, [] { return S(0x4005); }, 0x21),
               Op(1, 0x80, 0x1E, [] { return boardd_ay_latch[0]; }, 0x0E), I(1, 0x40, 0x44),   // register 14: PPI 1 port A
               Op(1, 0x80, 0x07, [] { return boardd_ay_latch[0]; }, 7),
               Op(1, 0x40, 0x3F, [] { return boardd_sound_writes; }, 1), I(1, 0x00, 0xFF)});
    // Register 15: the timer byte from the second CPU's cycle count.
    boardd_cpu_index = 0;
    boardd_ay_latch[0] = 15;
    for (uint32_t ticks : {0u, 2560u, 5000u}) {
        boardd_cpus[1].ticks = ticks;
        const uint32_t t = (ticks * 8) % 40960, h = t >= 20480, u = h ? t - 20480 : t;
        EXPECT_EQ(boardd_ay_read(0), h << 7 | ((u >> 8) & 0xC0) | ((u >> 7) & 0x10) | ((u >> 10) & 0x08) | 0x26) << ticks;
    }
}

TEST_F(Build2Bus, Type2) {
    board2(2);
    run_t1_11({R(0, 0x8FFF, mpat(0x8FFF)), R(0, 0x9000, 0x13), R(0, 0x9040, 0x12), R(0, 0x9080, 0x11), R(0, 0x90C0, 0x10),
               R(0, 0x9100, 0xFF), W(0, 0x8000, 0x01, [] { return M(0x8000); }, 1),
               W(0, 0x902F, 0x05, [] { return M(0x902F) | boardd_sound_writes << 8; }, 0x105),
               W(0, 0x9030, 0x05, [] { return M(0x9030); }, mpat(0x9030)),
               W(0, 0x9043, 0x03, [] { return boardd_latch_bits[3]; }, 1), R(1, 0xFFFF, spat(0xFFFF)),
               W(1, 0x87FF, 0x06, [] { return S(0x87FF); }, 6), W(1, 0x8800, 0x06, [] { return S(0x8800); }, spat(0x8800))});
}

TEST_F(Build2Bus, Type3SoundCommandAndToneChips) {
    board2(3);
    run_t1_11({R(0, 0xC800, 0x10), R(0, 0xD000, 0x11), R(0, 0xD800, 0x12), R(0, 0xE000, 0x13), R(0, 0xE001, 0x14),
               R(0, 0xE803, 0x9B), R(0, 0xC200, 0xFF), R(0, 0xEFFF, 0xFF), R(0, 0xC1FF, mpat(0xC1FF)),
               R(0, 0xF000, mpat(0xF000)), W(0, 0xC000, 0x01, [] { return M(0xC000); }, 1),
               W(0, 0xD000, 0x01, [] { return M(0xD000); }, mpat(0xD000)),
               // A mode set clears A, B and C.
               W(0, 0xE802, 0x55, [] { return boardd_ppi[2]; }, 0x55),
               W(0, 0xE803, 0xA0, [] { return boardd_ppi[0] | boardd_ppi[1] | boardd_ppi[2] | boardd_ppi[3] << 8; }, 0xA000),
               R(0, 0xE800, 0), R(0, 0xE802, 0),
               // The command: port A in handshake mode clears C bit 7 and raises the NMI.
               W(0, 0xE800, 0x42, [] { return boardd_ppi[2] | boardd_cpus[1].nmi_pending << 8; }, 0x100),
               R(1, 0xE000, 0x42), R(1, 0xE001, spat(0xE001)),
               W(0, 0xE801, 0x77, [] { return boardd_control[0]; }, 0x77)});
    EXPECT_EQ(boardd_ppi[2] & 0x80, 0x80);   // the sound CPU's read set bit 7 again
    boardd_cpus[1].nmi_pending = 0;
    run_t1_11({W(0, 0xE803, 0x0E, [] { return boardd_cpus[1].nmi_pending; }, 1),   // bit 7 pulled low
               // Tone chips: a latch byte then a data byte changes only bits 4-9.
               W(1, 0xA000, 0x85, [] { return boardd_sn[0].reg[0]; }, 5),
               W(1, 0xA001, 0x3F, [] { return boardd_sn[0].reg[0]; }, 0x3F5),
               W(1, 0xA002, 0x12, [] { return boardd_sn[0].reg[0]; }, 0x125),
               W(1, 0xC003, 0xE5, [] { return boardd_sn[1].reg[6] | (boardd_sn[1].lfsr == 0x10000) << 8; }, 0x105),
               W(1, 0x8001, 0x66, [] { return S(0x8001); }, 0x66)});
}

TEST_F(Build2Bus, Types4To7Ports) {
    board2(5);
    run_t1_11({R(0, 0x1234, mpat(0x1234)), W(0, 0xE000, 0x01, [] { return M(0xE000); }, 1),
               W(0, 0xDFFF, 0x01, [] { return M(0xDFFF); }, mpat(0xDFFF)), I(0, 0, 0x10), I(0, 2, 0x12), I(0, 4, 0x13),
               I(0, 3, 0xFF), Op(0, 2, 0x9F, [] { return boardd_sn[2].reg[1]; }, 15),
               Op(0, 7, 0x10, [] { return boardd_control[0]; }, 0x10), Op(0, 5, 0x22, [] { return boardd_control[1]; }, 0x22)});
    board2(6);
    dpk::region(packet, 0)[0x10000] = 0x77;
    dpk::region(packet, 1)[0x10000] = 0x78;
    run_t1_11({I(0, 1, 0x11), I(0, 4, 0x12), I(0, 3, 0x13), I(0, 2, 0xFF),
               Op(0, 4, 0x40, [] { return boardd_control[0] | boardd_banks << 8; }, 0x140),
               // Bank 1 of types 6/7: regions 0 and 1 from offset 0x10000 at 0xA000.
               Op(0, 4, 0x40, [] { return M(0xA000) | O(0xA000) << 8; }, 0x7877),
               Op(0, 3, 0x12, [] { return boardd_adpcm_stream.position | boardd_adpcm_stream.playing << 16; }, 0x12 * 512 | 1 << 16)});
}

TEST_F(Build2Bus, Types8And9MailboxesYm2203AndBanks) {
    board2(8);
    run_t1_11({W(0, 0xC000, 0x01, [] { return M(0xC000); }, 1), W(0, 0xF005, 0x3C, [] { return boardd_control[5]; }, 0x3C),
               I(0, 0x40, 0x10), I(0, 0x41, 0x11), I(0, 0x42, 0xFF), I(0, 0x43, 0x9B), I(0, 0x82, 0x14), I(0, 0x83, 0x9B),
               Op(0, 0xC2, 0x5A, [] { return boardd_mailbox_to_cpu2[2]; }, 0x5A), I(1, 0x82, 0x5A),
               Op(1, 0x81, 0xA5, [] { return boardd_mailbox_to_main[1]; }, 0xA5), I(0, 0xC1, 0xA5),
               Op(1, 0x40, 0x27, [] { return boardd_ay_latch[1]; }, 0x27),
               Op(1, 0x41, 0x15, [] { return boardd_sound_writes; }, 1),
               // A port C write selects a 16 KB bank of region 13; a bit set/reset does too.
               Op(0, 0x42, 0x03, [] { return M(0x8000) | boardd_banks << 8; }, rpat(3 * 0x4000) | 1 << 8),
               Op(0, 0x43, 0x05, [] { return O(0xBFFF) | boardd_banks << 8; }, rpat(7 * 0x4000 + 0x3FFF) | 2 << 8)});
    // A page beyond a region that holds none counts but copies nothing.
    board2(1);
    const uint32_t before = M(0x8000);
    boardd_select_bank(3);
    EXPECT_EQ(boardd_banks, 1u);
    EXPECT_EQ(M(0x8000), before);
}

TEST_F(Build2Bus, Types10And11SharedRamAndSecondCpuReset) {
    board2(10);
    run_t1_11({R(0, 0x9800, mpat(0x9800) | 0xF0), R(0, 0xA800, 0xFF), R(0, 0xF000, mpat(0xF000)), R(0, 0xF800, 0xFF),
               W(0, 0xA7FF, 0x01, [] { return M(0xA7FF); }, 1),
               W(0, 0xB000, 0x02, [] { return boardd_control[1]; }, 2),
               W(0, 0xF010, 0x33, [] { return M(0xF010) | S(0xA010) << 8; }, 0x3333),
               R(1, 0xC000, 0x12), R(1, 0xC040, 0x11), R(1, 0xC080, 0x10), R(1, 0x1234, spat(0x1234)),
               // A byte the second CPU writes at 0xA123 is read by the main CPU at 0xF123,
               // and code run from 0xF123 fetches it from the opcode image.
               W(1, 0xA123, 0x9C, [] { return M(0xF123) | O(0xF123) << 8 | S(0xA123) << 16; }, 0x9C9C9C),
               R(0, 0xF123, 0x9C), I(1, 2, 0),   // register 0 of a chip that is not set up
               Op(1, 0x40, 0x1E, [] { return boardd_ay_latch[1]; }, 0x0E),
               Op(0, 0x05, 0x01, [] { return boardd_latch_bits[5]; }, 1)});
    boardd_ay_latch[0] = 14;
    run_t1_11({I(1, 2, 0x13)});   // register 14 of chip 0: input port 3
    // Latch bit 2 written 0 resets the second CPU.
    boardd_cpus[1].context.pc = 0x1234;
    boardd_cpus[1].irq_pending = boardd_cpus[1].nmi_pending = 1;
    boardd_cpus[1].debt = 7;
    z80b_context.pc = 0x4321;
    run_t1_11({Op(0, 0x02, 0x00, [] { return boardd_cpus[1].context.pc | boardd_cpus[1].irq_pending | boardd_cpus[1].debt; }, 0)});
    EXPECT_EQ(z80b_context.pc, 0x4321);   // the running CPU's context is untouched
    // Type 10 variant 1: the second CPU's other map.
    board2(10, 1);
    run_t1_11({R(1, 0xF801, 0x11), R(1, 0x7FFF, spat(0x7FFF)), R(1, 0x8000, 0xFF), R(1, 0xC7FF, spat(0xC7FF)),
               W(1, 0xC123, 0x44, [] { return M(0xF123); }, 0x44), I(1, 0x82, 0), I(1, 0x02, 0xFF),
               W(0, 0xF124, 0x45, [] { return S(0xC124); }, 0x45)});
}
