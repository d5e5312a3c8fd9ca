// Zaxxon family: the memory maps of the main and sound CPUs, the latches, the kind-3
// sprite DMA, the sample PPI and its triggers, the universal sound board command,
// and the exit reports with the ZSTATE.BIN dump.
#include <cstdio>
#include <cstdlib>

#include "boards8/zaxxon/zaxxon.h"
#include "boards8/zaxxon/zaxxon_sound.h"
#include "platform/files.h"

namespace {

// Sets bit `bit` of latch word w from value bit 0. Writing 0 to a coin enable clears
// its coin latch bit; writing 0 to the vblank enable clears the pending request.
void latch_bit(int32_t w, uint32_t bit, uint32_t value) {
  ZaxxonBoard& z = zaxxon;
  if (value & 1) z.latch[w] |= 1u << bit;
  else z.latch[w] &= ~(1u << bit);
  // Setting a bit has no side effect; only a write of 0 goes on to the acknowledgements below.
  if (value & 1) return;
  // Coin enables are bits 0-2 of latch A and share their numbers with the coin latch: clearing
  // enable 1 turns a coin latch of 7 into 5.
  if (w == 0 && bit < 3) z.coin_latch &= static_cast<uint8_t>(~(1u << bit));
  const bool enable = zaxxon_board_kind == 3 ? (w == 0 && bit == 7) : (w == 1 && bit == 0);
  // Taking the interrupt does not clear the main CPU's request. It stays up until the program
  // writes 0 here, then 1 to enable the next one.
  if (enable) z.vblank_irq = 0;
}

uint8_t coin_byte() {
  const uint8_t s = static_cast<uint8_t>(~boards8_input_byte(BOARDS8_INPUT_SYSTEM));
  // The latched coins fill bits 7-5 and the inverted system inputs bits 4-0: latch 5 with inputs
  // 0x03 reads 0xA3.
  return static_cast<uint8_t>((zaxxon.coin_latch << 5) | (s & 0x1F));
}

uint8_t dip(int32_t which) { return boards8_input_byte(which ? BOARDS8_INPUT_DIP2 : BOARDS8_INPUT_DIP1); }

uint8_t input_read(uint32_t index) {
  switch (index) {
    case 0: return zaxxon_player_input(0);
    case 1: return zaxxon_player_input(1);
    case 2: return dip(1);
    case 3: return dip(0);
    // Indexes above 3 arrive only on kind 5, whose address mask is 15. A dial read also removes
    // the returned steps from the dial, and a negative step reads as two's complement: -3 is 0xFD.
    case 8: return zaxxon_board_kind == 5 ? static_cast<uint8_t>(zaxxon_dial_read(0)) : 0xFF;
    case 12: return zaxxon_board_kind == 5 ? static_cast<uint8_t>(zaxxon_dial_read(1)) : 0xFF;
    default: return 0xFF;
  }
}

// RAM has to change in both images, because data reads use main_mem and opcode fetches use
// main_ops. With one store missing, code placed in RAM would run old bytes.
void store_ram(uint32_t a, uint32_t v) {
  zaxxon.main_mem[a] = static_cast<uint8_t>(v);
  zaxxon.main_ops[a] = static_cast<uint8_t>(v);
}

// Kind 3: count + 1 records of the source, 32 bytes apart; each record's first byte
// x 4 picks the sprite RAM entry that takes its next four bytes.
void sprite_dma() {
  ZaxxonBoard& z = zaxxon;
  const uint32_t count = z.dma[2];
  uint32_t src = (static_cast<uint32_t>(z.dma[1]) << 8) | z.dma[0];
  // The test is <=, so a count of 0 still copies one record and 31 copies 32.
  for (uint32_t n = 0; n <= count; n++, src += 32) {
    // First byte 5 selects sprite RAM 0x14-0x17. The product is cut to 8 bits, so 0x45 selects the
    // same entry. Source reads go through the bus map and wrap at 64 KB.
    const uint32_t entry = (zaxxon_mem_read(src & 0xFFFF) * 4u) & 0xFF;
    for (uint32_t i = 0; i < 4; i++) z.sprite_ram[(entry + i) & 0xFF] = static_cast<uint8_t>(zaxxon_mem_read((src + 1 + i) & 0xFFFF));
  }
  z.dma_bytes += count * 5;
}

uint32_t kind3_read(uint32_t a) {
  ZaxxonBoard& z = zaxxon;
  if (a < 0x9000) return z.main_mem[a];
  // Address bit 10 chooses colour or video RAM, and the 2 KB pair repeats through the whole range:
  // 0xA012 and 0xA812 are the same video byte.
  if (a >= 0xA000 && a < 0xC000) return (a & 0x400) ? z.color_ram[a & 0x3FF] : z.video_ram[a & 0x3FF];
  if (a >= 0xC000 && a < 0xE000) {
    // Only address bits 5-3 choose the device, so each port repeats every 64 bytes: 0xC008 and
    // 0xC048 both read the coin byte.
    switch (a & 0x38) {
      case 0x00: return input_read(a & 3);
      case 0x08: return coin_byte();
      default: return 0xFF;
    }
  }
  return 0xFF;
}

void kind3_write(uint32_t a, uint32_t v) {
  ZaxxonBoard& z = zaxxon;
  // Writes below 0x8000 match no branch and are dropped, which keeps the program image unchanged.
  if (a >= 0x8000 && a < 0x9000) {
    store_ram(a, v);
  } else if (a >= 0xA000 && a < 0xC000) {
    ((a & 0x400) ? z.color_ram : z.video_ram)[a & 0x3FF] = static_cast<uint8_t>(v);
    z.video_writes++;
  } else if (a >= 0xC000 && a < 0xE000) {
    switch (a & 0x38) {
      // The address gives the bit number and data bit 0 its level: writing 1 to 0xC01F sets latch
      // A bit 7, the vblank enable.
      case 0x18: latch_bit(0, a & 7, v); break;
      case 0x20: latch_bit(1, a & 7, v); break;
      case 0x28:
        // Odd addresses replace the upper three scroll bits and even ones the lower eight, each
        // keeping the other part: 5 then 0x20 gives 0x520.
        if (a & 1) z.scroll = (z.scroll & 0xFF) | ((v & 7) << 8);
        else z.scroll = (z.scroll & 0x700) | (v & 0xFF);
        break;
      case 0x30:
        z.dma[a & 3] = static_cast<uint8_t>(v);
        // The source and count registers must be set first, since writing exactly 1 to register 3
        // runs the whole copy inside this write and charges no CPU cycles.
        if ((a & 3) == 3 && v == 1) sprite_dma();
        break;
      // No interrupt is raised here; the sound CPU sees the value when it reads its own latch
      // address.
      case 0x38: z.sound_latch = static_cast<uint8_t>(v); break;
      default: break;
    }
  }
}

// Port-edge triggers of the sample PPI.
void ppi_edges(int32_t port, uint8_t old, uint8_t now) {
  // The trigger lines are active low: a bit going from 1 to 0 starts a sound, and for sounds that
  // can be stopped, 0 to 1 stops it. Rewriting the same value does nothing.
  const uint8_t fall = old & ~now, rise = now & ~old;
  if (zaxxon_board_kind == 3) {
    if (port == 1 && (fall & 0x02)) zaxxon_sample_start(0, 0, true);
    if (port == 2) {
      for (int b = 0; b < 4; b++) {
        if (fall & (1 << b)) zaxxon_sample_start(b + 1, 0, false);
        if (rise & (1 << b)) zaxxon_sample_stop(b + 1);
      }
    }
    return;
  }
  if (port == 0) {
    // Indexed by port A bit. Bits 0 and 1 carry the homing volume and not a trigger, so the loop
    // starts at 2 and the -1 entries are not used.
    static const int8_t sample[8] = {-1, -1, 10, 11, 0, 1, 2, 3};
    static const int8_t loops[8] = {0, 0, 1, 1, 1, 0, 1, 1};
    for (int b = 2; b < 8; b++) {
      if (fall & (1 << b)) zaxxon_sample_start(sample[b], loops[b], false);
      // Bit 5 starts sample 1, the one port A sound that does not loop, so releasing the bit sends
      // no stop.
      if ((rise & (1 << b)) && b != 5) zaxxon_sample_stop(sample[b]);
    }
    // Gives 500, 657, 814 or 971 thousandths, and is refreshed on each port A write that comes
    // here, even one without an edge.
    zaxxon.homing_volume = (now & 3) * 157 + 500;
  } else if (port == 1) {
    // The sounds of ports B and C only have starts; raising the bit again just arms the next fall.
    if (fall & 0x10) zaxxon_sample_start(4, 0, false);
    if (fall & 0x20) zaxxon_sample_start(5, 0, true);
    if (fall & 0x80) zaxxon_sample_start(6, 0, false);
  } else if (port == 2) {
    if (fall & 0x01) zaxxon_sample_start(7, 0, false);
    if (fall & 0x04) zaxxon_sample_start(8, 0, false);
    if (fall & 0x08) zaxxon_sample_start(9, 0, true);
  }
}

}  // namespace

void zaxxon_ppi_write(uint32_t reg, uint32_t value) {
  ZaxxonBoard& z = zaxxon;
  reg &= 3;
  const uint8_t v = static_cast<uint8_t>(value);
  if (reg == 3) {
    // Bit 7 of a control write separates a mode word, which is stored and clears the ports, from a
    // set/reset of one port C bit, which leaves the stored mode alone.
    if (v & 0x80) {
      z.ppi[3] = v;
      const uint8_t old[3] = {z.ppi[0], z.ppi[1], z.ppi[2]};
      z.ppi[0] = z.ppi[1] = z.ppi[2] = 0;
      // A mode word drops every port: port B's and port C's set bits fall.
      for (int port = 1; port < 3; port++) ppi_edges(port, old[port], 0);
    } else {
      const uint8_t old = z.ppi[2];
      // Bits 3-1 pick the port C bit and bit 0 its new level: 0x05 sets bit 2 and 0x04 clears it,
      // a fall that starts sample 8, or sample 3 on kind 3.
      const uint8_t bit = static_cast<uint8_t>(1u << ((v >> 1) & 7));
      z.ppi[2] = (v & 1) ? (old | bit) : (old & ~bit);
      ppi_edges(2, old, z.ppi[2]);
    }
    return;
  }
  // The old value must be taken before the store, or ppi_edges would see no change.
  const uint8_t old = z.ppi[reg];
  z.ppi[reg] = v;
  ppi_edges(static_cast<int32_t>(reg), old, v);
}

void zaxxon_usb_command(uint32_t value) { usb_command_write(&zaxxon.usb, static_cast<uint8_t>(value)); }

uint32_t zaxxon_mem_read(uint32_t a) {
  ZaxxonBoard& z = zaxxon;
  a &= 0xFFFF;
  if (zaxxon_board_kind == 3) return kind3_read(a);
  if (a < 0x7000) return z.main_mem[a];
  if (a >= 0x8000 && a < 0xA000) return z.video_ram[a & 0x3FF];
  if (a >= 0xA000 && a < 0xC000) return z.sprite_ram[a & 0xFF];
  if (a >= 0xC000 && a < 0xC100) return input_read(a & (zaxxon_board_kind == 5 ? 15u : 3u));
  if (a >= 0xC100 && a < 0xC200) return coin_byte();
  if (a == 0xE03C && zaxxon_board_kind >= 5) {
    // Each status read costs 200 extra cycles, which z80_slice_run counts as run. If a slice ends
    // exactly on its 32-cycle budget, the carry of 200 skips the next six slices and leaves 24
    // cycles for the seventh.
    z.cpu[0].debt += 200;
    return usb_status_read(&z.usb);
  }
  // The counter advances on each read but only its upper bits are returned, so the value changes
  // once every 256 reads.
  if (a == 0xC80A && zaxxon_board_kind == 5) return (z.dial_counter++ >> 8) & 0xFF;
  return 0xFF;
}

void zaxxon_mem_write(uint32_t a, uint32_t v) {
  ZaxxonBoard& z = zaxxon;
  a &= 0xFFFF;
  v &= 0xFF;
  if (zaxxon_board_kind == 3) {
    kind3_write(a, v);
    return;
  }
  if (a >= 0x6000 && a < 0x7000) {
    store_ram(a, v);
  } else if (a >= 0x8000 && a < 0xA000) {
    z.video_ram[a & 0x3FF] = static_cast<uint8_t>(v);
    z.video_writes++;
  } else if (a >= 0xA000 && a < 0xC000) {
    z.sprite_ram[a & 0xFF] = static_cast<uint8_t>(v);
    z.video_writes++;
  } else if ((a & 0xE700) == 0xC000) {
    // Bits 12 and 11 are not compared, so latch A also answers at mirrors such as 0xC800 and
    // 0xD000.
    latch_bit(0, a & 7, v);
  } else if (a >= 0xE03C && a <= 0xE03F) {
    // Kinds 5 and 6 take commands at 0xE03C alone; writes to the next three addresses are dropped.
    if (zaxxon_board_kind < 5) zaxxon_ppi_write(a & 3, v);
    else if ((a & 3) == 0) zaxxon_usb_command(v);
  } else if ((a & 0xE0F4) == 0xE0F0 && (a & 0xFF00) == 0xE000) {
    // Address bit 3 becomes bit 2 of the number, so 0xE0F0-0xE0F3 are bits 0-3 and 0xE0F8-0xE0FB
    // bits 4-7. The two scroll addresses therefore also change latch bits 4 and 5.
    latch_bit(1, (a & 3) | ((a >> 1) & 4), v);
    if (a == 0xE0F8) z.scroll = (z.scroll & 0x700) | v;
    if (a == 0xE0F9) z.scroll = (z.scroll & 0xFF) | ((v & 7) << 8);
  }
}

uint32_t zaxxon_sound_read(uint32_t a) {
  ZaxxonBoard& z = zaxxon;
  a &= 0xFFFF;
  if (a < 0x2000) return z.sound_mem[a];
  if (a >= 0x4000 && a < 0x6000) return z.sound_mem[a & 0x47FF];
  // Offset 0 returns the main CPU's latch in place of port A; the others return the stored PPI
  // bytes.
  if (a >= 0x8000 && a < 0xA000) return (a & 3) == 0 ? z.sound_latch : z.ppi[a & 3];
  return 0xFF;
}

void zaxxon_sound_write(uint32_t a, uint32_t v) {
  ZaxxonBoard& z = zaxxon;
  a &= 0xFFFF;
  switch (a >> 13) {
    case 2:
      // Reads fold to the first 2 KB copy, but opcode fetches take sound_mem at the unfolded
      // address, so all four copies must agree: a write to 0x4812 also lands at 0x4012, 0x5012 and
      // 0x5812.
      for (uint32_t m = 0; m < 4; m++) z.sound_mem[0x4000 | (m << 11) | (a & 0x7FF)] = static_cast<uint8_t>(v);
      break;
    case 3: zaxxon_psg_write(0, static_cast<uint8_t>(v)); break;
    case 4: zaxxon_ppi_write(a & 3, v); break;
    case 5: zaxxon_psg_write(1, static_cast<uint8_t>(v)); break;
    default: break;
  }
}

void zaxxon_exit_report() {
  ZaxxonBoard& z = zaxxon;
  std::fprintf(stderr,
               "ZAXXON profile=%d frames=%lu PC=%04x soundPC=%04x errors=%lu ticks=%lu,%lu video=%lu psg=%lu "
               "latch=%02x,%02x scroll=%u\n",
               zaxxon_board_kind, static_cast<unsigned long>(z.frames), z.cpu[0].context.pc, z.cpu[1].context.pc,
               static_cast<unsigned long>(z.errors), static_cast<unsigned long>(z.cpu[0].total),
               static_cast<unsigned long>(z.cpu[1].total), static_cast<unsigned long>(z.video_writes),
               static_cast<unsigned long>(z.psg_writes), z.latch[0], z.latch[1], z.scroll);
  FILE* f = boards8_open_dump("ZSTATE.BIN");
  if (!f) return;
  // The write order is the dump's layout: video RAM follows the two 64 KB images at 0x20000, then
  // colour RAM at 0x20400 and sprite RAM at 0x20800.
  file_write(z.main_mem, sizeof z.main_mem, f);
  file_write(z.main_ops, sizeof z.main_ops, f);
  file_write(z.video_ram, sizeof z.video_ram, f);
  file_write(z.color_ram, sizeof z.color_ram, f);
  file_write(z.sprite_ram, sizeof z.sprite_ram, f);
  file_write_u32(z.latch[0], f);
  file_write_u32(z.latch[1], f);
  file_write_u32(z.scroll, f);
  boards8_write_pens(f, &z.lines[16][0], 224 * 256);  // the visible rows 16-239
  file_close(f);
}

void zaxxon_sound_report() {
  ZaxxonBoard& z = zaxxon;
  std::fprintf(stderr, "ZAXSOUND produced=%lu underrun=%lu clipped=%lu triggers=%lu missing=%u\n",
               static_cast<unsigned long>(z.produced), static_cast<unsigned long>(z.underrun),
               static_cast<unsigned long>(z.clipped), static_cast<unsigned long>(z.triggers), z.pcm.missing);
  if (zaxxon_board_kind >= 5) {
    const Mcs48Cpu& c = z.usb.cpu;
    std::fprintf(stderr, "USB8035 PC=%03x instructions=%lu writes=%lu commands=%lu failed=%u p1=%02x p2=%02x\n",
                 c.pc, static_cast<unsigned long>(c.instructions), static_cast<unsigned long>(z.usb.ext_writes),
                 static_cast<unsigned long>(z.usb.commands), c.failed, c.p1, c.p2);
  }
}
