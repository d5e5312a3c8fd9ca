// System C/C2: the board's set-up, its memory map of sound devices and I/O chip, its
// frame runner and its inputs.
//
// System C2: the board set-up records the kind, fixes the bank layout (the common board
// banks the script mapped before the board line, BankSnapshot), acknowledges interrupts
// on RTE (board16_rte_ack) and resets its sound (snd_c2_init); the memory map adds the
// sound devices on top of the generic map: the YM3438 at 0x840000-0x840003 (byte
// writes, status reads), the PSG at the video chip's PSG port (odd bytes
// 0xC00011-0xC00017, or words at 0xC00010-0xC00016), the uPD7759 start at 0x880001 (its
// busy line reads at 0x880000/1), and the I/O chip's sixteen byte registers at the odd
// addresses 0x800001-0x80001F, of which register 7 (speech bank in bits 2 and up) and
// register 14 (bit 1: speech enable) drive the speech chip; the frame runner runs the
// 68000 in 262 scanline slices (shares that add up to the frame's budget) with one
// sound step after each. Inputs: the input poll writes the panel, player and
// DIP-switch bytes into the script's I/O bank (define io, iogen, iopl1 ...); when that
// bank is the I/O chip's (0x80), c2_map_input puts each port that falls on one of the
// chip's registers into that register, where the game's byte reads find it; in any
// other bank the game reads the bytes from the bank's memory directly.
//
// Decided behaviour: of these addresses only the speech start (0x880001) and the I/O
// chip's register numbers (7 and 14) are the board's known ones; the YM3438's, the
// PSG's, the I/O chip's window and the busy line's are this program's own choice.
//
// Not emulated: everything else of these boards (video chip, the analog and trackball
// controls of C/C2 kinds 6, 16 and 17, the video interrupts); see board16.h.
#include <initializer_list>

#include "boards68k/board16.h"
#include "core/gcs/gcs_cmd_define.h"
#include "cpu68k/m68k.h"
#include "sound/c2_sound.h"
#include "sound/c2_upd7759.h"
#include "sound/sound_seam.h"

namespace {

constexpr int32_t C2_LINES = 262;
uint8_t c2_io_regs[16];

uint32_t c2_fm_read(uint32_t address, uint32_t, uint32_t, const uint8_t*) {
    return static_cast<uint32_t>(snd_c2_read_fm_status(static_cast<int32_t>(address & 3))) & 0xFF;
}
uint32_t c2_fm_write(uint32_t address, uint32_t, uint32_t value, const uint8_t*) {
    if ((address & 0xFFFF) < 4) snd_c2_write(static_cast<int32_t>(address & 3), static_cast<uint8_t>(value));
    return value;
}
uint32_t c2_psg_write_byte(uint32_t address, uint32_t, uint32_t value, const uint8_t*) {
    const uint32_t a = address & 0xFFFF;
    if (a >= 0x11 && a <= 0x17 && (a & 1)) snd_c2_write(4, static_cast<uint8_t>(value));
    return value;
}
uint32_t c2_psg_write_word(uint32_t address, uint32_t, uint32_t value, const uint8_t*) {
    const uint32_t a = address & 0xFFFF;
    if (a >= 0x10 && a <= 0x16) snd_c2_write(4, static_cast<uint8_t>(value));
    return value;
}
uint32_t c2_speech_read(uint32_t, uint32_t, uint32_t, const uint8_t*) {
    return static_cast<uint32_t>(upd7759_busy());
}
uint32_t c2_speech_write(uint32_t address, uint32_t, uint32_t value, const uint8_t*) {
    if ((address & 0xFFFF) == 1) upd7759_start(static_cast<int32_t>(value & 0xFF));
    return value;
}
// The chip's window reads its registers; the rest of the bank reads the bank's memory
// (the input poll's ports there), 0xFF where the bank has none.
uint32_t c2_io_read(uint32_t address, uint32_t index, uint32_t, const uint8_t*) {
    const uint32_t a = address & 0xFFFF;
    if (a <= 0x1F) return c2_io_regs[a >> 1];
    const uint8_t* bank = m68k_bank_ptr[index];
    return !bank || bank == m68k_unmapped_block ? 0xFF : bank[a];
}
uint32_t c2_io_write(uint32_t address, uint32_t, uint32_t value, const uint8_t*) {
    if (!(address & 1) || (address & 0xFFFF) > 0x1F) return value;
    const uint32_t r = (address >> 1) & 15;
    c2_io_regs[r] = static_cast<uint8_t>(value);
    if (r == 7) upd7759_set_bank(static_cast<int32_t>((value & 0xFF) >> 2));
    if (r == 14) upd7759_set_enable(static_cast<int32_t>((value >> 1) & 1));
    return value;
}

void byte_bank(uint32_t bank, M68kMemHandler read, M68kMemHandler write) {
    if (read) m68k_read_byte_table[bank] = read;
    m68k_write_byte_table[bank] = write;
}

}  // namespace

void c2_init_board(int32_t kind) {
    c2_board_kind = kind;
    board16_snapshot_fixed_banks();
    board16_rte_ack = 1;
    for (uint8_t& r : c2_io_regs) r = 0;
    snd_c2_init();
}

void c2_build_memory_map() {
    board16_build_memory_map();
    byte_bank(0x80, c2_io_read, c2_io_write);
    byte_bank(0x84, c2_fm_read, c2_fm_write);
    byte_bank(0x88, c2_speech_read, c2_speech_write);
    byte_bank(0xC0, nullptr, c2_psg_write_byte);
    m68k_write_word_table[0xC0] = c2_psg_write_word;
}

// The board's one 68000 (slot 0) runs the frame's budget in 262 line slices whose shares
// add up to the budget (a line whose share is 0 runs nothing), each followed by the sound
// step; its interrupts come from the sound step (the video chip's are not emulated).
void c2_run_frame(int32_t budget) {
    if (board16_cpu_count > 0 && board16_current_cpu != 0) board16_select_cpu(0);
    for (int32_t line = 0; line < C2_LINES; line++) {
        const int32_t n = board16_line_share(budget, line, C2_LINES);
        if (n > 0) m68k_execute(n);
        snd_c2_step();
    }
}

// The input poll's ports that lie on the I/O chip's registers (odd offsets 0x01-0x1F of
// bank 0x80) go into those registers, so the chip's byte reads return them.
void c2_map_input() {
    if (!gcs_def_io_defined || gcs_def_io != 0x80) return;
    const uint8_t* bank = board16_bank_pointer(0x80);
    if (!bank || bank == m68k_unmapped_block) return;
    for (uint16_t offset : {gcs_def_iopl1, gcs_def_iopl2, gcs_def_iopl3, gcs_def_iogen, gcs_def_iods1, gcs_def_iods2})
        if ((offset & 1) && offset <= 0x1F) c2_io_regs[offset >> 1] = bank[offset];
}
