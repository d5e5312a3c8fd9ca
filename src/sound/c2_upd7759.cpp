// System C2 uPD7759 command interpreter.
#include "sound/c2_upd7759.h"

#include "boards68k/board16.h"

// The sample ROM loaded by the `c2samples` directive (the script loader owns it).
extern uint8_t* c2_sample_rom;
extern uint32_t c2_sample_rom_size;
#pragma weak c2_sample_rom
#pragma weak c2_sample_rom_size

Upd7759C2 upd7759_c2;

const uint8_t upd7759_step_table[16][8] = {
    {0, 0, 1, 2, 3, 5, 7, 10},       {0, 1, 2, 3, 4, 6, 8, 13},      {0, 1, 2, 4, 5, 7, 10, 15},
    {0, 1, 3, 4, 6, 9, 13, 19},      {0, 2, 3, 5, 8, 11, 15, 23},    {0, 2, 4, 7, 10, 14, 19, 29},
    {0, 3, 5, 8, 12, 16, 22, 33},    {1, 4, 7, 10, 15, 20, 29, 43},  {1, 4, 8, 13, 18, 25, 35, 53},
    {1, 6, 10, 16, 22, 31, 43, 64},  {2, 7, 12, 19, 27, 37, 51, 76}, {2, 9, 16, 24, 34, 46, 64, 96},
    {3, 11, 19, 29, 41, 57, 79, 117}, {4, 13, 24, 36, 50, 69, 96, 143},
    {4, 16, 29, 44, 62, 85, 118, 175}, {6, 20, 36, 54, 76, 104, 144, 214}};
const int8_t upd7759_index_adjust[8] = {-1, -1, 0, 0, 1, 2, 2, 3};

static const uint8_t* upd_rom_override = nullptr;
static uint32_t upd_rom_override_size = 0;
// The flag is kept apart from the pointer so that attaching a null ROM means no ROM at all, not a
// fall back to the script's one.
static bool upd_rom_overridden = false;

static const uint8_t* upd_rom(uint32_t* size) {
    if (upd_rom_overridden) {
        *size = upd_rom_override_size;
        return upd_rom_override;
    }
    // Both symbols are weak, so a program linked without the loader gives them null addresses;
    // these must be tested before the pointer itself is read.
    if (&c2_sample_rom && &c2_sample_rom_size && c2_sample_rom) {
        *size = c2_sample_rom_size;
        return c2_sample_rom;
    }
    *size = 0;
    return nullptr;
}

// Signed step of a code: codes 8-15 negate codes 0-7.
static int32_t upd_step(int32_t index, int32_t code) {
    int32_t v = upd7759_step_table[index][code & 7];
    return (code & 8) ? -v : v;
}

void upd7759_init() {
    upd7759_c2 = Upd7759C2{};
    upd7759_c2.ticks_left = 4;
}

void upd7759_attach_rom(const uint8_t* data, uint32_t size) {
    upd_rom_override = data;
    upd_rom_override_size = data ? size : 0;
    upd_rom_overridden = true;
}

void upd7759_set_enable(int32_t value) {
    upd7759_c2.enabled = value != 0;
    // Disabling cuts a playing sample off at once; enabling starts nothing by itself, that takes
    // upd7759_start.
    if (!value) {
        upd7759_c2.state = 0;
        upd7759_c2.sample = 0;
    }
}

int32_t upd7759_busy() { return upd7759_c2.state != 0 ? 1 : 0; }

void upd7759_set_bank(int32_t value) {
    uint32_t size;
    upd_rom(&size);
    // Counts whole 128 KB banks and wraps the value on them: with 512 KB, value 5 selects bank 1.
    // A ROM smaller than one bank gives bank 0, which avoids a division by zero.
    int32_t banks = (int32_t)(size / 131072);
    upd7759_c2.bank = banks > 0 ? (int32_t)((uint32_t)value % (uint32_t)banks) : 0;
}

// A byte of the ROM at an absolute offset; 0 outside it or without a ROM.
static bool upd_read_abs(uint64_t pos, uint8_t* out) {
    uint32_t size;
    const uint8_t* rom = upd_rom(&size);
    if (!rom || pos >= size) {
        *out = 0;
        return false;
    }
    *out = rom[pos];
    return true;
}

static bool upd_read(uint8_t* out) {
    // Only the low 17 bits of the address count, so a sample that runs past the end of its bank
    // goes on at the bank's start.
    uint64_t pos = (uint64_t)upd7759_c2.bank * 131072 + ((uint32_t)upd7759_c2.address & 0x1FFFF);
    return upd_read_abs(pos, out);
}

void upd7759_start(int32_t n) {
    Upd7759C2& u = upd7759_c2;
    uint32_t size;
    if (!u.enabled || !upd_rom(&size) || u.state != 0) return;
    uint64_t base = (uint64_t)u.bank * 131072;
    uint8_t count, hi, lo;
    upd_read_abs(base, &count);
    // The bank's first byte is the highest sample number, so n equal to it is still accepted.
    if (n < 0 || n > count) return;
    upd_read_abs(base + 5 + 2 * (uint64_t)n, &hi);
    upd_read_abs(base + 6 + 2 * (uint64_t)n, &lo);
    // The table entry is a big-endian count of 16-bit words: bytes 0x01, 0x80 give 2 x 0x180 + 1 =
    // 0x301.
    u.address = 2 * (hi << 8 | lo) + 1;
    u.state = 1;
    u.ticks_left = c2_board_kind == 5 ? 540 : 290;
    u.repeat_count = 0;
    u.armed = 0;
    u.step_index = 0;
    u.sample = 0;
    u.sample_starts++;
}

static void upd_process() {
    Upd7759C2& u = upd7759_c2;
    int32_t code;
    int32_t next;
    switch (u.state) {
    case 0:
        return;
    case 1: {
        // While repeats are owed the fetch goes back to the stored address. The count includes the
        // first run: command 0xC2 stores 3, so the command after it runs three times in all.
        if (u.repeat_count > 0) {
            u.repeat_count--;
            u.address = u.repeat_address;
        }
        uint8_t b;
        upd_read(&b);
        u.address++;
        switch (b >> 6) {
        case 0:
            u.ticks_left = (b & 0x3F) * 1024 + 1024;
            u.step_index = 0;
            u.sample = 0;
            // A zero byte before the first nonzero command is only a pause of 1024 ticks; after
            // one it ends the sample.
            if (b == 0 && u.armed) u.state = 0;
            else if (b) u.armed = 1;
            break;
        case 1:
            u.rate_factor = (b & 0x3F) + 1;
            u.nibbles_left = 256;
            u.state = 3;
            u.ticks_left = 36;
            u.armed = 1;
            break;
        case 2:
            u.rate_factor = (b & 0x3F) + 1;
            u.state = 2;
            u.ticks_left = 36;
            u.armed = 1;
            break;
        default:
            u.repeat_count = (b & 7) + 1;
            u.repeat_address = u.address;
            u.ticks_left = 36;
            u.armed = 1;
            break;
        }
        return;
    }
    case 2: {
        uint8_t c;
        bool ok = upd_read(&c);
        u.address++;
        u.nibbles_left = ok ? c + 1 : 1;
        u.state = 3;
        u.ticks_left = 36;
        return;
    }
    case 3: {
        uint8_t d;
        upd_read(&d);
        u.address++;
        u.data_byte = d;
        code = d >> 4;
        next = 4;
        break;
    }
    default:
        code = u.data_byte & 0x0F;
        next = 3;
        break;
    }
    // The step is taken with the old index, then the index moves: from index 0, code 7 adds 10 and
    // raises the index to 3, so a second code 7 adds 19.
    u.sample += upd_step(u.step_index, code);
    u.step_index += upd7759_index_adjust[code & 7];
    if (u.step_index < 0) u.step_index = 0;
    if (u.step_index > 15) u.step_index = 15;
    u.codes_decoded++;
    u.nibbles_left--;
    // With an odd count the run ends on a high nibble and the low nibble of that byte is dropped.
    u.state = u.nibbles_left == 0 ? 1 : next;
    u.ticks_left = 4 * u.rate_factor;
}

void upd7759_run(int32_t ticks) {
    Upd7759C2& u = upd7759_c2;
    for (int32_t t = 0; t < ticks; t++) {
        if (--u.ticks_left > 0) continue;
        // Set before the call, because the state being processed may replace it with its own
        // duration.
        u.ticks_left = 4;  // an idle chip is looked at again every 4 ticks
        upd_process();
    }
}

int32_t upd7759_current_sample() { return upd7759_c2.sample; }

void upd7759_reset_playback() {
    upd7759_c2.state = 0;
    upd7759_c2.ticks_left = 4;
    upd7759_c2.step_index = 0;
    upd7759_c2.sample = 0;
}
