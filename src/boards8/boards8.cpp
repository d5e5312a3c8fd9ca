/*
 * Keeps the 8-bit boards' shared state and serves their drivers in two ways. Input bytes are read
 * from a 68000-side bank and can have bits cleared in place before a later read; state dumps are
 * opened, filled with pens and closed through one stream.
 */
#include "boards8/boards8.h"

#include <cstdlib>
#include <cstring>

#include "boards68k/board16.h"
#include "platform/files.h"

int32_t boardd_board_type = 0;
uint8_t* boardd_packet = nullptr;
uint32_t boardd_packet_size = 0;
int32_t g80_board_kind = 0;
uint8_t* g80_packet = nullptr;
int32_t zaxxon_board_kind = 0;
uint8_t* zaxxon_packet = nullptr;
int32_t syse_board_kind = 0;
uint8_t* syse_packet = nullptr;
int32_t sys1_board_kind = 0;
uint8_t* sys1_packet = nullptr;

// Packet pointers are dropped, not freed.
void boards8_seam_init() {
    boardd_board_type = 0;
    boardd_packet = nullptr;
    boardd_packet_size = 0;
    g80_board_kind = zaxxon_board_kind = syse_board_kind = sys1_board_kind = 0;
    g80_packet = zaxxon_packet = syse_packet = sys1_packet = nullptr;
}

// The input poll writes the input bytes into bank 0xC4.
uint8_t boards8_input_byte(uint32_t offset) {
    const uint8_t* bank = board16_bank_pointer(0xC4);
    return bank ? bank[offset & 0xFFFF] : 0xFF;
}

void boards8_input_clear_bits(uint32_t offset, uint8_t bits) {
    // Inputs are active low, so clearing marks a press: 0xFF with bits 0x10 becomes 0xEF.
    if (uint8_t* bank = board16_bank_pointer(0xC4)) bank[offset & 0xFFFF] &= static_cast<uint8_t>(~bits);
}

void boards8_write_pens(std::FILE* f, const uint16_t* pens, uint32_t count) {
    uint8_t bytes[512];
    for (uint32_t done = 0; done < count;) {
        // 256 pens fill the 512-byte buffer; 600 pens go out as 256, 256 and 88.
        const uint32_t n = count - done < 256 ? count - done : 256;
        for (uint32_t i = 0; i < n; i++) {
            bytes[2 * i] = static_cast<uint8_t>(pens[done + i]);
            bytes[2 * i + 1] = static_cast<uint8_t>(pens[done + i] >> 8);
        }
        file_write(bytes, 2 * n, f);
        done += n;
    }
}

std::FILE* boards8_open_dump(const char* name) {
    if (!std::getenv("VLD_UI_EVENTS")) return nullptr;
    std::FILE* f = file_open(name, "wb");
    if (!f) std::fprintf(stderr, "cannot write %s\n", name);
    return f;
}

void boards8_close_dump(std::FILE* f, const char* name) {
    // The error flag must be read before the close ends the stream's life; f must not be null.
    const bool failed = std::ferror(f) != 0;
    if (file_close(f) != 0 || failed) std::fprintf(stderr, "cannot write %s\n", name);
}
