// m68k_disasm FILE [BASE]
//
// Lists a flat 68000 binary with the debug monitor's disassembler, in the monitor's
// line layout: the file is loaded at BASE (hexadecimal, default 0) and every
// instruction from BASE to the end of the file gets one line. Memory outside the file
// reads 0xFF (an instruction at the very end may read past it). Exits 1 when the file
// cannot be read or does not fit the 16 MB address space.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cpu68k/m68k.h"
#include "frontend/disasm68k.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "Usage: m68k_disasm FILE [BASE]\n");
    return 1;
  }
  FILE* f = fopen(argv[1], "rb");
  if (!f) {
    perror(argv[1]);
    return 1;
  }
  std::vector<uint8_t> data;
  for (int c; (c = fgetc(f)) != EOF;) data.push_back(uint8_t(c));
  fclose(f);
  uint32_t base = argc > 2 ? uint32_t(strtoul(argv[2], nullptr, 16)) : 0;
  if (base > 0xFFFFFF || data.size() > 0x1000000 - base) {
    fprintf(stderr, "%s does not fit the address space at %X\n", argv[1], base);
    return 1;
  }
  // The banks the file covers, 68000 byte order, padded and filled with 0xFF.
  uint32_t first = base >> 16, last = uint32_t((base + data.size() + 0xFFFF) >> 16);
  std::vector<uint8_t> memory(size_t(last - first) * M68K_BANK_SIZE + M68K_BANK_PADDING, 0xFF);
  std::copy(data.begin(), data.end(), memory.begin() + (base & 0xFFFF));
  m68k_memory_init();
  for (uint32_t b = first; b < last; ++b) {
    m68k_bank_ptr[b] = memory.data() + size_t(b - first) * M68K_BANK_SIZE;
    m68k_read_byte_table[b] = m68k_bank_read_byte;
    m68k_read_word_table[b] = m68k_bank_read_word;
    m68k_read_long_table[b] = m68k_bank_read_long;
  }
  mon_disasm_address = base;
  while (mon_disasm_address < base + data.size()) mon_disassemble_one(stdout);
  return 0;
}
