// What the CP/M runners (z80_cpm, i8080_cpm) share: loading a .COM program into a flat
// 64 KB memory and the two console calls of the BDOS shim.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

// Loads the file at 0x0100 (the program area runs up to the top of memory at 0xF000)
// and stores the top of memory, 0xF000, at 6-7. On failure prints "<tool>: ..." on the
// error output and returns false.
inline bool cpm_load_com(const char* tool, const char* path, uint8_t* mem) {
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    std::fprintf(stderr, "%s: cannot open %s\n", tool, path);
    return false;
  }
  static uint8_t file_buf[0xEF00 + 1];
  size_t n = std::fread(file_buf, 1, sizeof file_buf, f);
  std::fclose(f);
  if (n == 0 || n > 0xEF00) {
    std::fprintf(stderr, "%s: %s is %s\n", tool, path, n == 0 ? "empty" : "larger than the program area");
    return false;
  }
  std::memcpy(mem + 0x100, file_buf, n);
  mem[0x0006] = 0x00;
  mem[0x0007] = 0xF0;
  return true;
}

// BDOS console output: C = 2 prints the character in E, C = 9 the string at DE up to
// '$'. Any other function is reported as "<tool>: unsupported BDOS function N" and
// answers false.
inline bool cpm_bdos_console(const char* tool, uint8_t fn, uint16_t de, const uint8_t* mem) {
  if (fn == 2) {
    std::putchar(uint8_t(de));
  } else if (fn == 9) {
    for (uint16_t a = de; mem[a] != '$'; a = uint16_t(a + 1)) std::putchar(mem[a]);
  } else {
    std::fprintf(stderr, "%s: unsupported BDOS function %u\n", tool, fn);
    return false;
  }
  std::fflush(stdout);
  return true;
}
