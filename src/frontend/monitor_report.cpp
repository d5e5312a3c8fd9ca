// The unknown-opcode report, the access-trace lines of the 68000 memory handlers and
// the board-state dumps of the System 16B-type boards.
//
// Dump files hold their fixed layouts whatever the board has: a bank with no memory
// behind its snapshot pointer, or less memory than the layout asks, is written as
// zeros past what is there. BAD_OP.BIN holds the FD1094's decrypted program when one
// exists and the plain code image otherwise, both as they are held (16-bit words in
// host order); values that are not bank memory are written little-endian.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boards68k/board16.h"
#include "boards68k/board_state.h"
#include "boards68k/fd1094.h"
#include "core/exit.h"
#include "core/rom/rom_memory.h"
#include "cpu68k/m68k.h"
#include "frontend/frontend.h"
#include "frontend/monitor.h"
#include "platform/files.h"

uint8_t emu_log_enabled;
FILE* emu_log_file;

namespace {

// Writes n bytes of p, zeros past the memory block p lies in (or all zeros for null).
void put_memory(FILE* f, const uint8_t* p, size_t n) {
  size_t have = 0;
  if (p) {
    have = p == m68k_unmapped_block ? M68K_BANK_SIZE : emu_memory_span(p);
    if (!have) have = M68K_BANK_SIZE;
  }
  if (have > n) have = n;
  if (have) fwrite(p, 1, have, f);
  static const uint8_t zeros[4096] = {};
  for (size_t left = n - have; left;) {
    size_t k = left < sizeof zeros ? left : sizeof zeros;
    fwrite(zeros, 1, k, f);
    left -= k;
  }
}

void put_le(FILE* f, uint32_t v, int32_t bytes) {
  for (int32_t i = 0; i < bytes; ++i) fputc(int(v >> (8 * i)) & 0xFF, f);
}

void put_le_array(FILE* f, const void* values, int32_t count, int32_t bytes) {
  for (int32_t i = 0; i < count; ++i) {
    uint32_t v = 0;
    memcpy(&v, static_cast<const uint8_t*>(values) + i * bytes, size_t(bytes));
    put_le(f, v, bytes);
  }
}

FILE* create(const char* format, uint32_t n) {
  char name[32];
  snprintf(name, sizeof name, format, n);
  return file_open(name, "wb");
}

// The 68000 word at address a from the fetch image (host-order words), not through
// the bus handlers.
uint32_t fetch_word(uint32_t a) {
  const uint8_t* base = m68k_fetch_base[(a >> 16) & 0xFF];
  if (!base) return 0xFFFF;
  uint16_t w;
  memcpy(&w, base + (a & 0xFFFF), 2);
  return w;
}

uint32_t code_bytes() {
  if (board16_cpu_count <= 0) return 0;
  return uint32_t(board16_cpu_slots[board16_current_cpu].code_banks) * M68K_BANK_SIZE;
}

unsigned long trace_pc() {
  return (unsigned long)(uintptr_t(m68k_access_log.fetch) - uintptr_t(m68k_code_base));
}

}  // namespace

void mon_dump_board_state(uint32_t n) {
  if (!board16_fixed_banks) return;
  if (FILE* f = create("BRD%05u.BIN", n)) {
    fwrite(board16_mapper_regs, 1, 32, f);
    fputc(board16_tile_bank, f);
    put_le(f, m68k_pc, 4);
    put_memory(f, BankSnapshot.bank_10, 65536);
    put_memory(f, BankSnapshot.bank_11, 4096);
    put_memory(f, BankSnapshot.bank_ff, board16_16c ? 262144 : 16384);
    fclose(f);
  }
  if (s18_board_kind) {
    const S18IoState& io = s18_io_state;
    if (FILE* f = create("IO18%05u.BIN", n)) {
      fwrite(io.port_latch, 1, 8, f);
      fwrite(io.sprite_bank, 1, 16, f);
      put_le_array(f, io.gun[0], 6, 4);
      put_le_array(f, io.gun[1], 6, 4);
      put_memory(f, BankSnapshot.bank_c4, 16384);
      fclose(f);
    }
    if (FILE* f = create("VDP%05u.BIN", n)) {
      fwrite(vdp_state.regs, 1, 32, f);
      fwrite(vdp_state.vram, 1, sizeof vdp_state.vram, f);
      put_le_array(f, vdp_state.cram, 64, 2);
      put_le_array(f, vdp_state.vsram, 64, 2);
      fputc(io.cnt, f);
      fputc(io.mix, f);
      put_memory(f, BankSnapshot.bank_14, 4096);
      put_memory(f, BankSnapshot.bank_20, 2048);
      fclose(f);
    }
  }
  if (n == 120 && fd1089_enabled) {
    const struct {
      const char* name;
      const uint8_t* image;
    } images[2] = {{"FD_DATA.BIN", fd1089_decrypted_data}, {"FD_OP.BIN", fd1089_decrypted_ops}};
    for (const auto& im : images) {
      if (!im.image) continue;  // not decrypted: nothing to write
      if (FILE* f = file_open(im.name, "wb")) {
        fwrite(im.image, 1, FD1089_IMAGE_SIZE, f);
        fclose(f);
      }
    }
  }
}

void mon_unknown_opcode() {
  uint32_t pc = m68k_pc;
  if (std::getenv("VLD_UI_EVENTS")) {
    fprintf(stderr, "Unknown 68000 opcode PC=%08lx words:", (unsigned long)pc);
    for (uint32_t i = 0; i < 12; ++i) fprintf(stderr, " %04x", fetch_word(pc + 2 * i));
    fputc('\n', stderr);
    mon_dump_board_state(99999);
    const uint8_t* program = fd1094_decrypted_program ? fd1094_decrypted_program : m68k_code_base;
    if (FILE* f = file_open("BAD_OP.BIN", "wb")) {
      if (program) fwrite(program, 1, code_bytes(), f);
      fclose(f);
    }
    if (FILE* f = file_open("BAD_CPU.BIN", "wb")) {
      put_le_array(f, m68k_ctx.r, 16, 4);
      fclose(f);
    }
    fflush(stderr);
    emu_exit(3);
  }
  if (emu_log_enabled && emu_log_file) fprintf(emu_log_file, "UNKNOW OPCODE AT PC:%08x\n", pc);
  if (emu_log_enabled && emu_log_file) fprintf(emu_log_file, "EXIT\n");
  mon_enter();
  if (emu_log_enabled && emu_log_file) {
    fclose(emu_log_file);
    emu_log_file = nullptr;
  }
  emu_exit(-1);
}

void mon_trace_pc_address() {
  if (!emu_log_enabled || !emu_log_file) return;
  fprintf(emu_log_file, "%s (PC:%lx,A:%08x)\n", m68k_access_log.message, trace_pc(), m68k_access_log.address);
}

void mon_trace_pc_address_value() {
  if (!emu_log_enabled || !emu_log_file) return;
  fprintf(emu_log_file, "%s (PC:%lx,A:%08x,V:%x)\n", m68k_access_log.message, trace_pc(), m68k_access_log.address,
          m68k_access_log.value);
}
