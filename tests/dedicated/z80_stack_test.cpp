// The word handlers as the stack-handler Z80 builds call them: real CALL/RET and
// LD (nn),A instructions on the G-80 vector map (build 6) and an interrupt push on
// a build-5 board.
#include "bus_fixture.h"

namespace {

uint32_t g80v_read(uint32_t a, Z80MemRange*) { return g80v_read_byte(a); }
void g80v_write(uint32_t a, uint32_t v, Z80MemRange*) { g80v_write_byte(a, v); }
uint32_t bus_read(uint32_t a, Z80MemRange*) { return boardd_z80_read_byte(a); }
void bus_write(uint32_t a, uint32_t v, Z80MemRange*) { boardd_z80_write_byte(a, v); }

Z80MemRange g80v_reads[2] = {{0, 0xFFFF, {.read = g80v_read}, 0}, {0xFFFF, 0, {.read = nullptr}, 0}};
Z80MemRange g80v_writes[2] = {{0, 0xFFFF, {.write = g80v_write}, 0}, {0xFFFF, 0, {.write = nullptr}, 0}};
Z80MemRange bus_reads[2] = {{0, 0xFFFF, {.read = bus_read}, 0}, {0xFFFF, 0, {.read = nullptr}, 0}};
Z80MemRange bus_writes[2] = {{0, 0xFFFF, {.write = bus_write}, 0}, {0xFFFF, 0, {.write = nullptr}, 0}};

void program(uint32_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) {
        boardd_main_image[at] = boardd_opcode_image[at] = b;
        at++;
    }
}

}  // namespace

TEST_F(DedicatedBus, G80VectorCallPushIsLostAndScramblerSeesTheInstruction) {
    board(28, 1);   // scrambler kind 0x40
    z80f_init();
    z80f_read_word = g80v_z80_read_word;
    z80f_write_word = g80v_z80_write_word;
    Z80Context& c = z80f_context;
    c.mem_base = boardd_main_image;
    c.mem_read = g80v_reads;
    c.mem_write = g80v_writes;
    z80f_opcode_offset = BOARDD_OPCODE_OFFSET;
    // 0000: LD SP,0xC800; LD A,0x5A; LD (0xC8F0),A (opcode at 0x0005, low bits 01:
    // scheme 2) ; LD (0xC8F0),A at 0x0008 (low bits 00: scheme 3); CALL 0x0020.
    // 0020: RET, which pops the lost push (0xFFFF) and runs the HALT planted there.
    program(0x0000, {0x31, 0x00, 0xC8, 0x3E, 0x5A, 0x32, 0xF0, 0xC8, 0x32, 0xF0, 0xC8, 0xCD, 0x20, 0x00});
    program(0x0020, {0xC9});
    boardd_opcode_image[0xFFFF] = 0x76;
    const uint32_t pushed_hi = M(0xC7FF), pushed_lo = M(0xC7FE);
    EXPECT_EQ(z80f_exec(1000), Z80_OUT_OF_CYCLES);
    EXPECT_EQ(c.halted, 1u);
    EXPECT_EQ(c.pc, 0x0000);                        // HALT at 0xFFFF: RET popped 0xFFFF
    EXPECT_EQ(M(0xC7FF) | M(0xC7FE) << 8, pushed_hi | pushed_lo << 8);
    EXPECT_EQ(M(g80v_scramble(0xC8F0, 5, 0x40)), 0x5Au);   // 0xC84C
    EXPECT_EQ(M(0xC8F0), 0x5Au);                     // the second store at its plain address
    EXPECT_EQ(z80f_ld_nn_a_pc, -1);
}

TEST_F(DedicatedBus, Build5InterruptPushGoesThroughTheBoardMap) {
    board(23);
    z80e_init();
    z80e_read_word = boardd_z80_read_word;
    z80e_write_word = boardd_z80_write_word;
    Z80Context& c = z80e_context;
    c.mem_base = boardd_main_image;
    c.mem_read = bus_reads;
    c.mem_write = bus_writes;
    z80e_opcode_offset = 0;
    // SP = 0xA182: the pushed PC's high byte lands in latch 1 (0xA181) first, then
    // its low byte in latch 0 (0xA180), whose 0 -> 1 edge raises the second CPU's
    // interrupt; the words never reach the data image.
    c.sp = 0xA182;
    c.pc = 0x1301;
    c.iff1 = 1;
    boardd_cpu_index = 0;
    z80e_int(0xFF);
    EXPECT_EQ(c.pc, 0x0038);
    EXPECT_EQ(c.sp, 0xA180);
    EXPECT_EQ(boardd_latch_bits[1], 1);   // 0x13 has bit 0 set
    EXPECT_EQ(boardd_latch_bits[0], 1);   // 0x01
    EXPECT_EQ(boardd_cpus[1].irq_pending, 1u);
    EXPECT_EQ(M(0xA180), mpat(0xA180));
}
