// The 68000 disassembler: the four tables and their handlers.
#include "frontend/disasm68k.h"

#include <cstdarg>
#include <cstring>

#include "cpu68k/m68k.h"

// Turns the 68000 instruction at mon_disasm_address into one line of text: address, raw words,
// mnemonic and operands. The top ten opcode bits select a handler from a 1024-entry table; the
// handler decodes the rest and formats operands through a 64-entry table indexed by mode and
// register. Handlers take no arguments: opcode, read cursor, length and both text buffers are
// shared, so the opcode must be set before dispatch and extension words must be read in memory
// order. The tables are filled on first use.
uint16_t dis68k_opcode;
int32_t dis68k_length;
char dis68k_text[80];
// Kept apart from dis68k_text because handlers pass it as an argument while that buffer is being
// written; with one buffer vsnprintf would read what it overwrites.
char dis68k_ea_text[80];
Dis68kHandler dis68k_opcode_table[1024];
Dis68kHandler dis68k_ea_table[64];
Dis68kHandler dis68k_line4e_table[64];
uint8_t dis68k_size_table[1024];

namespace {

bool tables_built;

// ---- Reading and writing ------------------------------------------------------------

uint32_t next_word() {
  uint32_t w = m68k_read_word(mon_disasm_address) & 0xFFFF;
  mon_disasm_address += 2;
  dis68k_length += 2;
  return w;
}

uint32_t next_long() {
  uint32_t l = m68k_read_long(mon_disasm_address);
  mon_disasm_address += 4;
  dis68k_length += 4;
  return l;
}

__attribute__((format(printf, 1, 2))) void text(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vsnprintf(dis68k_text, sizeof dis68k_text, format, ap);
  va_end(ap);
}

__attribute__((format(printf, 1, 2))) void ea_text(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vsnprintf(dis68k_ea_text, sizeof dis68k_ea_text, format, ap);
  va_end(ap);
}

uint32_t op() { return dis68k_opcode; }
uint32_t bits(int32_t from, int32_t count) { return (dis68k_opcode >> from) & ((1u << count) - 1); }
uint32_t reg9() { return bits(9, 3); }
uint32_t reg0() { return bits(0, 3); }
uint32_t mode() { return bits(3, 3); }

// The operand of mode m, register r (formatted into dis68k_ea_text).
uint32_t ea_reg;  // register field of the operand being formatted

// Runs the operand handler at mode * 8 + register, which also consumes the operand's extension
// words. The result is the shared buffer, so a second call overwrites the first.
const char* ea(uint32_t m, uint32_t r) {
  ea_reg = r & 7;
  dis68k_ea_table[(m & 7) * 8 + ea_reg]();
  return dis68k_ea_text;
}
// The usual operand field, bits 0-5.
const char* ea() { return ea(mode(), reg0()); }

char sign(uint32_t v, uint32_t top) { return v & top ? '-' : '+'; }
// Used with sign to print a two's complement field: 0xFFFE with top 0x8000 gives '-' and 0x10000 -
// 0xFFFE = 2. v must already be cut to the field's width.
uint32_t magnitude(uint32_t v, uint32_t top) { return v & top ? (top << 1) - v : v; }

// ---- Operand formatters -------------------------------------------------------------

void ea_dn() { ea_text("d%u", ea_reg); }
void ea_an() { ea_text("a%u", ea_reg); }
void ea_ind() { ea_text("(a%u)", ea_reg); }
void ea_postinc() { ea_text("(a%u)+", ea_reg); }
void ea_predec() { ea_text("-(a%u)", ea_reg); }
void ea_disp() {
  uint32_t d = next_word();
  ea_text("%c$%04X(a%u)", sign(d, 0x8000), magnitude(d, 0x8000), ea_reg);
}
// The index register of an extension word: 'a' or 'd'.
char index_kind(uint32_t e) { return e & 0x8000 ? 'a' : 'd'; }
// Extension word 0x98FE reads as a1 (bit 15 set, bits 12-14 = 1), long (bit 11 set) and
// displacement 0xFE = -2, giving -$02(aN,a1.l).
void ea_index() {
  uint32_t e = next_word();
  uint32_t d = e & 0xFF;
  ea_text("%c$%02X(a%u,%c%u.%c)", sign(d, 0x80), magnitude(d, 0x80), ea_reg, index_kind(e), (e >> 12) & 7,
          e & 0x800 ? 'l' : 'w');
}
void ea_abs_word() { ea_text("($%04X)", next_word()); }
void ea_abs_long() {
  // Read in its own statement because the high word comes first in memory; two next_word calls
  // inside one expression would have no fixed order.
  uint32_t hi = next_word();
  ea_text("($%06X)", hi << 16 | next_word());
}
void ea_pc_disp() {
  uint32_t d = next_word();
  ea_text("%c$%04X(pc)", sign(d, 0x8000), magnitude(d, 0x8000));
}
void ea_pc_index() {
  uint32_t e = next_word();
  uint32_t d = e & 0xFF;
  ea_text("%c$%02X(pc,%c%u)", sign(d, 0x80), magnitude(d, 0x80), index_kind(e), (e >> 12) & 7);
}
void ea_immediate() {
  switch (dis68k_size_table[op() >> 6]) {
    case 1: ea_text("#$%02X", next_word() & 0xFF); break;
    case 2: ea_text("#$%04X", next_word()); break;
    default: ea_text("#$%08X", next_long()); break;
  }
}
void ea_unknown() { ea_text("*** UNKNOWN EA MODE ***"); }

void build_ea_table() {
  static const Dis68kHandler BY_MODE[7] = {ea_dn, ea_an, ea_ind, ea_postinc, ea_predec, ea_disp, ea_index};
  static const Dis68kHandler MODE7[8] = {ea_abs_word, ea_abs_long, ea_pc_disp, ea_pc_index,
                                         ea_immediate, ea_unknown, ea_unknown, ea_unknown};
  // Modes 0-6 fill eight slots each and take the register from ea_reg at run time; in mode 7 the
  // register field picks the form, so slots 56-63 are set one by one.
  for (uint32_t i = 0; i < 64; ++i) dis68k_ea_table[i] = i < 56 ? BY_MODE[i / 8] : MODE7[i - 56];
}

// ---- Mnemonic tables ----------------------------------------------------------------

const char* const BRANCH[16] = {"bra", "bsr", "bhi", "bls", "bcc", "bcs", "bne", "beq",
                                "bvc", "bvs", "bpl", "bmi", "bge", "blt", "bgt", "ble"};
const char* const SET[16] = {"st ", "sf ", "shi", "sls", "scc", "scs", "sne", "seq",
                             "svc", "svs", "spl", "smi", "sge", "slt", "sgt", "sle"};
const char* const LOOP[16] = {"dbt ", "dbra", "dbhi", "dbls", "dbcc", "dbcs", "dbne", "dbeq",
                              "dbvc", "dbvs", "dbpl", "dbmi", "dbge", "dblt", "dbgt", "dble"};

// A family of three sizes: byte, word, long (each padded as the formats expect).
struct Sized {
  const char* s[3];
};
const Sized OR5 = {{"or.b ", "or   ", "or.l "}};
const Sized AND5 = {{"and.b", "and  ", "and.l"}};
const Sized SUB5 = {{"sub.b", "sub  ", "sub.l"}};
const Sized ADD5 = {{"add.b", "add  ", "add.l"}};
const Sized EOR5 = {{"eor.b", "eor  ", "eor.l"}};
const Sized CMP5 = {{"cmp.b", "cmp  ", "cmp.l"}};
const Sized SUBX = {{"subx.b", "subx  ", "subx.l"}};
const Sized ADDX = {{"addx.b", "addx  ", "addx.l"}};

// ---- Instruction handlers -----------------------------------------------------------

void h_unrecognized() { text("unrecognized"); }
void h_not_recognized() { text("*** NOT RECOGNIZED ***"); }

// ORI, ANDI, SUBI, ADDI, EORI, CMPI (bits 9-11 pick the family); 0x3C destinations
// are ccr / sr / nothing for ORI, ANDI and EORI, nothing for the others.
void h_immediate() {
  // Slots 4 and 7 are null: line0 sends family 4 to h_bit_immediate and family 7, like size 3, to
  // h_unrecognized, so neither reaches the dereference below.
  static const Sized* const FAMILY[8] = {&OR5, &AND5, &SUB5, &ADD5, nullptr, &EOR5, &CMP5, nullptr};
  const Sized& f = *FAMILY[reg9()];
  uint32_t s = bits(6, 2);
  // The immediate sits before the destination's extension words, so it must be read before ea()
  // runs.
  uint32_t imm = s == 2 ? next_long() : next_word();
  const char* dest = "";
  // 0x3C is mode 7 register 4, the immediate operand form; skipping ea() keeps it from consuming
  // another word as a destination.
  if ((op() & 0x3F) == 0x3C) {
    bool status = reg9() == 0 || reg9() == 1 || reg9() == 5;
    dest = status ? (s == 0 ? "ccr" : s == 1 ? "sr" : "") : "";
  } else {
    dest = ea();
  }
  if (s == 0)
    text("%s   #$%02X,%s", f.s[0], imm & 0xFF, dest);
  else if (s == 1)
    text("%s   #$%04X,%s", f.s[1], imm, dest);
  else
    text("%s   #$%08X,%s", f.s[2], imm, dest);
}

const char* const BIT_OPS[4] = {"btst", "bchg", "bclr", "bset"};

void h_bit_immediate() {
  uint32_t n = next_word() & 0xFF;
  text("%s    #$%02X,%s", BIT_OPS[bits(6, 2)], n, ea());
}

void h_bit_dynamic_movep() {
  // A bit operation can't target an address register, so the mode 1 encodings are used for MOVEP.
  if (mode() != 1) {
    text("%s    d%u,%s", BIT_OPS[bits(6, 2)], reg9(), ea());
    return;
  }
  uint32_t d = next_word();
  char mem[32];
  snprintf(mem, sizeof mem, "%c$%04X(a%u)", sign(d, 0x8000), magnitude(d, 0x8000), reg0());
  const char* size = op() & 0x40 ? ".l" : "  ";
  if (op() & 0x80)
    text("movep%s d%u,%s", size, reg9(), mem);
  else
    text("movep%s %s,d%u", size, mem, reg9());
}

void h_move() {
  // Indexed by the top four opcode bits, where MOVE's size code differs from the usual one: 1
  // byte, 2 long, 3 word.
  static const char* const NAME[4] = {nullptr, "move.b", "move.l", "move  "};
  char source[80];
  // Copied out because formatting the destination reuses dis68k_ea_text; source first also matches
  // the order of the extension words.
  snprintf(source, sizeof source, "%s", ea());
  // The destination field is laid out the other way round from the source: register in bits 9-11,
  // mode in bits 6-8.
  text("%s  %s,%s", NAME[op() >> 12], source, ea(bits(6, 3), reg9()));
}

// "%s  %s" one-operand families of line 4 (negx, clr, neg, not, tst), by bits 9-11.
void h_line4_single() {
  static const Sized NEGX = {{"negx.b", "negx  ", "negx.l"}}, CLR = {{"clr.b ", "clr   ", "clr.l "}},
                     NEG = {{"neg.b ", "neg   ", "neg.l "}}, NOT = {{"not.b ", "not   ", "not.l "}},
                     TST = {{"tst.b ", "tst   ", "tst.l "}};
  // The null slots stay out of reach: line4 uses this handler only for families 0-3 and 5, with a
  // size below 3.
  static const Sized* const FAMILY[8] = {&NEGX, &CLR, &NEG, &NOT, nullptr, &TST, nullptr, nullptr};
  text("%s  %s", FAMILY[reg9()]->s[bits(6, 2)], ea());
}

// Line-4 forms with one operand and a fixed text around it.
template <int K> void h_line4_fixed() {
  static const char* const FORMAT[] = {"move    sr,%s", "move.b  ccr,%s", "move.b  %s,ccr", "move    %s,sr",
                                       "nbcd.b  %s",    "pea     %s",     "tas     %s",     "jsr     %s",
                                       "jmp     %s"};
  text(FORMAT[K], ea());
}
// These values index FORMAT in h_line4_fixed, so both lists must keep the same order.
enum { F_MOVE_FROM_SR, F_MOVE_FROM_CCR, F_MOVE_TO_CCR, F_MOVE_TO_SR, F_NBCD, F_PEA, F_TAS, F_JSR, F_JMP };

void h_chk() { text("chk     %s,d%u", ea(), reg9()); }
void h_lea() { text("lea     %s,a%u", ea(), reg9()); }

void h_swap_pea() {
  if ((op() & 0x30) == 0)
    text("swap    d%u", reg0());
  else
    h_line4_fixed<F_PEA>();
}

void h_tas() {
  // 0x4AFC is also mode 7 register 4, so it is caught before ea(), which would take the following
  // word as an immediate.
  if (op() == 0x4AFC)
    text("illegal");
  else
    h_line4_fixed<F_TAS>();
}

// EXT and MOVEM register-to-memory (bit 6: long).
void h_ext_movem_store() {
  bool l = op() & 0x40;
  if (mode() == 0) {
    text(l ? "ext.l   d%u" : "ext     d%u", reg0());
    return;
  }
  uint32_t mask = next_word();
  char list[64];
  // A predecrement mask runs backwards, with bit 0 meaning a7, hence the flag passed to
  // dis68k_reglist.
  if (mode() == 4) {
    text(l ? "movem.l %s,-(a%u)" : "movem   %s,-(a%u)", dis68k_reglist(mask, list, 1), reg0());
    return;
  }
  dis68k_reglist(mask, list, 0);
  text(l ? "movem.l %s,%s" : "movem   %s,%s", list, ea());
}

void h_movem_load() {
  // The mask comes first in memory though it is printed last; calling ea() earlier would take it
  // as part of the operand.
  uint32_t mask = next_word();
  char list[64];
  dis68k_reglist(mask, list, 0);
  text(op() & 0x40 ? "movem.l %s,%s" : "movem   %s,%s", ea(), list);
}

void h_line4e() { dis68k_line4e_table[op() & 0x3F](); }

void h_quick() {
  // The three-bit field can't hold 8, so 0 stands for it.
  uint32_t n = reg9() ? reg9() : 8;
  const Sized& f = op() & 0x100 ? SUB5 : ADD5;
  text("%s   #%u,%s", f.s[bits(6, 2)], n, ea());
}

uint32_t target(uint32_t base, uint32_t displacement) { return base + displacement; }

void h_scc_dbcc() {
  uint32_t c = bits(8, 4);
  if (mode() == 1) {
    // The displacement counts from the word after the opcode, so that address is saved before
    // next_word moves it: opcode at 0x1000, displacement 0xFFFC, target 0x1002 - 4 = 0x0FFE.
    uint32_t at = mon_disasm_address;
    uint32_t d = next_word();
    text("%s    d%u,($%06X)", LOOP[c], reg0(), target(at, uint32_t(int32_t(int16_t(d)))));
    return;
  }
  text("%s     %s", SET[c], ea());
}

void h_branch() {
  // Saved before the optional word is read, since byte and word displacements both count from the
  // opcode's address + 2: 0x60FE at 0x1000 gives 0x1002 - 2 = 0x1000, a branch to itself.
  uint32_t base = mon_disasm_address;
  int32_t d = int8_t(op() & 0xFF);
  // A zero byte means the displacement is in the next word.
  if (d == 0) d = int16_t(next_word());
  text("%s     ($%06X)", BRANCH[bits(8, 4)], target(base, uint32_t(d)));
}

void h_moveq() { text("moveq   #$%02X,d%u", op() & 0xFF, reg9()); }

// "%s   %s,d%d" and "%s   %s,a%d": an operand into a data or an address register.
void to_dreg(const char* name) { text("%s   %s,d%u", name, ea(), reg9()); }
void to_areg(const char* name) { text("%s   %s,a%u", name, ea(), reg9()); }
void from_dreg(const char* name) { text("%s   d%u,%s", name, reg9(), ea()); }

// SBCD / ABCD / SUBX / ADDX register and predecrement forms (source bits 0-2 first).
void bcd_form(const char* name) {
  if (mode() == 0)
    text("%s  d%u,d%u", name, reg0(), reg9());
  else
    text("%s    -(a%u),-(a%u)", name, reg0(), reg9());
}
void x_form(const char* name) {
  if (mode() == 0)
    text("%s  d%u,d%u", name, reg0(), reg9());
  else
    text("%s  -(a%u),-(a%u)", name, reg0(), reg9());
}

void h_line8() {
  uint32_t m = bits(6, 3);
  // OR into memory can't have a register as its destination, which leaves modes 0 and 1 of those
  // encodings free for SBCD.
  bool regs = mode() <= 1;
  switch (m) {
    case 0: case 1: case 2: to_dreg(OR5.s[m]); break;
    case 3: text("divu    %s,d%u", ea(), reg9()); break;
    case 4: regs ? bcd_form("sbcd") : from_dreg(OR5.s[0]); break;
    case 5: case 6: regs ? h_not_recognized() : from_dreg(OR5.s[m - 4]); break;
    default: text("divs    %s,d%u", ea(), reg9()); break;
  }
}

// Lines 9 and D: SUB / ADD with their address-register and X forms.
void arith(const Sized& f, const Sized& x) {
  // Bits 6-8 combine direction and size: 0-2 operate into a data register, 4-6 from one, and 3 and
  // 7 into an address register as word and long.
  uint32_t m = bits(6, 3);
  if (m <= 2)
    to_dreg(f.s[m]);
  else if (m == 3 || m == 7)
    to_areg(m == 3 ? f.s[1] : f.s[2]);
  else if (mode() <= 1)
    x_form(x.s[m - 4]);
  else
    from_dreg(f.s[m - 4]);
}
void h_line9() { arith(SUB5, SUBX); }
void h_lined() { arith(ADD5, ADDX); }

void h_lineb() {
  // Laid out as in arith, except that values 4-6 hold EOR, and mode 1 there is the postincrement
  // memory compare.
  uint32_t m = bits(6, 3);
  if (m <= 2)
    to_dreg(CMP5.s[m]);
  else if (m == 3 || m == 7)
    to_areg(m == 3 ? CMP5.s[1] : CMP5.s[2]);
  else if (mode() == 1)
    text("%s   (a%u)+,(a%u)+", CMP5.s[m - 4], reg0(), reg9());
  else
    from_dreg(EOR5.s[m - 4]);
}

void h_linec() {
  uint32_t m = bits(6, 3);
  switch (m) {
    case 0: case 1: case 2: to_dreg(AND5.s[m]); break;
    case 3: text("mulu    %s,d%u", ea(), reg9()); break;
    case 7: text("muls    %s,d%u", ea(), reg9()); break;
    case 4: mode() <= 1 ? bcd_form("abcd") : from_dreg(AND5.s[0]); break;
    case 5:
      // Modes 0 and 1 exchange two registers of the same kind, the mode saying which kind; other
      // modes are a word AND into memory.
      if (mode() <= 1) {
        char k = mode() ? 'a' : 'd';
        text("exg     %c%u,%c%u", k, reg9(), k, reg0());
      } else {
        from_dreg(AND5.s[1]);
      }
      break;
    default:
      if (mode() == 1)
        text("exg     d%u,a%u", reg9(), reg0());
      else
        from_dreg(AND5.s[2]);
      break;
  }
}

void h_shift_memory() {
  static const char* const NAME[8] = {"asr     %s", "asl     %s", "lsr     %s", "lsl     %s",
                                      "roxr    %s", "roxl    %s", "ror     %s", "rol     %s"};
  text(NAME[bits(8, 3)], ea());
}

void h_shift_register() {
  static const char* const FORMAT[4] = {"as%s   %s", "ls%s   %s", "rox%s  %s", "ro%s   %s"};
  static const char* const SUFFIX[2][3] = {{"r.b", "r  ", "r.l"}, {"l.b", "l  ", "l.l"}};
  char count[32];
  // With bit 5 set, bits 9-11 name the register holding the count; otherwise they are the count
  // itself, 0 meaning 8.
  if (op() & 0x20)
    snprintf(count, sizeof count, "d%u,d%u", reg9(), reg0());
  else
    snprintf(count, sizeof count, "#$%02X,d%u", reg9() ? reg9() : 8, reg0());
  // For 0xE348 this picks "ls%s", suffix row 1 (left) and column 1 (word), and the count text
  // #$01,d0, which reads as lsl #$01,d0.
  text(FORMAT[bits(3, 2)], SUFFIX[bits(8, 1)][bits(6, 2)], count);
}

// ---- 0x4E40-0x4E7F ----------------------------------------------------------------

void l4_trap() { text("trap    #%u", op() & 0xF); }
void l4_link() {
  uint32_t d = next_word();
  // The sign goes before the #, so 0xFFF8 prints as -#$0008.
  text("link    a%u,%c#$%04X", reg0(), sign(d, 0x8000), magnitude(d, 0x8000));
}
void l4_unlk() { text("unlk    a%u", reg0()); }
void l4_to_usp() { text("move.l  a%u,usp", reg0()); }
void l4_from_usp() { text("move.l  usp,a%u", reg0()); }
void l4_stop() { text("stop    #$%04X", next_word()); }
void l4_rtd() {
  uint32_t d = next_word();
  text("rtd     %c#$%04X", sign(d, 0x8000), magnitude(d, 0x8000));
}
template <int K> void l4_plain() {
  static const char* const NAME[] = {"reset", "nop", "rte", "rts", "rtr"};
  text("%s", NAME[K]);
}

// Indexed by the low six opcode bits: 0x4E75 lands on 0x35, which is t[5] below and prints rts.
// Slots not assigned keep h_unrecognized.
void build_line4e_table() {
  for (int32_t i = 0; i < 64; ++i) {
    Dis68kHandler h = h_unrecognized;
    if (i < 0x10) h = l4_trap;
    else if (i < 0x18) h = l4_link;
    else if (i < 0x20) h = l4_unlk;
    else if (i < 0x28) h = l4_to_usp;
    else if (i < 0x30) h = l4_from_usp;
    dis68k_line4e_table[i] = h;
  }
  Dis68kHandler* t = dis68k_line4e_table + 0x30;
  t[0] = l4_plain<0>;
  t[1] = l4_plain<1>;
  t[2] = l4_stop;
  t[3] = l4_plain<2>;
  t[4] = l4_rtd;
  t[5] = l4_plain<3>;
  t[6] = h_not_recognized;
  t[7] = l4_plain<4>;
  t[10] = t[11] = h_not_recognized;
}

// ---- The group tables --------------------------------------------------------------

Dis68kHandler line0(uint32_t g) {  // g = opcode >> 6
  // The low six bits are zero here, not real data, so choices that depend on the operand's mode or
  // register are left to the handlers.
  uint32_t op = g << 6;
  // Tested first because with bit 8 set, bits 9-11 are a data register number and not a family.
  if (op & 0x100) return h_bit_dynamic_movep;
  uint32_t family = (op >> 9) & 7, s = (op >> 6) & 3;
  if (family == 4) return h_bit_immediate;
  if (family == 7 || s == 3) return h_unrecognized;
  return h_immediate;
}

Dis68kHandler line4(uint32_t g) {
  uint32_t op = g << 6;
  uint32_t s = (op >> 6) & 3;
  if (op & 0x100) return s == 2 ? h_chk : s == 3 ? h_lea : h_unrecognized;
  // Bit 8 is clear by now, so only even values occur and default means 0xE alone.
  switch ((op >> 8) & 0xF) {
    case 0x0: return s == 3 ? h_line4_fixed<F_MOVE_FROM_SR> : h_line4_single;
    case 0x2: return s == 3 ? h_line4_fixed<F_MOVE_FROM_CCR> : h_line4_single;
    case 0x4: return s == 3 ? h_line4_fixed<F_MOVE_TO_CCR> : h_line4_single;
    case 0x6: return s == 3 ? h_line4_fixed<F_MOVE_TO_SR> : h_line4_single;
    case 0x8: return s == 0 ? h_line4_fixed<F_NBCD> : s == 1 ? h_swap_pea : h_ext_movem_store;
    case 0xA: return s == 3 ? h_tas : h_line4_single;
    case 0xC: return s >= 2 ? h_movem_load : h_unrecognized;
    default:  // 0xE
      return s == 0 ? h_unrecognized : s == 1 ? h_line4e : s == 2 ? h_line4_fixed<F_JSR> : h_line4_fixed<F_JMP>;
  }
}

// Picks by the top four bits, then by finer fields where a line holds several instructions.
// Handlers index their name tables without range checks and rely on the combinations filtered out
// here, so a filter and its handler must change together.
Dis68kHandler group_handler(uint32_t g) {
  uint32_t op = g << 6;
  uint32_t s = (op >> 6) & 3;
  switch (op >> 12) {
    case 0x0: return line0(g);
    case 0x1: case 0x2: case 0x3: return h_move;
    case 0x4: return line4(g);
    case 0x5: return s == 3 ? h_scc_dbcc : h_quick;
    case 0x6: return h_branch;
    case 0x7: return op & 0x100 ? h_unrecognized : h_moveq;
    case 0x8: return h_line8;
    case 0x9: return h_line9;
    case 0xB: return h_lineb;
    case 0xC: return h_linec;
    case 0xD: return h_lined;
    case 0xE:
      if (s != 3) return h_shift_register;
      return op < 0xE800 ? h_shift_memory : h_unrecognized;
    default: return h_unrecognized;  // lines A and F
  }
}

// The size of an immediate operand for each group.
uint8_t group_size(uint32_t g) {
  uint32_t op = g << 6;
  uint32_t s = (op >> 6) & 3, m = (op >> 6) & 7;
  static const uint8_t BWL0[4] = {1, 2, 4, 0};
  static const uint8_t LINE8C[8] = {1, 2, 4, 2, 1, 2, 4, 2};
  switch (op >> 12) {
    case 0x0: {
      uint32_t family = (op >> 9) & 7;
      bool immediate = !(op & 0x100) && family != 4 && family != 7;
      return immediate ? BWL0[s] : 0;
    }
    case 0x1: return 1;
    case 0x2: return 4;
    case 0x3: return 2;
    case 0x4: {
      if (op & 0x100) return s == 2 ? 2 : s == 3 ? 4 : 0;
      uint32_t group = op & 0xFFC0;
      switch (op & 0xFF00) {
        case 0x4000: case 0x4200: case 0x4400: case 0x4600: case 0x4A00:
          // Size 3 is a different instruction in these families, so it goes on to the exact group
          // match below.
          if (s < 3) return BWL0[s];
          break;
        default: break;
      }
      switch (group) {
        case 0x40C0: case 0x46C0: case 0x4880: case 0x4C80: case 0x4E40: return 2;
        case 0x42C0: case 0x44C0: case 0x4AC0: case 0x4800: return 1;
        case 0x4840: case 0x48C0: case 0x4CC0: return 4;
        default: return 0;
      }
    }
    case 0x5: return BWL0[s];
    case 0x7: return op & 0x100 ? 0 : 4;
    case 0x8: case 0xC: return LINE8C[m];
    case 0x9: case 0xB: case 0xD: return m == 7 ? 4 : LINE8C[m];
    case 0xE: return s < 3 ? BWL0[s] : op < 0xE800 ? 2 : 0;
    default: return 0;  // lines 6, A and F
  }
}

}  // namespace

// Lists registers in bit order: mask 0x0003 gives d0/d1, or a7/a6 with predecrement set. A full
// mask needs 49 bytes in out, 16 entries of 3 characters plus the terminator. An empty mask gives
// an empty string.
const char* dis68k_reglist(uint32_t mask, char* out, int32_t predecrement) {
  char* p = out;
  for (uint32_t bit = 0; bit < 16; ++bit) {
    if (!(mask & (1u << bit))) continue;
    uint32_t r = predecrement ? 15 - bit : bit;  // d0..d7 = 0..7, a0..a7 = 8..15
    p += sprintf(p, "%c%u/", r < 8 ? 'd' : 'a', r & 7);
  }
  if (p != out) --p;
  *p = '\0';
  return out;
}

void dis68k_init() {
  build_ea_table();
  build_line4e_table();
  for (uint32_t g = 0; g < 1024; ++g) {
    dis68k_opcode_table[g] = group_handler(g);
    dis68k_size_table[g] = group_size(g);
  }
  tables_built = true;
}

// Leaves mon_disasm_address just past the instruction, so repeated calls walk through the code.
void mon_disassemble_one(FILE* stream) {
  if (!tables_built) dis68k_init();
  uint32_t start = mon_disasm_address;
  fprintf(stream, "%06X: ", start);
  dis68k_opcode = uint16_t(m68k_read_word(start));
  // Set before dispatch because handlers read extension words from here and branches take it as
  // their base.
  mon_disasm_address = start + 2;
  dis68k_length = 2;
  dis68k_text[0] = '\0';
  dis68k_opcode_table[dis68k_opcode >> 6]();
  // The instruction's length is known only after the handler has run, so the raw words are read
  // again from start. The cursor moves by 2 or 4, so a meets it exactly.
  for (uint32_t a = start; a != mon_disasm_address; a += 2) fprintf(stream, "%04X ", m68k_read_word(a) & 0xFFFF);
  // Pads the raw words to five columns of five characters, enough for a long immediate moved to an
  // absolute long address (2 + 4 + 4 = 10 bytes); a two-byte instruction gets four blank columns.
  if (dis68k_length <= 9)
    for (int32_t w = dis68k_length / 2; w < 5; ++w) fputs("     ", stream);
  fprintf(stream, "%s\n", dis68k_text);
}
