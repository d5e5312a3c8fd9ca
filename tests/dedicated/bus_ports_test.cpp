// Port maps of the stack-handler Z80 boards, types 17-22: one table per type, every
// decoded port of its map and the neighbours that decode nothing.
#include "bus_fixture.h"

#include "boards8/dedicated/bus_t1_11.h"
#include "sound/psg_ay8910.h"

namespace {

// AY chips with their registers readable through psg_read.
void ay_chips(int32_t count) {
    static int8_t buffers[PSG_MAX_CHIPS][8];
    int8_t* b[PSG_MAX_CHIPS];
    for (int k = 0; k < PSG_MAX_CHIPS; k++) b[k] = buffers[k];
    psg_init(count, 1500000, 22050, 8, b);
}

uint32_t reg(int32_t chip, int32_t r) { return static_cast<uint32_t>(psg_read(chip, r)) & 0xFF; }

}  // namespace

TEST_F(DedicatedBus, PortsType17To19) {
    board(17);
    ay_chips(2);
    run({PI(0, 0x08, 0xFF), PO(0, 0x08, 0x13, [] { return boardd_ay_latch[0]; }, 0x03),
         PO(0, 0x09, 0x2A, [] { return reg(0, 3) | boardd_sound_writes << 8; }, 0x10A),   // coarse tune: 4 bits
         PO(0, 0x0A, 0x55, [] { return boardd_sound_writes; }, 1)});
    board(18);
    run({PO(0, 0x00, 0xD7, [] { return boardd_t18.irq_vector; }, 0xD7),
         PO(0, 0x01, 0xCF, [] { return boardd_t18.irq_vector; }, 0xD7), PI(0, 0x00, 0xFF)});
    board(19, 0);
    boardd_t19.dial[0] = 0x1A5;
    boardd_t19.dial[1] = 0x07;
    run({PI(0, 0x00, 0xA5), PO(0, 0x00, 0x03, [] { return boardd_t19.dial_select; }, 1), PI(0, 0x00, 0x07),
         PI(0, 0x01, 0xFF), PI(0, 0xFF, 0xFF)});
    board(19, 3);
    run({PI(0, 0xFF, 0x00), PO(0, 0xFF, 0x9C, [] { return boardd_t19.port_register; }, 0x9C), PI(0, 0xFF, 0x9C),
         PI(0, 0x00, 0xFF), PO(0, 0x00, 0x01, [] { return boardd_t19.dial_select; }, 0)});
}

TEST_F(DedicatedBus, PortsType20ThreeChips) {
    board(20);
    ay_chips(3);
    // Chip = bit 7 ? 2 : bit 4; even ports select, odd ports read and write.
    run({PO(1, 0x00, 0x12, [] { return boardd_ay_select[0]; }, 0x02), PO(1, 0x01, 0x7F, [] { return reg(0, 2); }, 0x7F),
         PI(1, 0x01, 0x7F), PI(1, 0x00, 0xFF),
         PO(1, 0x10, 0x05, [] { return boardd_ay_select[1]; }, 0x05), PO(1, 0x11, 0x0C, [] { return reg(1, 5); }, 0x0C),
         PO(1, 0x80, 0x08, [] { return boardd_ay_select[2]; }, 0x08), PO(1, 0x81, 0x0F, [] { return reg(2, 8); }, 0x0F),
         PI(1, 0x81, 0x0F), PI(1, 0x11, 0x0C),
         // Bits 4 and 7 both set decode nothing.
         PO(1, 0x90, 0x00, [] { return boardd_ay_select[0] | boardd_ay_select[1] << 4; }, 0x52), PI(1, 0x91, 0xFF),
         PO(0, 0x01, 0x33, [] { return boardd_sound_writes; }, 3), PI(0, 0x01, 0xFF)});
}

TEST_F(DedicatedBus, PortsType21SoundCpu) {
    board(21, 0);
    ay_chips(2);
    boardd_ppi[4] = 0x5C;   // PPI 1 port A: the command
    run({PO(1, 0x40, 0x07, [] { return boardd_ay_select[0]; }, 0x07),
         PO(1, 0x80, 0x3E, [] { return reg(0, 7) | boardd_sound_writes << 8; }, 0x13E),
         PO(1, 0x10, 0x09, [] { return boardd_ay_select[1]; }, 0x09),
         PO(1, 0x20, 0x0B, [] { return reg(1, 9); }, 0x0B),
         // One access to both chips: chip 1 select (bit 4) and chip 0 write (bit 7).
         PO(1, 0x90, 0x2A, [] { return boardd_ay_select[1] | reg(0, 7) << 8; }, 0x2A0A),
         PO(1, 0x50, 0x03, [] { return boardd_ay_select[0] | boardd_ay_select[1] << 4; }, 0x33),
         PO(1, 0x20, 0x1F, [] { return reg(1, 3); }, 0x0F),
         PI(1, 0x20, 0x0F), PI(1, 0x00, 0xFF),
         PO(1, 0x40, 0x0E, [] { return boardd_ay_select[0]; }, 0x0E), PI(1, 0x80, 0x5C), PI(1, 0xA0, 0x0C)});
    // Register 15: the timer byte of the sound CPU's cycle total.
    boardd_ay_select[0] = 15;
    for (uint32_t ticks : {0u, 1000u, 2560u, 3000u, 5119u}) {
        boardd_cpus[1].ticks = ticks;
        const uint32_t t = ticks * 8 % 40960, h = t >= 20480, u = h ? t - 20480 : t;
        const uint32_t want = h << 7 | ((u >> 8) & 0x60) | ((u >> 7) & 0x10) | 0x0E;
        EXPECT_EQ(boardd_z80_port_in(0x80), want) << ticks;
    }
    boardd_cpus[1].ticks = 2560;   // t = 20480: the high half starts
    EXPECT_EQ(boardd_z80_port_in(0x80), 0x8Eu);
    boardd_cpus[1].ticks = 1000;   // t = 8000 = 0x1F40: bits 4 and 1-3 only
    EXPECT_EQ(boardd_z80_port_in(0x80), 0x1Eu);
    run({PO(0, 0x80, 0x00, [] { return boardd_sound_writes; }, 4), PI(0, 0x80, 0xFF)});   // the main CPU has no ports
}

TEST_F(DedicatedBus, PortsType22MailboxAndChips) {
    board(22);
    ay_chips(2);
    run({PO(0, 0x00, 0x81, [] { return boardd_mailbox22[0]; }, 0x81), PO(0, 0x01, 0x7E, [] { return boardd_mailbox22[1]; }, 0x7E),
         PO(0, 0x02, 0x55, [] { return boardd_mailbox22[0] | boardd_sound_writes << 8; }, 0x81),
         PI(1, 0x04, 0x81), PI(1, 0x08, 0x7E), PI(1, 0x05, 0xFF), PI(0, 0x04, 0xFF),
         PO(1, 0x00, 0x01, [] { return boardd_ay_select[0]; }, 1), PO(1, 0x01, 0x0D, [] { return reg(0, 1); }, 0x0D),
         PO(1, 0x02, 0x04, [] { return boardd_ay_select[1]; }, 4), PO(1, 0x03, 0xA0, [] { return reg(1, 4); }, 0xA0),
         PO(1, 0x04, 0x11, [] { return boardd_sound_writes; }, 2)});
}
