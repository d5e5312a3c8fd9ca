// Byte maps of the stack-handler Z80 boards: one table per board type, every row of
// its map (CPU, address, read or write, value, the result or the observed effect),
// plus the word composition and its documented edges.
#include "bus_fixture.h"

#include "boards8/dedicated/bus_t1_11.h"
#include "boards8/dedicated/eq50.h"
#include "cpu8/alpha83.h"

namespace {

// Advances the state by the shifts 13, 17 and 5 and returns its low four bits as they stand after
// the second shift. The last step XORs in a value whose low five bits are zero, so taking the
// nibble before or after it gives the same result. From 0x1982 the first step makes 0x3305982, the
// second 0x330581A, and the call returns 0xA; the next call returns 2. A state of zero would stay
// zero.
uint32_t xorshift_next(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    const uint32_t r = s & 15;
    s ^= s << 5;
    return r;
}

}  // namespace

// The rows walk the edges of the map: the image answers up to 0x3FFF and again from 0x8000 to
// 0x87FF, and the gaps read 0xFF. The pattern functions mix in the high address byte, so a read
// served from a wrong page shows up as a wrong value.
TEST_F(DedicatedBus, Type13) {
    board(13);
    // The rows run in order on one board, so counters carry over from row to row. The last row
    // expects boardd_writes to be 1: the store at 0x8001 was counted, while the writes to 0x0100
    // and 0x8800 were not. The probe for 0x8001 packs the main image into the low byte and the
    // opcode image into the high byte, so 0x7777 means that both copies took the value.
    run({R(0, 0x0123, mpat(0x0123)), R(0, 0x3FFF, mpat(0x3FFF)), R(0, 0x4000, 0xFF), R(0, 0x8000, mpat(0x8000)),
         R(0, 0x87FF, mpat(0x87FF)), R(0, 0x8800, 0xFF), R(0, 0xFFFF, 0xFF),
         W(0, 0x8001, 0x77, [] { return M(0x8001) | O(0x8001) << 8; }, 0x7777),
         W(0, 0x0100, 0x77, [] { return M(0x0100); }, mpat(0x0100)),
         W(0, 0x8800, 0x77, [] { return boardd_writes; }, 1)});
    // Its ports: every port reads port byte 0; every write sets control byte 0.
    const BoarddBusLists lists = boardd_byte_map_lists();
    // The handler is called directly with its own list entry as the second argument. The port
    // number 0x5A has no part in the result, which is the 0x10 that the fixture puts into port
    // byte 0.
    EXPECT_EQ(lists.in[0].in(0x5A, &lists.in[0]), 0x10u);
    lists.out[0].out(0x01, 0xFF, &lists.out[0]);
    // 0xFF arrives as 0x3F because the control byte keeps just the low six bits.
    EXPECT_EQ(boardd_control[0], 0x3F);
}

// The two 8255 chips take four slots each in ppi: ports A, B and C, then the mode word. Both start
// with mode word 0x9B, which makes the ports inputs. A control write with bit 7 clear sets or
// resets one port C bit instead: 0x05 has bit number 2 in bits 3-1 and the value 1 in bit 0, so
// port C of the second chip, ppi[6], becomes 0x04.
TEST_F(DedicatedBus, Type15MainAndDigitDisplay) {
    board(15);
    // The display rows depend on their order. 0x90 sets index 0 with auto-increment, so the data
    // byte 0x21 lands in digit 0 and moves the index to 1, giving 0x121. 0x60 switches to reading
    // and sets the index back to 0, which is why the next read returns 0x21. After 0xD9 has filled
    // the digits with 0x20, 0xAC protects both nibbles, and the final data write of 0x99 leaves
    // digit 0 at 0x20.
    run({R(0, 0x0000, mpat(0)), R(0, 0xA7FF, mpat(0xA7FF)), R(0, 0xA800, 0x10), R(0, 0xAFFE, 0x12),
         R(0, 0xB000, mpat(0xB000)), R(0, 0xB7FF, mpat(0xB7FF)), R(0, 0xB800, 0xFF), R(0, 0xE000, mpat(0xE000)),
         R(0, 0xE800, 0), R(0, 0xE803, 0x9B), R(0, 0xF003, 0x9B), R(0, 0xF801, 0), R(0, 0xF800, 0),
         W(0, 0x1000, 0x33, [] { return M(0x1000) | boardd_t3.writes << 8; }, mpat(0x1000) | 1 << 8),
         W(0, 0xA000, 0x44, [] { return M(0xA000) | O(0xA000) << 8; }, 0x4444),
         W(0, 0xB000, 0x45, [] { return M(0xB000); }, 0x45), W(0, 0xE000, 0x46, [] { return M(0xE000); }, 0x46),
         W(0, 0xE800, 0x12, [] { return boardd_t3.ppi[0]; }, 0x12),
         W(0, 0xF003, 0x80, [] { return boardd_t3.ppi[7]; }, 0x80),
         W(0, 0xF003, 0x05, [] { return boardd_t3.ppi[6]; }, 0x04),
         // Display: command 4 (index 0, auto-increment), data, command 3 (display read).
         W(0, 0xF801, 0x90, [] { return boardd_digit_ram.index | boardd_digit_ram.auto_inc; }, 0x10),
         W(0, 0xF800, 0x21, [] { return boardd_digit_ram.digits[0] | boardd_digit_ram.index << 8; }, 0x121),
         W(0, 0xF801, 0x60, [] { return boardd_digit_ram.read_mode; }, 1), R(0, 0xF800, 0x21),
         W(0, 0xF801, 0xD9, [] { return boardd_digit_ram.digits[5]; }, 0x20),   // command 6 fills 0x20
         W(0, 0xF801, 0xAC, [] { return boardd_digit_ram.command[5]; }, 0x0C),  // both nibbles kept
         W(0, 0xF800, 0x99, [] { return boardd_digit_ram.digits[0]; }, 0x20)});
}

// Seventeen data writes go into sixteen digits. Values 0 to 15 fill digits 0 to 15, then the index
// wraps and the value 16 replaces the 0 in digit 0. The counter ends at 17, so the command write
// that sets the index is not included in it. The calls bypass the byte map and use 0xFC01 and
// 0xFC00 in place of 0xF801 and 0xF800.
TEST_F(DedicatedBus, DigitDisplayWrapsAfterSixteenDigits) {
    board(15);
    boardd_digit_write(0xFC01, 0x90);
    for (uint32_t i = 0; i < 17; i++) boardd_digit_write(0xFC00, i);
    EXPECT_EQ(boardd_digit_ram.digits[0], 16);
    EXPECT_EQ(boardd_digit_ram.digits[15], 15);
    EXPECT_EQ(boardd_digit_ram.writes, 17u);
}

TEST_F(DedicatedBus, Type16BothCpus) {
    board(16);
    // Packs port C of the first 8255 into the low byte and the sound CPU's pending interrupt into
    // bit 8. The expected 0x140 therefore reads as port C 0x40 with the interrupt pending, and
    // 0x080 as bit 7 high with the line released.
    auto irq_c = [] { return boardd_t3.ppi[2] | boardd_cpus[1].irq_pending << 8; };
    // The five irq_c rows form one sequence and each starts from the port C that the row before
    // left. Mode word 0xC0 raises bits 7 and 6, the data byte on port A then drops bit 7 (0xC0
    // becomes 0x40) and so raises the interrupt. The last control byte, 0x0E, names bit 7 with the
    // value 0, which is already its state, so nothing changes.
    run({R(0, 0x7FFF, mpat(0x7FFF)), R(0, 0x8000, 0xFF), R(0, 0xC000, mpat(0xC000)), R(0, 0xC800, 0),
         R(0, 0xD003, 0x9B), R(0, 0xD801, 0), R(0, 0xD800, 0xC0), R(0, 0xE000, mpat(0xE000)), R(0, 0xE801, 0x11),
         R(0, 0xF000, 0xFF), R(0, 0xF800, mpat(0xF800)),
         W(0, 0xC000, 0x11, [] { return M(0xC000); }, 0x11), W(0, 0xE7FF, 0x12, [] { return M(0xE7FF); }, 0x12),
         W(0, 0xFFFF, 0x13, [] { return M(0xFFFF); }, 0x13), W(0, 0x9000, 0x14, [] { return M(0x9000); }, mpat(0x9000)),
         W(0, 0xC803, 0x80, irq_c, 0x100),        // mode set: port C 0, the sound CPU's line asserted
         W(0, 0xC802, 0x80, irq_c, 0x080),        // port C bit 7 high releases it
         W(0, 0xC803, 0xC0, irq_c, 0x0C0),        // handshake mode: C |= 0xC0, line released
         W(0, 0xC800, 0x5A, irq_c, 0x140),        // command in handshake mode raises the line
         W(0, 0xC803, 0x0E, irq_c, 0x140),        // bit 7 reset through bit set/reset: still asserted
         // The sound CPU reads its whole image below 0x4000 (0x2000-0x3FFF too, as its own
         // bus handler gives it), 0xFF from 0x4000 to 0xDFFF, its RAM from 0xE000.
         R(1, 0x0000, spat(0x0000)), R(1, 0x1FFF, spat(0x1FFF)), R(1, 0x2000, spat(0x2000)),
         R(1, 0x3FFF, spat(0x3FFF)), R(1, 0x4000, 0xFF), R(1, 0xDFFF, 0xFF), R(1, 0xE000, spat(0xE000)),
         R(1, 0xFFFF, spat(0xFFFF)),
         W(1, 0xE123, 0x77, [] { return S(0xE123) & S(0xE923) & S(0xF123) & S(0xF923); }, 0x77),
         W(1, 0x1234, 0x03, [] { return boardd_t3.overlay[0x1234] | boardd_t3.stars << 8; }, 0x101)});
}

// Control byte 0 is built from two addresses, one bit each: 0x9A00 supplies bit 0 and 0x9C00
// supplies bit 1. Writing 3 to 0x9A00 gives 1, since the upper bits of the value are ignored;
// writing 1 to 0x9C00 makes it 3; writing 0 to 0x9A00 clears its own bit and leaves 2.
TEST_F(DedicatedBus, Type17) {
    board(17);
    run({R(0, 0x7FFF, mpat(0x7FFF)), R(0, 0x8C3F, mpat(0x8C3F)), R(0, 0x8C40, 0xFF), R(0, 0x9000, mpat(0x9000)),
         R(0, 0x93FF, mpat(0x93FF)), R(0, 0x9400, 0xFF), R(0, 0xA000, 0x11), R(0, 0xA001, 0xFF), R(0, 0xA800, 0x10),
         R(0, 0xB000, 0x12), R(0, 0xB800, 0x13),
         W(0, 0x7000, 0x11, [] { return M(0x7000); }, mpat(0x7000)), W(0, 0x8000, 0x11, [] { return M(0x8000); }, 0x11),
         W(0, 0x9000, 0x12, [] { return O(0x9000); }, 0x12), W(0, 0x9400, 0x12, [] { return M(0x9400); }, mpat(0x9400)),
         W(0, 0x9800, 0x5A, [] { return boardd_control[1]; }, 0x5A),
         W(0, 0x9A00, 0x03, [] { return boardd_control[0]; }, 1), W(0, 0x9C00, 0x01, [] { return boardd_control[0]; }, 3),
         W(0, 0x9A00, 0x00, [] { return boardd_control[0]; }, 2),
         W(0, 0xA003, 0x01, [] { return boardd_latch_bits[3]; }, 1),
         W(0, 0xA000, 0x01, [] { return boardd_latch_bits[0]; }, 1)});
    // The first table left latch 0 at 1. Writing 0 there must drop the latch and the taken flag
    // together, so the probe combines both and expects 0. The flag is set by hand beforehand,
    // otherwise the row could not show that it was cleared.
    boardd_t17.nmi_taken = 1;
    run({W(0, 0xA000, 0x00, [] { return boardd_t17.nmi_taken | boardd_latch_bits[0] << 1; }, 0)});
    // A word read at 0xB7FF: 0xFF low, port byte 3 high, and the watchdog cleared.
    boardd_t17.watchdog = 9;
    EXPECT_EQ(boardd_z80_read_word(0xB7FF), 0x13FFu);
    EXPECT_EQ(boardd_t17.watchdog, 0u);
}

// Address bits 13 and 15 are ignored in the video and I/O area, so 0xEC05 reads 0x4C05 and 0xF080
// reads the port at 0x5080. The RAM at 0x9000 repeats at steps of 0x400 and a write stores the
// four copies, each counted: the first write row expects 4 in the high byte. The write to 0x4010
// adds four more mirrors, which is why the later 0x5052 row still finds a count of 8.
TEST_F(DedicatedBus, Type18) {
    board(18);
    // A nonzero watchdog lets the rows tell the two addresses apart: the write to 0x5001 must
    // leave the 3, and the write to 0x5008 must bring it to 0.
    boardd_t18.watchdog = 3;
    run({R(0, 0x1234, mpat(0x1234)), R(0, 0x8123, mpat(0x8123)), R(0, 0xA123, mpat(0xA123)),
         R(0, 0x9800, mpat(0x9000)), R(0, 0x4000, mpat(0x4000)), R(0, 0x6010, mpat(0x4010)),
         R(0, 0xC400, mpat(0x4400)), R(0, 0xEC05, mpat(0x4C05)), R(0, 0x4800, 0xBF), R(0, 0x6A00, 0xBF),
         R(0, 0x5000, 0x10), R(0, 0x703F, 0x10), R(0, 0x7040, 0x11), R(0, 0xD055, 0x11), R(0, 0xD07F, 0x11),
         R(0, 0xF080, 0x12), R(0, 0x50C1, 0), R(0, 0x50C2, 0xBF), R(0, 0x50FF, 0xBF),
         W(0, 0x9123, 0x77, [] { return (M(0x9123) & M(0x9523) & M(0x9923) & M(0x9D23) & O(0x9D23)) | boardd_writes << 8; },
           0x477),
         W(0, 0x4010, 0x66, [] { return M(0x4010) & M(0x6010) & M(0xC010) & M(0xE010); }, 0x66),
         W(0, 0x4800, 0x55, [] { return M(0x4800); }, mpat(0x4800)),
         W(0, 0x2000, 0x55, [] { return M(0x2000); }, mpat(0x2000)),
         W(0, 0x5001, 0x00, [] { return boardd_t18.watchdog; }, 3), W(0, 0x5008, 0x00, [] { return boardd_t18.watchdog; }, 0),
         W(0, 0x5045, 0x1F, [] { return boardd_t18.tone[5] | boardd_sound_writes << 8; }, 0x10F),
         W(0, 0x5065, 0x03, [] { return boardd_t18.tone[0x15]; }, 3),
         W(0, 0x5052, 0x99, [] { return M(0x5052) | boardd_writes << 8; }, 0x899),   // not counted
         W(0, 0x5070, 0x99, [] { return M(0x5070); }, mpat(0x5070))});
    // Planted values make a reset visible. The read of 0x50C1 gave 0 in the first table and gives
    // 1 with the line count at 30. Writing 0 to 0x5080 changes nothing, then writing 1 to 0x5081
    // changes bit 0 and clears both the line count and the divider.
    boardd_t18.line_count = 30;
    boardd_t18.divider = 9;
    run({R(0, 0x50C1, 1),
         W(0, 0x5080, 0x00, [] { return boardd_t18.line_count; }, 30),   // bit 0 unchanged: kept
         W(0, 0x5081, 0x01, [] { return boardd_t18.line_count | boardd_t18.divider; }, 0)});
    // Writing 1 to 0x50C2 must keep an interrupt that is already pending; writing 0 must withdraw
    // it and clear latch 2. The order matters, because after the second row there would be nothing
    // left to keep.
    boardd_cpus[0].irq_pending = 1;
    run({W(0, 0x50C2, 0x01, [] { return boardd_cpus[0].irq_pending; }, 1),
         W(0, 0x50C2, 0x00, [] { return boardd_cpus[0].irq_pending | boardd_latch_bits[2]; }, 0),
         W(0, 0x50C6, 0x01, [] { return boardd_latch_bits[6]; }, 1)});
    // Two reads of I/O 0xC0 give the xorshift sequence from 0x1982.
    uint32_t s = 0x1982;
    // Declarators in one declaration are evaluated from left to right, so first is 0xA and second
    // is 2. The board's reads must come in the same order, and no earlier row reads 0x50C0, since
    // one extra read would shift the sequence. The second read uses the mirror at 0xF0C0 and still
    // continues the same sequence.
    const uint32_t first = xorshift_next(s), second = xorshift_next(s);
    run({R(0, 0x50C0, first), R(0, 0xF0C0, second)});
}

// Bank n is 0x4000 bytes copied from region offset 0x8000 + n * 0x4000 to 0x8000-0xBFFF in both
// images. Bank 1 thus puts rpat(0xC000) at 0x8000 and rpat(0xFFFF) at 0xBFFF. The fixture fills
// regions 9 to 13 with the same pattern, so these rows check the offset and not which region is
// used.
TEST_F(DedicatedBus, Type19Variant0BankSwitch) {
    board(19, 0);
    boardd_t19.nmi_taken = 1;
    // For the sound chip, 0x81 has bit 7 set, selects register 0 and loads its low four bits with
    // 1. 0x3F has bit 7 clear and supplies the six upper bits, giving 0x3F1; three sound writes
    // shifted by 12 make the probe 0x33F1. Selecting bank 1 twice counts two writes but one copy,
    // hence 0x201.
    run({R(0, 0xDFFF, mpat(0xDFFF)), R(0, 0xE000, 0x10), R(0, 0xE800, 0x11), R(0, 0xF000, 0x12), R(0, 0xF800, 0x13),
         R(0, 0xE001, 0xFF), R(0, 0xFC00, 0xFF),
         W(0, 0xFC01, 0x9F, [] { return boardd_sound_writes; }, 1),
         W(0, 0xFC02, 0x81, [] { return boardd_sn[2].reg[0]; }, 1),   // latch tone 0 of chip 2
         W(0, 0xFC02, 0x3F, [] { return boardd_sn[2].reg[0] | boardd_sound_writes << 12; }, 0x33F1),
         W(0, 0xE004, 0x00, [] { return boardd_t19.nmi_taken; }, 0),
         W(0, 0xE006, 0x01, [] { return boardd_latch_bits[6]; }, 1),
         W(0, 0xC000, 0x11, [] { return M(0xC000); }, 0x11), W(0, 0xB000, 0x11, [] { return M(0xB000); }, mpat(0xB000)),
         W(0, 0xF000, 0x01, [] { return M(0x8000) | O(0xBFFF) << 8; }, rpat(0xC000) | rpat(0xFFFF) << 8),
         W(0, 0xF000, 0x01, [] { return boardd_t19.banks_copied | boardd_t19.bank_writes << 8; }, 0x201),
         W(0, 0xF000, 0x00, [] { return M(0x8001) | boardd_t19.banks_copied << 8; }, rpat(0x8001) | 2 << 8)});
    // With the reference flag set, selecting the bank that is already loaded copies it again, so
    // the count goes from 2 to 3. With the flag clear, the same write would have been skipped.
    boardd_bus_reference = 1;
    run({W(0, 0xF000, 0x00, [] { return boardd_t19.banks_copied; }, 3)});
    // A word write at 0xEFFF selects the bank with its high byte first.
    boardd_bus_reference = 0;
    // The high byte 0x01 goes to 0xF000 and selects bank 1, while the low byte 0x77 goes to
    // 0xEFFF. Bank 0 was loaded, so this is a real change and brings the copy count to 4.
    boardd_z80_write_word(0xEFFF, 0x0177);
    EXPECT_EQ(boardd_t19.bank, 1u);
    EXPECT_EQ(boardd_t19.banks_copied, 4u);
}

// Ports A and B of the first 8255 hold the low and high byte of an offset, and reading its port C
// returns the region byte there: 0x34 and 0x12 read rpat(0x1234). With 0x92 in port B the stored
// offset is 0x9234, yet the byte is still the one at 0x1234, so bit 15 does not take part in the
// lookup. A mode word clears the port latches and the offset with them.
TEST_F(DedicatedBus, Type19Variant3Window) {
    board(19, 3);
    // The dials hold more than eight bits, and a read of 0xF803 returns the low byte of the
    // selected one: 0x23 from 0x123, then 0x56 from 0x456 once the write to 0xF806 has selected
    // dial 1.
    boardd_t19.dial[0] = 0x123;
    boardd_t19.dial[1] = 0x456;
    run({R(0, 0xE8FF, mpat(0xE8FF)), R(0, 0xE900, 0xFF), R(0, 0xEC00, 0), R(0, 0xEC03, 0x9B), R(0, 0xF000, 0x12),
         R(0, 0xF002, 0x14), R(0, 0xF003, 0x9B), R(0, 0xF800, 0x10), R(0, 0xF801, 0x11), R(0, 0xF802, 0),
         R(0, 0xF803, 0x23), R(0, 0xE000, mpat(0xE000)),
         W(0, 0xEC00, 0x34, [] { return boardd_t19.rom_window | boardd_t19.ppi[0] << 16; }, 0x340034),
         W(0, 0xEC01, 0x12, [] { return boardd_t19.rom_window; }, 0x1234), R(0, 0xEC02, rpat(0x1234)),
         R(0, 0xEC01, 0x12), W(0, 0xEC02, 0x77, [] { return boardd_t19.ppi[2]; }, 0x77),
         W(0, 0xF806, 0x01, [] { return boardd_t19.dial_select; }, 1), R(0, 0xF803, 0x56),
         W(0, 0xEC01, 0x92, [] { return boardd_t19.rom_window; }, 0x9234), R(0, 0xEC02, rpat(0x1234)),
         W(0, 0xEC03, 0x07, [] { return boardd_t19.ppi[2]; }, 0x7F),
         W(0, 0xEC03, 0x80, [] { return boardd_t19.rom_window | boardd_t19.ppi[0] | boardd_t19.ppi[3] << 8; }, 0x8000),
         W(0, 0xF003, 0x07, [] { return boardd_t19.ppi[6]; }, 0x08),
         W(0, 0xF001, 0x22, [] { return boardd_t19.ppi[5]; }, 0x22),
         W(0, 0xF003, 0x81, [] { return boardd_t19.ppi[5] | boardd_t19.ppi[7] << 8; }, 0x8100),
         W(0, 0xD000, 0x33, [] { return M(0xD000); }, 0x33), W(0, 0xC000, 0x33, [] { return M(0xC000); }, mpat(0xC000)),
         W(0, 0xE000, 0x01, [] { return boardd_latch_bits[0]; }, 0)});   // variant 3's latches are at 0xF800
}

// Some areas fold differently for the row being tested: a write to 0xD8FF lands at 0xD87F although
// 0xD800 reads as 0xFF, and 0xDDFF lands at 0xDCFF. The control bytes are masked, so 0xFF is kept
// as 0x1F and 3 as 1. On the second CPU, 0x4123 reads the byte at 0x0123, and 0x8923 and 0x9923
// both fold to 0x8123.
TEST_F(DedicatedBus, Type20BothCpus) {
    board(20);
    run({R(0, 0xBFFF, mpat(0xBFFF)), R(0, 0xD7FF, mpat(0xD7FF)), R(0, 0xD800, 0xFF), R(0, 0xDCFF, mpat(0xDCFF)),
         R(0, 0xDD10, mpat(0xDC10)), R(0, 0xDE00, 0xFF), R(0, 0xF000, 0x10), R(0, 0xF001, 0x11), R(0, 0xF002, 0x12),
         R(0, 0xF003, 0xFF), R(0, 0xF004, 0x13), R(0, 0xF005, 0x14), R(0, 0xF006, 0xFF), R(0, 0xF7FF, 0xFF),
         R(0, 0xF800, 0xFF),
         W(0, 0xBFFF, 0x11, [] { return M(0xBFFF); }, mpat(0xBFFF)), W(0, 0xC000, 0x11, [] { return M(0xC000); }, 0x11),
         W(0, 0xD8FF, 0x12, [] { return M(0xD87F); }, 0x12), W(0, 0xDDFF, 0x13, [] { return M(0xDCFF); }, 0x13),
         W(0, 0xDE00, 0xFF, [] { return boardd_control[0]; }, 0x1F),
         W(0, 0xF004, 0x03, [] { return boardd_control[1]; }, 1),
         W(0, 0xF800, 0x42, [] { return boardd_t20.command | boardd_t20.command_writes << 8; }, 0x142),
         R(1, 0x4123, spat(0x0123)), R(1, 0x9923, spat(0x8123)),
         W(1, 0x8923, 0x55, [] { return S(0x8123) & S(0xB923); }, 0x55), W(1, 0x1000, 0x55, [] { return S(0x1000); }, spat(0x1000))});
    // A word read at 0xC000: the command in the low byte, 0 in the high byte.
    boardd_cpu_index = 1;
    EXPECT_EQ(boardd_z80_read_word(0xC000), 0x0042u);
    // No row above reads the command, so the 2 comes from this one word. Both of its byte reads
    // are counted, including the one at 0xC001 that returns 0.
    EXPECT_EQ(boardd_t20.command_reads, 2u);
}

// The mode words are planted directly in the array, because a mode write through the map would
// also reset the port latches. Chip 0, all inputs, then answers with the port bytes 0x10 to 0x12,
// and chip 1, all outputs, answers with the latches set here. The fourth register of both chips
// reads as 0xFF.
TEST_F(DedicatedBus, Type21Variant0) {
    board(21, 0);
    boardd_ppi[3] = 0x9B;   // chip 0 all inputs
    boardd_ppi[7] = 0x80;   // chip 1 all outputs
    boardd_ppi[4] = 0x31, boardd_ppi[5] = 0x32, boardd_ppi[6] = 0x33;
    run({R(0, 0x7FFF, mpat(0x7FFF)), R(0, 0x8000, mpat(0x8000)), R(0, 0xC7FF, mpat(0x87FF)),
         R(0, 0x8C05, mpat(0x8805)), R(0, 0x9705, mpat(0x9005)), R(0, 0x9800, 0x10), R(0, 0x9801, 0x11),
         R(0, 0x9802, 0x12), R(0, 0x9803, 0xFF), R(0, 0xA000, 0x31), R(0, 0xA001, 0x32), R(0, 0xA002, 0x33),
         R(0, 0xA003, 0xFF), R(0, 0xA800, 0xFF), R(0, 0xB800, 0xFF),
         W(0, 0x7000, 0x01, [] { return M(0x7000); }, mpat(0x7000)),
         W(0, 0x8001, 0x01, [] { return M(0x8001) & M(0xC001) & O(0xC001); }, 0x01),
         W(0, 0x8C05, 0x02, [] { return M(0x8805) & M(0x8C05) & M(0xC805) & M(0xCC05); }, 0x02),
         W(0, 0xD123, 0x03, [] { return M(0x9123); }, 0x03),
         W(0, 0xA801, 0x01, [] { return boardd_control[0]; }, 1), W(0, 0xA803, 0x01, [] { return boardd_control[3]; }, 1),
         W(0, 0xA804, 0x01, [] { return boardd_control[4]; }, 1), W(0, 0xA806, 0x01, [] { return boardd_t21.flag_b; }, 1),
         W(0, 0xA807, 0x01, [] { return boardd_t21.flag_a; }, 1)});
    // A RAM write at 0x9000 lands at sixteen addresses in both images and counts 16.
    const uint32_t before = boardd_writes;
    // This write bypasses run(), which otherwise selects the CPU, so the index is set by hand. The
    // count is compared with a saved value because the table above has already added to it.
    // Sixteen is eight pages from 0x9000 to 0x9700, doubled by the copies 0x4000 higher.
    boardd_cpu_index = 0;
    boardd_t21_write_byte(0x9000, 0xAB);
    EXPECT_EQ(boardd_writes - before, 16u);
    for (uint32_t a : {0x9000u, 0x9100u, 0x9700u, 0xD000u, 0xD700u}) EXPECT_EQ(M(a) & O(a), 0xABu) << std::hex << a;
    // Watchdog cleared by a read of 0xB000-0xB7FF; the interrupt-taken flag by a
    // non-RAM write while control byte 0 is 0.
    boardd_t21.watchdog = 5;
    boardd_t21.irq_taken = 1;
    // 0xF000 reaches the watchdog area through the same ignored address bit 14. The earlier table
    // left control byte 0 at 1; this write to 0xA801 makes it 0 and clears the taken flag in the
    // same access. The probe ORs both values, so a result of 0 needs both resets.
    run({R(0, 0xF000, 0xFF), W(0, 0xA801, 0x00, [] { return boardd_t21.irq_taken | boardd_t21.watchdog; }, 0)});
    // The 8255s: chip 0 outputs read back, chip 1 input nibbles read as 0; a port B
    // bit 3 falling on chip 1 raises the second CPU's interrupt.
    run({W(0, 0x9803, 0x80, [] { return boardd_ppi[3]; }, 0x80), W(0, 0x9800, 0x5A, [] { return boardd_ppi[0]; }, 0x5A),
         R(0, 0x9800, 0x5A), W(0, 0xA003, 0x89, [] { return boardd_ppi[7]; }, 0x89), R(0, 0xA002, 0x00),
         W(0, 0xA001, 0x08, [] { return boardd_cpus[1].irq_pending; }, 0),
         W(0, 0xA001, 0x00, [] { return boardd_cpus[1].irq_pending; }, 1),
         W(0, 0x9802, 0x77, [] { return boardd_ppi[2]; }, 0x77), W(0, 0x9803, 0x0F, [] { return boardd_ppi[2]; }, 0xF7)});
}

// In this variant the 8255 register number comes from address bits 5 and 4, so 0xB000, 0xB010 and
// 0xB020 are ports A, B and C, and 0xB833 reaches the mode word of the second chip. Control
// addresses are 8 apart and do not follow the order of the control bytes: 0xA000 sets byte 1 and
// 0xA008 sets byte 0.
TEST_F(DedicatedBus, Type21Variant1AndSecondCpu) {
    board(21, 1);
    boardd_ppi[3] = 0x9B;
    boardd_ppi[7] = 0x9B;
    // For the second CPU, the write to 0x9ABC carries its information in the address: the low
    // twelve bits, 0xABC, become the sound value and the data byte 0 is ignored. Its RAM at 0x8000
    // is mirrored widely, so 0xE7FF reads the byte at 0x83FF.
    run({R(0, 0x8800, 0xFF), R(0, 0x9405, mpat(0x9005)), R(0, 0x9F05, mpat(0x9805)), R(0, 0xA000, 0xFF),
         R(0, 0xA800, 0xFF), R(0, 0xB000, 0x10), R(0, 0xB010, 0x11), R(0, 0xB020, 0x12), R(0, 0xB030, 0xFF),
         R(0, 0xB800, 0xFF), R(0, 0xB820, 0x00),
         W(0, 0x9405, 0x21, [] { return M(0x9005) & M(0x9405) & M(0xD005) & M(0xD405); }, 0x21),
         W(0, 0x9F05, 0x22, [] { return M(0x9805) & M(0x9F05) & M(0xD805) & M(0xDF05); }, 0x22),
         W(0, 0xA000, 0x01, [] { return boardd_control[1]; }, 1), W(0, 0xA008, 0x01, [] { return boardd_control[0]; }, 1),
         W(0, 0xA010, 0x01, [] { return boardd_t21.flag_a; }, 1), W(0, 0xA018, 0x01, [] { return boardd_t21.flag_b; }, 1),
         W(0, 0xA020, 0x01, [] { return boardd_control[2]; }, 1), W(0, 0xA028, 0x01, [] { return boardd_control[3]; }, 1),
         W(0, 0xB833, 0x80, [] { return boardd_ppi[7]; }, 0x80),
         R(1, 0x1FFF, spat(0x1FFF)), R(1, 0x2000, 0xFF), R(1, 0xE7FF, spat(0x83FF)), R(1, 0x9000, 0xFF),
         W(1, 0xE123, 0x44, [] { return S(0x8123) & S(0x8D23) & S(0xA123) & S(0xED23); }, 0x44),
         W(1, 0x9ABC, 0x00, [] { return boardd_t21.sound_value; }, 0xABC)});
}

// The latches cover 0xA000 to 0xA007 for writes: the row at 0xA008 must leave latch 0 at 0, which
// shows that they do not repeat there. Reads of the same area return port byte 0 up to 0xA7FF, so
// reads and writes decode differently.
TEST_F(DedicatedBus, Type22) {
    board(22);
    run({R(0, 0x5FFF, mpat(0x5FFF)), R(0, 0x6000, mpat(0x6000)), R(0, 0x7FFF, mpat(0x7FFF)), R(0, 0x8000, 0xFF),
         R(0, 0x8800, mpat(0x8800)), R(0, 0x8C00, 0xFF), R(0, 0x9405, mpat(0x9005)), R(0, 0x9C05, mpat(0x9C05)),
         R(0, 0xA000, 0x10), R(0, 0xA7FF, 0x10), R(0, 0xA800, 0x11), R(0, 0xB000, 0x12), R(0, 0xBFFF, 0x13),
         R(0, 0xC000, 0xFF),
         W(0, 0x5000, 0x01, [] { return M(0x5000); }, mpat(0x5000)), W(0, 0x6000, 0x01, [] { return M(0x6000); }, 1),
         W(0, 0x8800, 0x02, [] { return M(0x8800); }, 2), W(0, 0x9800, 0x03, [] { return M(0x9800); }, 3),
         W(0, 0x9405, 0x04, [] { return M(0x9005) & M(0x9405); }, 4),
         W(0, 0x9C25, 0x05, [] { return M(0x9C05) & M(0x9C25); }, 5),
         W(0, 0xA005, 0x01, [] { return boardd_latch_bits[5]; }, 1),
         W(0, 0xA008, 0x01, [] { return boardd_latch_bits[0]; }, 0),
         R(1, 0x07FF, spat(0x07FF)), R(1, 0x0800, 0xFF), R(1, 0x5000, spat(0x5000)), R(1, 0x5400, 0xFF),
         W(1, 0x5001, 0x66, [] { return S(0x5001); }, 0x66), W(1, 0x0001, 0x66, [] { return S(0x0001); }, spat(1))});
}

TEST_F(DedicatedBus, Type23) {
    // The command starts at a value that no row writes, so the expected 0x21 can come only from
    // the write to 0xA100. That value stays in place and is read back later by the second CPU.
    board(23);
    boardd_t23.command = 0x5C;
    run({R(0, 0x7FFF, mpat(0x7FFF)), R(0, 0x8FFF, mpat(0x8FFF)), R(0, 0x9000, 0xFF), R(0, 0x9800, mpat(0x9800)),
         R(0, 0xA000, 0x10), R(0, 0xA001, 0xFF), R(0, 0xA080, 0x11), R(0, 0xA100, 0x12), R(0, 0xA180, 0x13),
         R(0, 0xA130, 0xFF),
         W(0, 0x8000, 0x01, [] { return M(0x8000); }, 1), W(0, 0x9000, 0x01, [] { return M(0x9000); }, mpat(0x9000)),
         W(0, 0xA000, 0x02, [] { return M(0xA000); }, 2), W(0, 0xA0F3, 0x03, [] { return M(0xA003); }, 3),
         W(0, 0xA100, 0x21, [] { return boardd_t23.command; }, 0x21),
         W(0, 0xA130, 0x31, [] { return boardd_control[0]; }, 0x31), W(0, 0xA140, 0x32, [] { return boardd_control[1]; }, 0x32),
         W(0, 0xA185, 0x01, [] { return boardd_latch_bits[5]; }, 1)});
    // The probe of the first row holds the watchdog in the low byte and the image byte at 0xA080
    // in the high byte: the write must clear the first and leave the second at its pattern. The
    // next row writes 0 to latch 1, which clears the taken flag.
    boardd_t23.watchdog = 7;
    boardd_t23.irq_taken = 1;
    run({W(0, 0xA080, 0x00, [] { return boardd_t23.watchdog | M(0xA080) << 8; }, mpat(0xA080) << 8),
         W(0, 0xA181, 0x00, [] { return boardd_t23.irq_taken; }, 0)});
    // A word write at 0xA17F: its high byte sets latch 0 (0 -> 1 raises the second
    // CPU's interrupt), its low byte lands nowhere.
    boardd_latch_bits[0] = 0;
    boardd_cpus[1].irq_pending = 0;
    boardd_z80_write_word(0xA17F, 0x01FE);
    EXPECT_EQ(boardd_latch_bits[0], 1);
    EXPECT_EQ(boardd_cpus[1].irq_pending, 1u);
    EXPECT_EQ(M(0xA17F), mpat(0xA17F));
    // Second CPU: RAM mirrors, address value, register selects; register 15 follows
    // the second CPU's cycle count and register 14 is the command.
    boardd_cpus[1].ticks = 7u << 9;
    // Selecting with 0x1F gives register 15, as four bits are kept. The expected 176 belongs to
    // the cycle count planted just above. Register 14 returns 0x21, the command that the main CPU
    // wrote in the first table, so this table depends on that one. The write to 0x3ABC uses its
    // low twelve address bits as the value.
    run({R(1, 0x1FFF, spat(0x1FFF)), R(1, 0x2C05, spat(0x2005)), R(1, 0x3000, 0xFF),
         W(1, 0x2005, 0x44, [] { return S(0x2005) & S(0x2405) & S(0x2805) & S(0x2C05); }, 0x44),
         W(1, 0x3ABC, 0x00, [] { return boardd_t23.address_value; }, 0xABC),
         W(1, 0x5000, 0x1F, [] { return boardd_t23.select[0]; }, 15), R(1, 0x4000, 176),
         W(1, 0x5000, 0x0E, [] { return boardd_t23.select[0]; }, 14), R(1, 0x4000, 0x21),
         W(1, 0x7000, 0x03, [] { return boardd_t23.select[1]; }, 3),
         W(1, 0x4000, 0x99, [] { return boardd_sound_writes; }, 1), W(1, 0x6000, 0x99, [] { return boardd_sound_writes; }, 2),
         R(1, 0x5000, 0xFF), R(1, 0x7000, 0xFF)});
}

// The expected 0x92 at 0xA080 and 0xA0A0 is port byte 2, 0x12, with bit 7 added while the status
// is 0x04; the write to 0xA0C0 then clears the status. The select register keeps four bits, so
// 0x1A selects 0xA.
TEST_F(DedicatedBus, Type24) {
    board(24, 1);
    boardd_alpha83_start();
    boardd_t24.status = 0x04;
    run({R(0, 0x5FFF, mpat(0x5FFF)), R(0, 0x6000, mpat(0x6000)), R(0, 0x6400, 0xFF), R(0, 0x7000, 0xFF),
         R(0, 0x7800, mpat(0x7800)), R(0, 0x8000, mpat(0x8000)), R(0, 0xA000, 0x10), R(0, 0xA001, 0xFF),
         R(0, 0xA040, 0x11), R(0, 0xA080, 0x80 | 0x12), R(0, 0xA0A0, 0x92), R(0, 0xA0C0, 0x13),
         W(0, 0x6000, 0x01, [] { return M(0x6000); }, 1), W(0, 0x8000, 0x02, [] { return M(0x8000); }, 2),
         W(0, 0xA065, 0x03, [] { return M(0xA065); }, 3), W(0, 0x7800, 0x04, [] { return M(0x7800); }, mpat(0x7800)),
         W(0, 0x7001, 0x1A, [] { return boardd_t24.select; }, 0xA),
         W(0, 0x7000, 0x55, [] { return boardd_sound_writes; }, 1),
         W(0, 0xA080, 0x66, [] { return boardd_t24.command; }, 0x66),
         W(0, 0xA0C0, 0x00, [] { return boardd_t24.status; }, 0),
         W(0, 0xA003, 0x01, [] { return boardd_latch_bits[3]; }, 1)});
    boardd_cpus[0].irq_pending = 1;
    boardd_t24.irq_line = 1;
    run({W(0, 0xA000, 0x00, [] { return boardd_cpus[0].irq_pending | boardd_t24.irq_line; }, 0)});
    // Latch 6 rising with flag B clear starts the microcontroller's handshake.
    boardd_t24.counter = 9;
    // The probe packs flag A, flag B and the counter, so 3 means that both flags are set and the
    // planted counter of 9 is back at 0.
    run({W(0, 0xA006, 0x01, [] { return boardd_t24.flag_a | boardd_t24.flag_b << 1 | boardd_t24.counter << 2; }, 3)});
    // Latch 7 = 1 with the microcontroller's D bits 2 and 3 set stores the byte its
    // output registers build (R0:R1 at (D & 3):R2:R3).
    alpha83_state.D = 0xFFFE;
    const uint8_t nib[4] = {0xA, 0x5, 0x3, 0xC};
    std::copy(nib, nib + 4, alpha83_state.R);
    run({W(0, 0xA007, 0x01, [] { return M(0x623C) | O(0x623C) << 8 | boardd_t24.mcu_stores << 16; }, 0x1A5A5)});
    // Second CPU.
    run({R(1, 0x5FFF, spat(0x5FFF)), R(1, 0x6000, 0x66), R(1, 0x8000, 0xFF), R(1, 0xE405, spat(0xE005)),
         W(1, 0xA000, 0x00, [] { return boardd_t24.command; }, 0),
         W(1, 0xC000, 0xFF, [] { return boardd_t24.sound_level; }, 0x3F),
         W(1, 0xE005, 0x77, [] { return S(0xE005) & S(0xFC05); }, 0x77)});
    // A word read at 0x5FFF: S low, the command high.
    boardd_t24.command = 0x3C;
    EXPECT_EQ(boardd_z80_read_word(0x5FFF), (0x3Cu << 8) | spat(0x5FFF));
}

TEST_F(DedicatedBus, Type24Variant0) {
    board(24, 0);
    run({R(0, 0x6000, 0xFF), R(0, 0x7800, 0xFF), W(0, 0x6000, 0x01, [] { return M(0x6000); }, mpat(0x6000)),
         W(0, 0x7801, 0x02, [] { return boardd_t24.select; }, 2)});
    alpha83_init();
    // With the D bits set, the same latch write would cause a store on variant 1. Here both the
    // store count and the bus flag must stay 0, so it is the variant that prevents it.
    alpha83_state.D = 0xFFFF;
    run({W(0, 0xA007, 0x01, [] { return boardd_t24.mcu_stores | alpha83_state.bus << 8; }, 0)});   // no microcontroller on variant 0
}

// The main CPU's output latch 7 grants the microcontroller the shared-RAM bus: while
// it is 1 the microcontroller's write strobes reach the shared RAM (both copies) and
// its shared-RAM inputs read it; at 0 they write nothing and read 0.
TEST_F(DedicatedBus, Type24LatchSevenGrantsTheMicrocontrollerTheBus) {
    board(24, 1);
    boardd_alpha83_start();
    Alpha83State& m = alpha83_state;
    // Page 1 with R2 = 4 and R3 = 2 gives the offset 0x142, so the target is 0x6142, and R0 = 3
    // with R1 = 0xC gives the byte 0x3C. The target is cleared below so that a store can be told
    // from the fill pattern.
    m.D = 0xFFFD;   // bits 2 and 3 set, page 1
    const uint8_t nib[4] = {0x3, 0xC, 0x4, 0x2};
    std::copy(nib, nib + 4, m.R);
    boardd_main_image[0x6142] = 0x00;
    // A strobe of the microcontroller's own (R1 = A, opcode 0x2C1) and an input read
    // (A = input(0) AND R0, opcode 0x0C0), run from where the processor stands.
    auto execute = [&](uint16_t op) {
        // Plants the opcode at the current program counter, masked to the ROM's 0x800 words, and
        // gives the processor a budget of 1 so that it runs this instruction and then returns to
        // the test.
        alpha83_rom[m.pc & 0x7FF] = op;
        m.budget = 1;
        alpha83_run();
    };
    m.A = 0xC;
    execute(0x2C1);
    EXPECT_EQ(M(0x6142), 0x00) << "no bus: the strobe writes nothing";
    boardd_t24_write_byte(0xA007, 1);
    EXPECT_EQ(m.bus, 1u);
    EXPECT_EQ(M(0x6142), 0x3C) << "the grant performs the pending store";
    EXPECT_EQ(O(0x6142), 0x3C);
    // The strobe replaces R1 with A, so the byte becomes R0 = 3 and R1 = 7, or 0x37.
    m.A = 0x7;
    execute(0x2C1);
    EXPECT_EQ(M(0x6142), 0x37) << "granted: its own strobes write";
    m.D = 0xFFF9;   // D bit 2 clear: the input reads the shared byte
    // R0 is ANDed with the input, so 0xF lets the whole nibble through. The result 3 is the high
    // nibble of the 0x37 stored before; R2, R3 and the page bits are unchanged and still address
    // 0x6142.
    m.R[0] = 0xF;
    execute(0x0C0);
    EXPECT_EQ(m.A, 0x3);
    EXPECT_EQ(m.writes, 2u);
    // The second strobe is not included here: this counter stands at 1 for the store made by the
    // grant, while the microcontroller's own write count has reached 2.
    EXPECT_EQ(boardd_t24.mcu_stores, 1u);
    boardd_t24_write_byte(0xA007, 0);
    EXPECT_EQ(m.bus, 0u);
    execute(0x0C0);
    EXPECT_EQ(m.A, 0x0) << "no bus: the input reads 0";
    // D goes back to the strobe setting, so that the missing bus alone can stop the store. R0 is
    // still 0xF and R1 becomes 1, which would have written 0xF1.
    m.D = 0xFFFD;
    m.A = 0x1;
    execute(0x2C1);
    EXPECT_EQ(M(0x6142), 0x37) << "taken back: the strobe writes nothing";
}

// CPUs 0 and 2 have separate program images but share the RAM, so a write from either goes to the
// main, opcode and third images. The first command at 0xA400 leaves no NMI pending because the
// sound CPU has not enabled it; after its write to 0x4001, the second command does. The read of
// 0x6000 stands before that second command and so expects 0x42.
TEST_F(DedicatedBus, Type25ThreeCpus) {
    board(25);
    run({R(0, 0x7FFF, mpat(0x7FFF)), R(2, 0x7FFF, tpat(0x7FFF)), R(0, 0xC000, mpat(0xC000)), R(2, 0xF1FF, mpat(0xF1FF)),
         R(0, 0xF200, mpat(0xF200)), R(0, 0xF201, 0xFF), R(0, 0xF800, mpat(0xF800)), R(0, 0xFA00, mpat(0xFA00)),
         R(0, 0xFA01, 0xFF), R(0, 0xA101, 0x11), R(2, 0xA103, 0x13), R(0, 0xA104, 0xFF),
         W(2, 0xC123, 0x55, [] { return M(0xC123) & O(0xC123) & T(0xC123); }, 0x55),
         W(0, 0xFA00, 0x56, [] { return T(0xFA00); }, 0x56), W(0, 0x1000, 0x56, [] { return M(0x1000); }, mpat(0x1000)),
         W(0, 0xA005, 0x01, [] { return boardd_latch_bits[5]; }, 1),
         W(0, 0xA400, 0x42, [] { return boardd_t25.command | boardd_t25.commands << 8 | boardd_cpus[1].nmi_pending << 16; }, 0x142),
         R(1, 0x3FFF, spat(0x3FFF)), R(1, 0x6000, 0x42), R(1, 0xC7FF, spat(0xC7FF)), R(1, 0x4001, 0xFF),
         W(1, 0x4001, 0x01, [] { return boardd_t25.nmi_enable; }, 1),
         W(0, 0xA400, 0x43, [] { return boardd_cpus[1].nmi_pending; }, 1),
         W(1, 0xC001, 0x33, [] { return S(0xC001); }, 0x33)});
    // Both interrupts are planted so that the rows show two separate acknowledgements: 0xA002
    // clears CPU 0 and leaves CPU 2 pending, giving 2, and 0xA003 then clears CPU 2.
    boardd_cpus[0].irq_pending = boardd_cpus[2].irq_pending = 1;
    run({W(0, 0xA002, 0x00, [] { return boardd_cpus[0].irq_pending | boardd_cpus[2].irq_pending << 1; }, 2),
         W(2, 0xA003, 0x00, [] { return boardd_cpus[2].irq_pending; }, 0)});
    // Voice registers: the pitch from the 0x8000 area, the start from the 0xA000 area.
    auto v3 = [](int k) { return static_cast<uint32_t>(boardd_t25.voice[3][k]); };
    // A voice has eight addresses, so offset 0x18 is voice 3. The four pitch digits do not go in
    // address order: 1, 2, 3 and 4 land as 0x3412, and the 0x13 in the third row is cut to 3. The
    // nine rows account for the nine sound writes, while the write to 0xA01F is the one that
    // starts the voice.
    run({W(1, 0x8018, 0x01, [v3] { return v3(1); }, 1), W(1, 0x8019, 0x02, [v3] { return v3(2); }, 2),
         W(1, 0x801A, 0x13, [v3] { return v3(3); }, 3), W(1, 0x801B, 0x04, [v3] { return v3(0); }, 0x3412),
         W(1, 0x801C, 0x1F, [v3] { return v3(15); }, 0x10), W(1, 0x801F, 0x70, [v3] { return v3(13); }, 7),
         W(1, 0xA018, 0x01, [v3] { return v3(5); }, 1), W(1, 0xA01D, 0x06, [v3] { return v3(10); }, 6),
         W(1, 0xA01F, 0x03, [v3] { return v3(16) | v3(14) << 4 | v3(11) << 8; }, 1 | 0x30 << 4 | 0x600001 << 8)});
    EXPECT_EQ(boardd_t25.starts, 1u);
    EXPECT_EQ(boardd_sound_writes, 9u);
}

TEST_F(DedicatedBus, Type26WitchMap) {
    board(26);
    boardd_t26.bank = 0;
    // The register select is not cut to four bits: 14 reads port byte 6, but 16 stays 16 and its
    // data reads 0xFF. On the second chip, registers 14 and 15 pass their data on as scroll X and
    // scroll Y. The values 0x48 and 0x10 stored here are used by the window check at the end of
    // the test.
    run({R(0, 0x7FFF, mpat(0x7FFF)), R(1, 0x7FFF, spat(0x7FFF)), R(0, 0xC000, mpat(0xC000)), R(1, 0xFFFF, mpat(0xFFFF)),
         R(0, 0x8010, 0), R(0, 0x8016, 0), R(0, 0x8017, 0xFF), R(0, 0xA001, 0x13), R(0, 0xA004, 0x14),
         R(0, 0xA005, 0x15), R(0, 0xA003, 0), R(0, 0xA008, 0xFF), R(0, 0xA00E, 0x11), R(0, 0xA00C, 0x13),
         W(1, 0xC123, 0x66, [] { return M(0xC123) & O(0xC123) & S(0xC123); }, 0x66),
         W(0, 0x1000, 0x66, [] { return M(0x1000); }, mpat(0x1000)),
         W(0, 0x8000, 0x0E, [] { return boardd_t26.select[0]; }, 14), R(0, 0x8001, 0x16),
         W(0, 0x8000, 0x10, [] { return boardd_t26.select[0]; }, 16), R(0, 0x8001, 0xFF),
         W(0, 0x8008, 0x0E, [] { return boardd_t26.select[1]; }, 14),
         W(0, 0x8009, 0x48, [] { return boardd_t26.scroll_x | boardd_sound_writes << 8; }, 0x148),
         W(0, 0x8008, 0x0F, [] { return boardd_t26.select[1]; }, 15),
         W(0, 0x8009, 0x10, [] { return boardd_t26.scroll_y; }, 0x10),
         W(0, 0xA000, 0x3E, [] { return boardd_ppi[0]; }, 0x3E)});
    // Port C of chip 0 selects the bank: 0x40 is bank 1, copied from region 13 offset 0x8800.
    run({W(0, 0xA002, 0x40, [] { return M(0x0800) | O(0x7FFF) << 8 | boardd_t26.bank_copies << 16; },
           rpat(0x8800) | rpat(0xFFFF) << 8 | 1 << 16),
         W(0, 0xA002, 0x40, [] { return boardd_t26.bank_copies; }, 1), R(0, 0xA000, 0xFF), R(0, 0xA002, 0x40)});
    // Writing the bank that is already loaded made no second copy above; with the reference flag
    // set it does, and the count becomes 2.
    boardd_bus_reference = 1;
    run({W(0, 0xA002, 0x40, [] { return boardd_t26.bank_copies; }, 2)});
    boardd_bus_reference = 0;
    // The bank is the top two bits of port C: 0xFE gives 3 and 0xBD gives 2. Mode word 0x82 clears
    // port C, which also returns the bank to 0, and the control byte 0x0F then sets bit 7, making
    // port C 0x80 and the bank 2. What port A reads also follows port C: port byte 0 after 0xFE
    // and port byte 5 after 0xBD.
    run({W(0, 0xA002, 0xFE, [] { return boardd_t26.bank | boardd_t26.bank_register << 8; }, 3 | 0xFE << 8),
         R(0, 0xA000, 0x10), W(0, 0xA002, 0xBD, [] { return boardd_t26.bank; }, 2), R(0, 0xA000, 0x15),
         W(0, 0xA003, 0x82, [] { return boardd_t26.bank | boardd_t26.bank_register << 8 | boardd_ppi[2] << 16; }, 0),
         W(0, 0xA003, 0x0F, [] { return boardd_ppi[2] | boardd_t26.bank << 8; }, 0x80 | 2 << 8),
         // Chip 1 port C sets the flag from its bit 1; 0 changes nothing.
         W(0, 0xA006, 0x01, [] { return boardd_t26.flag; }, 1), W(0, 0xA006, 0x00, [] { return boardd_t26.flag; }, 1),
         W(0, 0xA006, 0x02, [] { return boardd_t26.flag; }, 0), W(0, 0xA007, 0x09, [] { return boardd_t26.flag; }, 0)});
    boardd_t26.counter = 3;
    boardd_t26.flag = 1;
    run({R(0, 0xA00C, 0x12)});
    boardd_cpus[1].irq_pending = 1;
    run({W(1, 0xA008, 0x00, [] { return boardd_cpus[1].irq_pending; }, 0)});
    // Scrolled window: scroll X 0x48 moves 9 columns, scroll Y 0x10 moves 2 rows (x 32).
    constexpr uint32_t x = 0xC869;  // row 2, column 9, plus one row of 32
    run({W(0, 0xC800, 0x5D, [] { return M(x) & S(x); }, 0x5D), R(0, 0xC800, 0x5D)});
}

TEST_F(DedicatedBus, Type26SampleStartByWord) {
    board(26);
    boardd_cpu_index = 1;
    // The loop sets registers 0 to 4 and leaves register 5 to the word write. If the low byte were
    // written first, the start would already see 0xFF there.
    for (uint32_t r = 0; r < 5; r++) boardd_t26_write_byte(0x8010 + r, r == 3 ? 0x20 : 0x00);   // start 0, end 0x20
    // A word write at 0x8015: 0x8016 (high byte) starts from the older registers,
    // then register 5 takes the low byte.
    boardd_z80_write_word(0x8015, 0x00FF);
    EXPECT_EQ(boardd_t26.playing, 1u);
    EXPECT_EQ(boardd_t26.starts, 1u);
    EXPECT_EQ(boardd_t26.sample[5], 0xFF);
    boardd_t26_write_byte(0x8016, 0);   // while playing: nothing changes
    EXPECT_EQ(boardd_t26.starts, 1u);
    boardd_t26_write_byte(0x8013, 0);   // end 0 <= start: stops
    // The word write left 0xFF in register 5, so it is cleared before the next start, which then
    // finds an end that is not above its start.
    boardd_t26_write_byte(0x8015, 0);
    boardd_t26_write_byte(0x8016, 0);
    EXPECT_EQ(boardd_t26.playing, 0u);
}

// A write in 0xB000-0xBFFF is also stored in a rearranged video array: address bit 11 stays as
// 0x800, bits 10-8 become the low three bits, and the low byte is multiplied by 8. 0xB123 goes to
// 1 + 0x23 * 8, and 0xBA01 to 0x800 + 2 + 8. From 0xE000 up CPUs 0 and 2 share memory, but the
// bytes at 0xC000 are separate for the three CPUs.
TEST_F(DedicatedBus, Type27ThreeCpus) {
    board(27);
    run({R(0, 0xAFFF, mpat(0xAFFF)), R(0, 0xC000, mpat(0xC000)), R(0, 0xFFFF, mpat(0xFFFF)),
         W(0, 0xB123, 0x55, [] { return boardd_t27_vram[0x800 * 0 + 1 + 0x23 * 8] | M(0xB123) << 8; }, 0x5555),
         R(0, 0xB123, 0x55), W(0, 0xBA01, 0x56, [] { return boardd_t27_vram[0x800 + 2 + 1 * 8]; }, 0x56),
         W(0, 0xE000, 0x57, [] { return M(0xE000) & T(0xE000); }, 0x57), R(2, 0xE000, 0x57),
         W(0, 0xC000, 0x58, [] { return M(0xC000); }, mpat(0xC000)),
         R(1, 0xDFFF, spat(0xDFFF)), R(1, 0xE000, 0xFF), W(1, 0xC000, 0x59, [] { return S(0xC000); }, 0x59),
         W(1, 0xBFFF, 0x59, [] { return S(0xBFFF); }, spat(0xBFFF)),
         R(2, 0xD8FF, tpat(0xD8FF)), R(2, 0xD900, 0xFF),
         W(2, 0xC000, 0x5A, [] { return T(0xC000) | boardd_writes << 8; }, 0x5A | 4 << 8), R(0, 0xC000, mpat(0xC000)),
         W(2, 0xF000, 0x5B, [] { return M(0xF000) & T(0xF000); }, 0x5B), W(2, 0xD900, 0x5C, [] { return T(0xD900); }, tpat(0xD900))});
}

TEST_F(DedicatedBus, Type28ScramblerAndExtraRam) {
    board(28, 0);   // scrambler kind 0x46
    // board() leaves the pending instruction address at -1, so the write rows land at the address
    // given even though a scrambler is selected. Variant 0 has no extra RAM, and the write to
    // 0xD000 must not reach that array.
    run({R(0, 0xBFFF, mpat(0xBFFF)), R(0, 0xC000, 0xFF), R(0, 0xC800, mpat(0xC800)), R(0, 0xD000, 0xFF),
         R(0, 0xE000, mpat(0xE000)), R(0, 0xF000, 0xFF),
         W(0, 0xC900, 0x11, [] { return M(0xC900) & O(0xC900); }, 0x11), W(0, 0xE001, 0x12, [] { return M(0xE001); }, 0x12),
         W(0, 0xD000, 0x13, [] { return boardd_g80v.extra_ram[0]; }, 0), W(0, 0x1000, 0x14, [] { return M(0x1000); }, mpat(0x1000))});
    struct Case { uint32_t kind; int32_t pc; uint32_t address, stored; };
    // The stored address depends on the address of the writing instruction as well as on the kind:
    // for kind 0x40, 3 moves 0xC8F0 to 0xC8EC while 0 leaves it alone. -1 means that no such
    // instruction is pending and changes nothing. In these cases just the low byte moves, so the
    // write stays in its page.
    for (const Case& c : std::vector<Case>{{0x40, 0x0003, 0xC8F0, 0xC8EC}, {0x40, 0x0000, 0xC8F0, 0xC8F0},
                                           {0x40, -1, 0xC8F0, 0xC8F0}, {0x4C, 0x0009, 0xC8F0, 0xC8EC},
                                           {0x46, 0x0000, 0xC8F0, 0xC84C}, {0x52, 0x0011, 0xC8F0, 0xC8EC},
                                           {0x52, 0x0009, 0xC800, 0xC810}}) {
        EXPECT_EQ(g80v_scramble(c.address, c.pc, c.kind), c.stored) << std::hex << c.kind << " " << c.pc;
    }
    // The write handler consumes the pending LD (nn),A address: only the first byte.
    boardd_g80v.scrambler = 0x40;
    // Uses the first case of the list, kind 0x40 at address 3. If the handler left the 3 in place,
    // the second write to 0xC8F0 would be moved as well.
    z80f_ld_nn_a_pc = 3;
    boardd_cpu_index = 0;
    g80v_write_byte(0xC8F0, 0x77);
    EXPECT_EQ(M(0xC8EC), 0x77u);
    EXPECT_EQ(z80f_ld_nn_a_pc, -1);
    g80v_write_byte(0xC8F0, 0x78);
    EXPECT_EQ(M(0xC8F0), 0x78u);
}

// Bit 7 of the control byte opens the extra RAM at 0xD000. The same write is tried with the bit
// clear and then set, so the first probe must find 0 and the second 0x21.
TEST_F(DedicatedBus, Type28ExtraRamOnLaterVariants) {
    board(28, 3);
    run({W(0, 0xD005, 0x21, [] { return boardd_g80v.extra_ram[5]; }, 0)});   // control bit 7 clear
    boardd_g80v.control = 0x80;
    run({W(0, 0xD005, 0x21, [] { return boardd_g80v.extra_ram[5]; }, 0x21), R(0, 0xD005, 0x21), R(0, 0xDFFF, 0)});
}

TEST_F(DedicatedBus, VicDualMapsAndLatches) {
    struct Case { int variant; std::vector<BusRow> rows; };
    const std::vector<Case> cases = {
        {1, {R(0, 0x3FFF, mpat(0x3FFF)), R(0, 0x4000, mpat(0x4000)), R(0, 0xB123, mpat(0x8123)), R(0, 0xF123, mpat(0x8123)),
             W(0, 0x8123, 0x5A, [] {   // map 0: eight mirrors, one write counted
                 uint32_t all = 0xFF;
                 // ANDs the two images over the eight mirrors, so a bit of 0x5A missing from one
                 // copy would be lost from the result. The count in the high byte is 1 although
                 // sixteen bytes are stored, unlike boards that count each mirror.
                 for (uint32_t b = 0x8000; b <= 0xF000; b += 0x1000) all &= M(b + 0x123) & O(b + 0x123);
                 return all | boardd_writes << 8;
             }, 0x15A),
             W(0, 0x4000, 0x01, [] { return M(0x4000); }, mpat(0x4000))}},
        {0, {R(0, 0x4000, 0xFF), R(0, 0x9123, mpat(0x8123)), R(0, 0xD123, mpat(0xC123)),      // map 1
             W(0, 0xA123, 0x11, [] { return (M(0x8123) & M(0xB123)) | (M(0xC123) == mpat(0xC123)) << 8; }, 0x111),
             W(0, 0xE123, 0x22, [] { return M(0xC123) & M(0xF123); }, 0x22)}},
        {2, {R(0, 0x8123, 0xFF), R(0, 0xE123, mpat(0xC123)),                                 // map 2
             W(0, 0x8123, 0x11, [] { return M(0x8123); }, mpat(0x8123)),
             W(0, 0xD123, 0x22, [] { return M(0xC123) & M(0xF123); }, 0x22)}},
        {11, {W(0, 0x1234, 0x66, [] { return boardd_vic.latch | M(0x1234) << 8; }, 0x66 | mpat(0x1234) << 8)}},
        {20, {W(0, 0x4000, 0x6A, [] { return boardd_vic.latch; }, 6), R(0, 0x7800, 6), R(0, 0x7801, 0),
              W(0, 0x4000, 0x3A, [] { return boardd_vic.latch; }, 1), W(0, 0x4000, 0x55, [] { return boardd_vic.latch; }, 1),
              W(0, 0x4000, 0xD8, [] { return boardd_vic.latch; }, 2), R(0, 0x3000, mpat(0x3000))}},
        {16, {W(0, 0xE005, 0x48, [] { return boardd_vic.latch | M(0xC005) << 8; }, 0x4848), R(0, 0x5000, 3),
              W(0, 0xE005, 0x66, [] { return boardd_vic.latch; }, 0x66), R(0, 0x5000, 7),
              W(0, 0xE005, 0x24, [] { return boardd_vic.latch; }, 0x24), R(0, 0x7FFF, 2),
              W(0, 0xE005, 0x25, [] { return boardd_vic.latch; }, 0x25), R(0, 0x5000, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        // The board is rebuilt for each case, because the rows expect fill patterns, counters and
        // latches that an earlier variant would have changed. The trace adds the variant to the
        // row number that run() reports.
        board(14, c.variant);
        run(c.rows);
    }
    // Map 2: a word write at 0xBFFF stores its high byte at 0xC000 and mirrors and
    // drops its low byte.
    board(14, 2);
    boardd_vic_z80_write_word(0xBFFF, 0x9A55);
    EXPECT_EQ(M(0xC000) & M(0xF000), 0x9Au);
    EXPECT_EQ(M(0xBFFF), mpat(0xBFFF));
    // One write is counted: the high byte counts once in spite of its mirrors, and the dropped low
    // byte does not count.
    EXPECT_EQ(boardd_writes, 1u);
}

TEST_F(DedicatedBus, WordsWrapAndComposeFromBytes) {
    board(28);
    // The low byte comes from 0xFFFF, which is unmapped here and reads 0xFF; the address then
    // wraps, so the high byte comes from 0x0000.
    EXPECT_EQ(g80v_z80_read_word(0xFFFF), 0xFFu | mpat(0) << 8);
    EXPECT_EQ(g80v_z80_read_word(0xC8FE), mpat(0xC8FE) | mpat(0xC8FF) << 8);
    // VIC variant 11, map 0: the word's high byte goes to 0x0000 (the latch) before
    // its low byte reaches 0xFFFF.
    board(14, 11);
    // 0x1234 splits into 0x12 for the latch and 0x34 for RAM at 0xFFFF, so the address wraps for
    // writes as it does for reads.
    boardd_vic_z80_write_word(0xFFFF, 0x1234);
    EXPECT_EQ(boardd_vic.latch, 0x12u);
    EXPECT_EQ(M(0xFFFF), 0x34u);
    board(13);
    // The word crosses the end of RAM: 0x87FF supplies the low byte, and 0x8800 reads 0xFF for the
    // high byte.
    EXPECT_EQ(boardd_z80_read_word(0x87FF), mpat(0x87FF) | 0xFF00u);
    boardd_z80_write_word(0x8000, 0xBEEF);
    EXPECT_EQ(M(0x8000) | M(0x8001) << 8, 0xBEEFu);
    // A word counts as two writes, one for each byte, since it is made of two byte stores.
    EXPECT_EQ(boardd_writes, 2u);
}
