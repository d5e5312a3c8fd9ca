/*
 * Builds a save state as one byte buffer and writes it to the save folder, or reads such a file
 * back into the running machine. Saving appends the sections in a fixed order: description, CPU
 * registers, memory banks, extra ranges, format word, music code and, on single-CPU boards, the
 * board's own parts. Loading compares the file's exact size and its format word, and on single-CPU
 * boards the parts' tags, hashes and ranges, before the first write to emulated state, so a
 * refused file changes nothing. Each make function has a validate or load counterpart using the
 * same byte offsets, so a layout change must be made in all of them and in state_expected_size.
 */
#include "core/state/state_save.h"

#include "boards68k/board16.h"
#include "boards68k/fd1094.h"
#include "boards68k/mcu.h"
#include "boards8/boards8.h"
#include "core/emu_seams.h"
#include "core/rom/rom_memory.h"
#include "core/gcs/gcs.h"
#include "core/hash.h"
#include "core/config/settings.h"
#include "cpu68k/m68k.h"
#include "cpuz80/z80.h"
#include "frontend/frontend.h"
#include "platform/files.h"
#include "sound/sound_seam.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Stores the low byte first whatever the host's byte order, so 0x12345678 becomes 78 56 34 12 in
// the file.
void put32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
uint32_t get32(const uint8_t* p) {
    // The top byte is widened to unsigned before the shift, since a byte of 0x80 or more moved up
    // 24 places would not fit a signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// A bank that may be written: mapped to memory of its own.
uint8_t* writable_bank(int32_t bank) {
    // The result is also null when the bank has no pointer at all, so callers need only one test
    // before writing.
    uint8_t* p = board16_bank_pointer(bank);
    return p == m68k_unmapped_block ? nullptr : p;
}

// Copies an address range between a buffer and emulated memory bank by bank, so a
// range that crosses a bank's end stays inside each bank's allocation.
void range_copy(uint32_t address, int32_t size, uint8_t* buffer, bool to_memory) {
    for (int32_t done = 0; done < size;) {
        // Addresses wrap at 24 bits, and each chunk ends at a 64 KB boundary at the latest. For
        // address 0x20FF00 and size 0x300, the first pass copies 0x100 bytes from bank 0x20 and
        // the second copies 0x200 from the start of bank 0x21.
        uint32_t a = (address + static_cast<uint32_t>(done)) & 0xFFFFFF;
        int32_t chunk = static_cast<int32_t>(0x10000 - (a & 0xFFFF));
        if (chunk > size - done) chunk = size - done;
        uint8_t* bank = m68k_bank_ptr[a >> 16];
        if (to_memory) {
            // Writes to a missing bank or to the shared unmapped block are dropped, because that
            // block is what every unmapped bank reads. The position still advances, so later
            // chunks keep their place in the buffer.
            if (bank && bank != m68k_unmapped_block) std::memcpy(bank + (a & 0xFFFF), buffer + done, chunk);
        } else if (bank) {
            std::memcpy(buffer + done, bank + (a & 0xFFFF), chunk);
        } else {
            // A bank without memory is saved as 0xFF bytes, which keeps the section at its
            // declared length.
            std::memset(buffer + done, 0xFF, chunk);
        }
        done += chunk;
    }
}

// Counts at most the first ten ranges and ignores those of zero or negative size. append_extras
// and read_extras apply the same two rules; if they differed, the format word would no longer lie
// where state_load looks for it.
int32_t extra_total() {
    int32_t n = emu_save_extra_count < 10 ? emu_save_extra_count : 10, total = 0;
    for (int32_t i = 0; i < n; i++)
        if (emu_save_extra[i].size > 0) total += emu_save_extra[i].size;
    return total;
}

// The snapshot sections of the banks, in file order: bank, start offset, length.
struct BankPart {
    int32_t bank;
    uint32_t offset;
    uint32_t length;
};

// Saving and loading both walk this list, so its order and lengths are part of the file format.
// Without the work RAM the lengths add up to 139,264 bytes for one CPU and 102,400 for several,
// and state_expected_size and state_load contain those sums as constants.
std::vector<BankPart> bank_parts(bool multi) {
    uint32_t w = board16_work_ram_size();
    if (!multi)
        return {{gcs_def_vid, 0, 65536}, {gcs_def_pal, 0, 65536}, {gcs_def_txt, 0, 4096},
                {gcs_def_spr, 0, 4096}, {0xFF, 0, w}};
    uint32_t toff = gcs_def_txtoffset;
    // The highest start allowed is 0xF000, so an offset of 0xF800 is lowered to 0xF000. Without
    // this the 4 KB copy would run past the 64 KB bank.
    if (toff > 0x10000 - 4096) toff = 0x10000 - 4096;  // keep the 4 KB inside the bank
    return {{gcs_def_vid, 0, 65536}, {gcs_def_pal, 0, 16384}, {gcs_def_txt, toff, 4096},
            {gcs_def_spr, 0, 16384}, {0xFF, 0, w}};
}

bool b16s_applies() { return board16_5797 || board16_variant >= 4; }

// Gives the length of everything after the inactive stack pointer in a single-CPU file. The
// conditions must match those in state_save, state_load and state_check_board_blocks, which step
// through the same parts.
size_t board_parts_size() {
    if (board16_pre16_kind) return 512;
    if (!board16_fixed_banks) return 0;
    return (board16_b12_profile ? 64 : 0) + (b16s_applies() ? 128 : 0) + (i8751_present ? 336 : 0) +
           STATE_BOARD_BLOCK_SIZE;
}

// Ties a state to the program code it was taken with. A limit of 0 means the whole code size, and
// with no code loaded the result is the bare starting value of the hash.
uint32_t code_hash(uint32_t limit) {
    uint32_t n = state_code_size();
    if (limit && n > limit) n = limit;
    return m68k_code_base ? fnv1a(FNV1A_BASIS, m68k_code_base, n) : FNV1A_BASIS;
}

// ---- M51S (8751 context) ----
void make_m51s(uint8_t* p) {
    // Clearing all 336 bytes first gives the unused gaps a fixed value, which matters because the
    // closing hash covers them too.
    std::memset(p, 0, 336);
    const I8751ContextRecord& c = I8751Context;
    std::memcpy(p, "M51S", 4);
    p[4] = '0';
    p[5] = '1';
    // The hash of the 8751's ROM makes validate_m51s refuse a context that was taken with a
    // different program.
    put32(p + 8, fnv1a(FNV1A_BASIS, i8751_rom, sizeof i8751_rom));
    std::memcpy(p + 16, c.direct, 256);
    p[272] = static_cast<uint8_t>(c.pc);
    p[273] = static_cast<uint8_t>(c.pc >> 8);
    p[276] = static_cast<uint8_t>(c.dptr);
    p[277] = static_cast<uint8_t>(c.dptr >> 8);
    p[280] = c.a;
    p[281] = c.psw;
    p[282] = c.b;
    p[283] = c.sp;
    // The two p2_extra bytes are stored in reverse order, element 1 at 289 and element 0 at 290.
    // apply_m51s reads them back the same way round.
    p[284] = c.p2_latch;
    p[285] = c.in_service;
    p[286] = c.in_service_extra[0];
    p[287] = c.in_service_extra[1];
    p[288] = c.last_opcode;
    p[289] = c.p2_extra[1];
    p[290] = c.p2_extra[0];
    p[291] = static_cast<uint8_t>(c.cycle_carry);
    put32(p + 292, c.illegal_count);
    put32(p + 296, c.instruction_count);
    put32(p + 300, c.cycle_total);
    put32(p + 304, c.cycle_remainder);
    p[308] = c.hold;
    p[309] = c.reset_request;
    p[310] = c.irq_level;
    p[311] = c.step_countdown;
    // This must come last, as it hashes the 332 bytes before it, and any field set afterwards
    // would make the part fail its own check.
    put32(p + 332, fnv1a(FNV1A_BASIS, p, 332));
}

// Only compares and writes nothing, so it can run before any state is touched. Besides the tag and
// the two hashes it bounds the counters and flags, for example a cycle remainder of at most
// 71,999, since a matching hash says nothing about whether the values are in range.
int32_t validate_m51s(const uint8_t* p) {
    return std::memcmp(p, "M51S", 4) == 0 && p[4] == '0' && p[5] == '1' &&
           get32(p + 8) == fnv1a(FNV1A_BASIS, i8751_rom, sizeof i8751_rom) &&
           get32(p + 332) == fnv1a(FNV1A_BASIS, p, 332) && p[291] <= 4 && p[308] <= 1 && p[309] <= 1 &&
           p[310] <= 7 && p[311] <= 12 && get32(p + 304) < 72000;
}

// Makes no checks of its own: the part must already have passed validate_m51s, which state_load
// ensures through state_check_board_blocks.
void apply_m51s(const uint8_t* p) {
    I8751ContextRecord& c = I8751Context;
    std::memcpy(c.direct, p + 16, 256);
    c.pc = static_cast<uint16_t>(p[272] | (p[273] << 8));
    c.dptr = static_cast<uint16_t>(p[276] | (p[277] << 8));
    c.a = p[280];
    c.psw = p[281];
    c.b = p[282];
    c.sp = p[283];
    c.p2_latch = p[284];
    c.in_service = p[285];
    c.in_service_extra[0] = p[286];
    c.in_service_extra[1] = p[287];
    c.last_opcode = p[288];
    c.p2_extra[1] = p[289];
    c.p2_extra[0] = p[290];
    c.cycle_carry = p[291];
    c.illegal_count = get32(p + 292);
    c.instruction_count = get32(p + 296);
    c.cycle_total = get32(p + 300);
    c.cycle_remainder = get32(p + 304);
    c.hold = p[308];
    c.reset_request = p[309];
    c.irq_level = p[310];
    c.step_countdown = p[311];
}

// ---- B12S and B16S ----
void make_b12s(uint8_t* p) {
    std::memset(p, 0, 64);
    std::memcpy(p, "B12S", 4);
    p[4] = '0';
    p[5] = '1';
    p[6] = static_cast<uint8_t>(board16_b12_profile);
    std::memcpy(p + 8, board16_b12_block, 32);
    // The code hash is taken over the full code size and is itself covered by the part's hash in
    // the next four bytes.
    put32(p + 56, code_hash(0));
    put32(p + 60, fnv1a(FNV1A_BASIS, p, 60));
}

// The block copy starts at byte 8 of the part, so bytes 12 to 17 tested here are bytes 4 to 9 of
// board16_b12_block. They form two groups of three with the limits 5, 5 and 3.
int32_t validate_b12s(const uint8_t* p) {
    return std::memcmp(p, "B12S", 4) == 0 && p[4] == '0' && p[5] == '1' &&
           p[6] == static_cast<uint8_t>(board16_b12_profile) && get32(p + 56) == code_hash(0) &&
           get32(p + 60) == fnv1a(FNV1A_BASIS, p, 60) && p[12] <= 5 && p[13] <= 5 && p[14] <= 3 &&
           p[15] <= 5 && p[16] <= 5 && p[17] <= 3;
}

void make_b16s(uint8_t* p) {
    std::memset(p, 0, 128);
    std::memcpy(p, "B16S", 4);
    p[4] = '1';
    p[5] = '1';
    p[6] = static_cast<uint8_t>(board16_5797);
    p[7] = static_cast<uint8_t>(board16_variant);
    std::memcpy(p + 8, board16_b16_block, 80);
    std::memcpy(p + 88, board16_b16_tail, 8);
    // The CPU status is recorded only when board16_rte_ack is set. Otherwise the byte is 0, which
    // passes the limit of 3 in the check, and state_load leaves the status alone.
    p[119] = board16_rte_ack ? static_cast<uint8_t>(m68k_get_status()) : 0;
    put32(p + 120, code_hash(0));
    put32(p + 124, fnv1a(FNV1A_BASIS, p, 124));
}

int32_t validate_b16s(const uint8_t* p) {
    return std::memcmp(p, "B16S", 4) == 0 && p[4] == '1' && p[5] == '1' &&
           p[6] == static_cast<uint8_t>(board16_5797) && p[7] == static_cast<uint8_t>(board16_variant) &&
           p[119] <= 3 && get32(p + 120) == code_hash(0) && get32(p + 124) == fnv1a(FNV1A_BASIS, p, 124);
}

// ---- Pre-System 16 block ----
void make_pre16(uint8_t* p) {
    // The block is 512 bytes on every pre-System 16 board, whether or not it has the 8751. The
    // 8751 context takes bytes 16 to 351 when present and that space stays zero when not, so the
    // later offsets never move.
    std::memset(p, 0, 512);
    std::memcpy(p, board16_pre16_kind >= 9 ? "PRE1001" : "PRE0901", 7);
    p[8] = static_cast<uint8_t>(board16_pre16_kind);
    p[9] = static_cast<uint8_t>(m68k_get_status());
    p[10] = board16_ppi_control;
    p[11] = board16_ppi_port_c;
    // At most the first 0x30000 bytes of code are hashed here, unlike the B12S and B16S parts,
    // which hash all of it. The check must use the same limit.
    put32(p + 12, code_hash(0x30000));
    if (board16_pre16_mcu) make_m51s(p + 16);
    p[352] = board16_pre16_control;
    p[353] = static_cast<uint8_t>(board16_pre16_hold);
    p[354] = static_cast<uint8_t>(board16_pre16_reset_request);
    p[355] = static_cast<uint8_t>(board16_pre16_irq_level);
    put32(p + 356, board16_pre16_cycle_remainder);
    std::memcpy(p + 360, board16_pre16_latches, 8);
    std::memcpy(p + 368, board16_pre16_regs, 64);
    p[500] = static_cast<uint8_t>(fd1094_state);
    p[501] = fd1094_irq_mode;
    put32(p + 508, fnv1a(FNV1A_BASIS, p, 508));
}

int32_t validate_pre16_block(const uint8_t* p) {
    const char* magic = board16_pre16_kind >= 9 ? "PRE1001" : "PRE0901";
    if (std::memcmp(p, magic, 7) != 0 || p[8] != static_cast<uint8_t>(board16_pre16_kind) || p[9] > 3) return false;
    if (get32(p + 12) != code_hash(0x30000) || get32(p + 508) != fnv1a(FNV1A_BASIS, p, 508)) return false;
    // The saved registers start at byte 368, so byte 410 is register 42, and 415 and 416 are
    // registers 47 and 48. The last two must be at most 9 on kind 10, but on kind 11 only when
    // register 42 is 6 or more.
    bool check_dials = board16_pre16_kind == 10 || (board16_pre16_kind == 11 && p[410] >= 6);
    if (check_dials && (p[415] > 9 || p[416] > 9)) return false;
    if (p[501] > 1 || p[353] > 1 || p[354] > 1 || p[355] > 7 || get32(p + 356) > 71999) return false;
    return !board16_pre16_mcu || validate_m51s(p + 16) != 0;
}

// Expects a block that validate_pre16_block has accepted, as the values go straight into the live
// board variables.
void apply_pre16(const uint8_t* p) {
    if (board16_pre16_mcu) apply_m51s(p + 16);
    m68k_set_status(p[9]);
    board16_ppi_control = p[10];
    board16_ppi_port_c = p[11];
    std::memcpy(board16_pre16_latches, p + 360, 8);
    board16_pre16_control = p[352];
    board16_pre16_hold = p[353];
    board16_pre16_reset_request = p[354];
    board16_pre16_irq_level = p[355];
    board16_pre16_cycle_remainder = get32(p + 356);
    std::memcpy(board16_pre16_regs, p + 368, 64);
    if (fd1094_enabled) {
        // The saved state byte is passed with bit 8 set, and a second call with 0x200 follows only
        // if the interrupt mode was on at the save. The byte has to go first, so that the mode is
        // entered from the restored state.
        fd1094_set_state(0x100 | p[500]);
        if (p[501]) fd1094_set_state(0x200);
    }
}

// Builds a board block for the running machine just to take its byte 1, so that a loaded file can
// be compared with the present mapper without changing anything.
uint8_t mapper_variant_code() {
    uint8_t block[STATE_BOARD_BLOCK_SIZE];
    board16_save_board_block(block);
    return block[1];
}

void append(std::vector<uint8_t>& out, const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + n);
}
void append32(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4];
    put32(b, v);
    append(out, b, 4);
}

void append_description(std::vector<uint8_t>& out, const char* description) {
    uint8_t field[60] = {};
    // Text of 60 bytes or more fills the field with no terminating zero, shorter text is padded
    // with zeros, and a null description leaves the field all zero. The length is bounded so that
    // the source is not read beyond 60 bytes.
    if (description) std::memcpy(field, description, strnlen(description, 60));
    append(out, field, 60);
}

void append_banks(std::vector<uint8_t>& out, bool multi) {
    for (const BankPart& b : bank_parts(multi)) {
        const uint8_t* p = board16_bank_pointer(b.bank);
        if (p) append(out, p + b.offset, b.length);
        else out.insert(out.end(), b.length, 0xFF);
    }
}

void append_extras(std::vector<uint8_t>& out) {
    int32_t n = emu_save_extra_count < 10 ? emu_save_extra_count : 10;
    for (int32_t i = 0; i < n; i++) {
        int32_t size = emu_save_extra[i].size;
        if (size <= 0) continue;
        size_t at = out.size();
        // The place is remembered as an offset and turned into a pointer only after the resize,
        // since growing the vector may move its storage.
        out.resize(at + static_cast<size_t>(size));
        range_copy(emu_save_extra[i].address, size, out.data() + at, false);
    }
}

size_t read_banks(const uint8_t* p, bool multi) {
    size_t at = 0;
    for (const BankPart& b : bank_parts(multi)) {
        if (uint8_t* dst = writable_bank(b.bank)) std::memcpy(dst + b.offset, p + at, b.length);
        // The position advances even when the bank cannot be written, because the file holds the
        // section in either case and the next one begins after it.
        at += b.length;
    }
    return at;
}

size_t read_extras(const uint8_t* p) {
    size_t at = 0;
    int32_t n = emu_save_extra_count < 10 ? emu_save_extra_count : 10;
    for (int32_t i = 0; i < n; i++) {
        int32_t size = emu_save_extra[i].size;
        if (size <= 0) continue;
        // The cast only satisfies the shared signature: copying towards memory reads the buffer
        // and never writes it.
        range_copy(emu_save_extra[i].address, size, const_cast<uint8_t*>(p + at), true);
        at += static_cast<size_t>(size);
    }
    return at;
}

// The music in force when the state was taken, and the sound CPU settling on it.
void restore_music(uint8_t code, bool settle) {
    // The command is sent only when the saved code differs from the current one, so loading a
    // state within the same tune does not restart it. Single-CPU loads also let the Z80 run
    // briefly, with the uPD7751 reset before and run after on pre-System 16 boards; multi-CPU
    // loads skip this.
    if (code != snd_current_bgm) snd_write_command(code);
    if (!settle || !snd_z80_present) return;
    if (board16_pre16_kind) upd7751_sync_reset();
    z80_exec(1000);
    if (board16_pre16_kind) upd7751_run();
}

}  // namespace

int32_t state_validate_m51s(const uint8_t* part) { return validate_m51s(part); }
int32_t state_validate_b12s(const uint8_t* part) { return validate_b12s(part); }
int32_t state_validate_b16s(const uint8_t* part) { return validate_b16s(part); }
int32_t state_validate_pre16_block(const uint8_t* part) { return validate_pre16_block(part); }

uint32_t state_code_size() {
    // Boards with one CPU use slot 0 whatever the current index says. An index outside 0 to 15
    // gives 0, which leaves the code hash at its starting value.
    int32_t cpu = board16_cpu_count > 1 ? board16_current_cpu : 0;
    if (cpu < 0 || cpu >= 16) return 0;
    return gcs_load_state.cpu_code_size[cpu];
}

// Returns the text for the first board kind found, or null when states are available. state_save
// shows the text on screen, while state_load uses it only as a yes or no and fails without a
// message.
const char* state_refusal_text() {
    if (boardd_board_type) return "DEDICATED BOARD SAVE STATES NOT AVAILABLE";
    if (g80_board_kind) return "G80 SAVE STATES NOT AVAILABLE";
    if (zaxxon_board_kind) return "ZAXXON SAVE STATES NOT AVAILABLE";
    if (syse_board_kind) return "SYSTEM E / SG1000 SAVE STATES NOT AVAILABLE";
    if (sys1_board_kind) return "SYSTEM 1 SAVE STATES NOT AVAILABLE YET";
    if (mp_board_kind) return "MEGA PLAY SAVE STATES NOT AVAILABLE YET";
    if (s24_board_kind) return "SYSTEM24 SAVE STATES NOT AVAILABLE YET";
    if (c2_board_kind) return "C/C2 SAVE STATES NOT AVAILABLE YET";
    if (road_board_kind) return "HANG-ON SAVE STATES NOT AVAILABLE YET";
    if (s18_board_kind) return "S18 SAVE STATES NOT AVAILABLE YET";
    return nullptr;
}

// The board block is the board drivers' (the CPU switch keeps one per slot).
void state_make_board_block(uint8_t* b) { board16_save_board_block(b); }
void state_apply_board_block(const uint8_t* b) { board16_apply_board_block(b); }

void state_save_cpu_context(uint8_t* r) {
    // The register words fill bytes 0 to 79 and the board block follows at 80. Whatever remains of
    // the record is written as zero instead of leftovers from the stack.
    std::memset(r, 0, STATE_CPU_RECORD_SIZE);
    for (int i = 0; i < 16; i++) put32(r + 4 * i, m68k_ctx.r[i]);
    put32(r + 64, m68k_ctx.pc);
    put32(r + 68, m68k_ctx.status_cell);
    put32(r + 72, m68k_ctx.int_mask);
    put32(r + 76, m68k_ctx.inactive_sp);
    state_make_board_block(r + 80);
}

void state_load_cpu_context(const uint8_t* r) {
    for (int i = 0; i < 16; i++) m68k_ctx.r[i] = get32(r + 4 * i);
    // The program counter is cut to 24 bits and the interrupt mask to 3, so a value read from a
    // file cannot leave the range the CPU core works with.
    m68k_ctx.pc = get32(r + 64) & 0xFFFFFF;
    m68k_ctx.status_cell = get32(r + 68);
    m68k_ctx.int_mask = get32(r + 72) & 7;
    m68k_ctx.inactive_sp = get32(r + 76);
    state_apply_board_block(r + 80);
}

size_t state_expected_size() {
    size_t w = board16_work_ram_size();
    size_t extras = static_cast<size_t>(extra_total());
    if (board16_cpu_count >= 2) return 60 + 256 * static_cast<size_t>(board16_cpu_count) + 102400 + w + extras + 5;
    // The constant 139,404 is the 60-byte description, 64 bytes of registers, 16 bytes of further
    // CPU words and 139,264 bytes of banks. After the extras come the format word, the music byte
    // and the inactive stack pointer. The multi-CPU size ends in 5 because it has only the first
    // two of these.
    return 139404 + w + extras + 4 + 1 + 4 + board_parts_size();
}

int32_t state_check_board_blocks(const uint8_t* file, size_t size) {
    if (board16_pre16_kind) return size >= 512 && validate_pre16_block(file + size - 512) ? 1 : 0;
    if (!board16_fixed_banks) return 1;
    if (board16_16c && size <= 401596) return 0;
    // Ensures that the backward steps below stay inside the file.
    if (size < board_parts_size()) return 0;
    const uint8_t* b = file + size - 40;
    if (b[0] != 250 || b[1] != mapper_variant_code()) return 0;
    // When the mapper code is 4 the two board-type bytes are not compared. For every other code
    // both must match the running board.
    if (b[1] != 4 && (b[38] != static_cast<uint8_t>(board16_5797) || b[39] != static_cast<uint8_t>(board16_variant)))
        return 0;
    if (b[37] != static_cast<uint8_t>(board16_wb3mcu_enabled)) return 0;
    // With all three optional parts present, M51S starts 376 bytes before the end of the file,
    // B16S 504 before and B12S 568 before. An absent part takes no space and moves the earlier
    // ones towards the end.
    size_t end = size - 40;  // parts are read backwards from the board block
    if (i8751_present) {
        if (!validate_m51s(file + end - 336)) return 0;
        end -= 336;
    }
    if (b16s_applies()) {
        if (!validate_b16s(file + end - 128)) return 0;
        end -= 128;
    }
    if (board16_b12_profile && !validate_b12s(file + end - 64)) return 0;
    return 1;
}

// Returns -1 when the board has no save states, otherwise the result of file_replace.
int32_t state_save(const char* name, const char* description) {
    if (const char* refusal = state_refusal_text()) {
        ui_message_show(0, 2, refusal);
        return -1;
    }
    std::string path = std::string(PathSettings.save_folder) + name;
    std::vector<uint8_t> out;
    out.reserve(state_expected_size());
    append_description(out, description);
    uint8_t record[STATE_CPU_RECORD_SIZE];
    if (board16_cpu_count < 2) {
        // From here on state_load reads by fixed offset: registers at 60, program counter at 124,
        // status at 128, interrupt mask at 132, instruction total at 136 and banks at 140.
        for (int i = 0; i < 16; i++) append32(out, m68k_ctx.r[i]);
        append32(out, m68k_ctx.pc);
        append32(out, m68k_ctx.status_cell);
        append32(out, m68k_ctx.int_mask);
        append32(out, m68k_ctx.instr_total);
        append_banks(out, false);
        append_extras(out);
        append32(out, STATE_FORMAT_WORD);
        out.push_back(snd_current_bgm);
        append32(out, m68k_ctx.inactive_sp);
        size_t at = out.size();
        out.resize(at + board_parts_size());
        uint8_t* p = out.data() + at;
        if (board16_pre16_kind) {
            make_pre16(p);
        } else if (board16_fixed_banks) {
            // The parts are written in the order B12S, B16S, M51S, board block. The loader walks
            // them forwards and the check walks them backwards, so neither would find them in
            // another order.
            if (board16_b12_profile) make_b12s(p), p += 64;
            if (b16s_applies()) make_b16s(p), p += 128;
            if (i8751_present) make_m51s(p), p += 336;
            state_make_board_block(p);
        }
    } else {
        int32_t previous = board16_current_cpu;
        for (int32_t i = 0; i < board16_cpu_count; i++) {
            // The context functions work on the live CPU, so each CPU has to be selected before
            // its record is taken. The selection found on entry is put back at the end.
            board16_select_cpu(i);
            state_save_cpu_context(record);
            append(out, record, sizeof record);
        }
        append_banks(out, true);
        // The extra ranges are read through the live bank table, so CPU 0 is selected here and
        // again in state_load. Both directions then use the same CPU's view of memory.
        board16_select_cpu(0);
        append_extras(out);
        append32(out, STATE_FORMAT_WORD);
        out.push_back(snd_current_bgm);
        board16_select_cpu(previous);
    }
    file_make_folder(PathSettings.save_folder);
    return file_replace(path.c_str(), out.data(), out.size());
}

int32_t state_load(const char* name) {
    if (state_refusal_text()) return -1;
    std::string path = std::string(PathSettings.save_folder) + name;
    std::vector<uint8_t> file;
    if (file_read_regular(path.c_str(), 64u << 20, file) != 0) return -1;  // no state is this large
    // Nothing is applied unless the file is exactly what this board writes.
    if (file.size() != state_expected_size()) return -1;
    const bool multi = board16_cpu_count >= 2;
    size_t w = board16_work_ram_size();
    // The format word follows the banks, work RAM and extras. Its offset is inside the file
    // because the total size has already been compared.
    size_t marker_at = (multi ? 60 + 256 * static_cast<size_t>(board16_cpu_count) + 102400 : 139404) + w +
                       static_cast<size_t>(extra_total());
    if (get32(file.data() + marker_at) != STATE_FORMAT_WORD) return -1;
    const uint8_t* p = file.data();
    if (!multi) {
        // This has to stay ahead of the register writes below, because the apply steps make no
        // checks and nothing is rolled back.
        if (!state_check_board_blocks(p, file.size())) return -1;
        for (int i = 0; i < 16; i++) m68k_ctx.r[i] = get32(p + 60 + 4 * i);
        m68k_ctx.pc = get32(p + 124) & 0xFFFFFF;
        m68k_ctx.status_cell = get32(p + 128);
        m68k_ctx.int_mask = get32(p + 132) & 7;
        m68k_ctx.instr_total = get32(p + 136);
        size_t at = 140;
        at += read_banks(p + at, false);
        at += read_extras(p + at);
        at += 4;
        restore_music(p[at++], true);
        m68k_ctx.inactive_sp = get32(p + at);
        at += 4;
        if (board16_pre16_kind) {
            apply_pre16(p + at);
        } else if (board16_fixed_banks) {
            if (board16_b12_profile) {
                // Only the 32 live bytes after the 8-byte header are copied; the tag and hashes
                // have served their purpose in the check.
                std::memcpy(board16_b12_block, p + at + 8, 32);
                at += 64;
            }
            if (b16s_applies()) {
                std::memcpy(board16_b16_block, p + at + 8, 80);
                std::memcpy(board16_b16_tail, p + at + 88, 8);
                if (board16_rte_ack) m68k_set_status(p[at + 119]);
                at += 128;
            }
            if (i8751_present) {
                apply_m51s(p + at);
                at += 336;
            }
            state_apply_board_block(p + at);
        }
        return 0;
    }
    int32_t previous = board16_current_cpu;
    size_t at = 60;
    for (int32_t i = 0; i < board16_cpu_count; i++) {
        board16_select_cpu(i);
        state_load_cpu_context(p + at);
        at += STATE_CPU_RECORD_SIZE;
    }
    at += read_banks(p + at, true);
    board16_select_cpu(0);
    at += read_extras(p + at);
    at += 4;
    uint8_t music = p[at];
    // The earlier CPU is selected again only after the extras have been written through CPU 0, and
    // the music byte is sent last.
    board16_select_cpu(previous);
    restore_music(music, false);
    return 0;
}
