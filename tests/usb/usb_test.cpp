// Universal Sound Board: command and reset rules, status, timer-chip programming,
// counter clocking, and the synthesis running while the board is held.
#include <gtest/gtest.h>

#include <cstring>

#include "boards8/usb/usb.h"

namespace {

struct Board {
  uint8_t program[4096];
  UsbBoard b;
  Board() {
    std::memset(program, 0, sizeof program);
    usb_init(&b, program);
  }
};

TEST(Usb, CommandWritesResetOnTheDocumentedEdgesOnly) {
  Board t;
  EXPECT_EQ(t.b.cpu.held, 1);
  t.b.cpu.pc = 0x123;
  // First release before any instruction ran: reset again (status bits 7 and 0 set).
  usb_command_write(&t.b, 0x05);
  EXPECT_EQ(t.b.cpu.held, 0);
  EXPECT_EQ(t.b.cpu.pc, 0);
  EXPECT_EQ(t.b.cpu.status, 0x81);
  EXPECT_EQ(t.b.cpu.command, 0x05);  // P2 bit 6 is 1 after reset: the whole byte
  usb_run(&t.b, 10);
  EXPECT_EQ(t.b.cpu.instructions, 10u);
  // Bit 7 set while running: reset and hold.
  usb_command_write(&t.b, 0x80);
  EXPECT_EQ(t.b.cpu.held, 1);
  EXPECT_EQ(t.b.cpu.pc, 0);
  t.b.cpu.pc = 0x40;
  t.b.cpu.p2 = 0x00;  // P2 bit 6 low: only bit 7 is latched
  // A later release starts from the state the reset left (no second reset).
  usb_command_write(&t.b, 0x7E);
  EXPECT_EQ(t.b.cpu.pc, 0x40);
  EXPECT_EQ(t.b.cpu.command, 0x00);
  EXPECT_EQ(t.b.commands, 3u);
}

TEST(Usb, StatusCombinesStatusBitsAndCommandBits) {
  Board t;
  t.b.cpu.status = 0xFF;
  t.b.cpu.command = 0xA5;
  EXPECT_EQ(usb_status_read(&t.b), 0x81 | (0xA5 & 0x7E));
}

TEST(Usb, ProgramWritesPortsAndTimerChipsThroughMovx) {
  Board t;
  // ANL P2,#0xFC (external page 0); MOV A,#0x36; MOV R0,#3; MOVX @R0,A (control word: counter 0, low then high, mode 3)
  // MOV A,#0x10; MOV R0,#0; MOVX @R0,A; MOVX @R0,A (reload 0x1010)
  // MOV A,#0x7F; MOV R0,#4; MOVX @R0,A (reg0); MOV A,#0x80; OUTL P1,A; MOV A,#0x00; OUTL P2,A
  const uint8_t code[] = {0x9A, 0xFC, 0x23, 0x36, 0xB8, 0x03, 0x90, 0x23, 0x10, 0xB8, 0x00, 0x90, 0x90,
                          0x23, 0x7F, 0xB8, 0x04, 0x90, 0x23, 0x80, 0x39, 0x27, 0x3A};
  std::memcpy(t.program, code, sizeof code);
  usb_command_write(&t.b, 0x00);  // first release
  t.b.cpu.t1_count = 77;
  usb_run(&t.b, 28);
  const UsbCounter& c = t.b.group[0].counter[0];
  EXPECT_EQ(c.mode, 3);
  EXPECT_EQ(c.reload, 0x1010);
  EXPECT_EQ(c.held, 0);
  EXPECT_EQ(c.count, 1);  // reloads at its next clock
  EXPECT_EQ(t.b.group[0].reg[0], 0x7F);
  EXPECT_EQ(t.b.ext_writes, 4u);
  EXPECT_EQ(t.b.cpu.status, 0x01);  // P1 bit 7 -> bit 0; P2 bit 6 = 0 -> bit 7 clear
  EXPECT_LT(t.b.cpu.t1_count, 5u);  // P2 bit 7 fell: the T1 clock restarted
}

TEST(Usb, ControlWordsFromC0AreIgnored) {
  Board t;
  UsbCounter before = t.b.group[1].counter[2];
  usb_timer_write(&t.b, 8 + 3, 0xC6);
  EXPECT_EQ(std::memcmp(&before, &t.b.group[1].counter[2], sizeof before), 0);
  usb_timer_write(&t.b, 8 + 3, 0xB2);  // counter 2, low byte only, mode 1
  EXPECT_EQ(t.b.group[1].counter[2].mode, 1);
  EXPECT_EQ(t.b.group[1].counter[2].out, 1);
  usb_timer_write(&t.b, 8 + 7, 0x03);  // config flag takes bit 0
  EXPECT_EQ(t.b.group[1].config, 1);
}

TEST(Usb, Mode3CounterWithReloadZeroTogglesEvery32768Clocks) {
  UsbCounter c{};
  c.mode = 3;
  c.reload = 0;
  c.count = 0;
  uint32_t clocks = 0, toggles[3] = {}, n = 0;
  uint8_t out = c.out;
  while (n < 3) {
    usb_counter_clock(&c, 8, 1);
    clocks += 8;
    if (c.out != out) {
      out = c.out;
      toggles[n++] = clocks;
    }
  }
  EXPECT_EQ(toggles[0], 32768u);
  EXPECT_EQ(toggles[1] - toggles[0], 32768u);
  EXPECT_EQ(toggles[2] - toggles[1], 32768u);
}

TEST(Usb, Mode1OneShotStartsOnARisingGateAndEndsAfterItsCount) {
  UsbCounter c{};
  c.mode = 1;
  c.reload = 40;
  c.gate = 1;
  usb_counter_clock(&c, 16, 0);
  usb_counter_clock(&c, 16, 1);  // rising: 40 - 15 = 25, out 0
  EXPECT_EQ(c.out, 0);
  EXPECT_EQ(c.count, 25);
  usb_counter_clock(&c, 16, 1);  // 9
  EXPECT_EQ(c.out, 0);
  usb_counter_clock(&c, 16, 1);  // 9 - 1 < 16: out 1
  EXPECT_EQ(c.out, 1);
}

TEST(Usb, HeldBoardKeepsSoundingAProgrammedTone) {
  Board t;
  // Group 0: counter 0 square wave of reload 100 (5 kHz at 1 MHz), reg0 = 200, config 0.
  usb_timer_write(&t.b, 3, 0x16);  // counter 0, low byte, mode 3
  usb_timer_write(&t.b, 0, 100);
  usb_timer_write(&t.b, 4, 200);
  EXPECT_EQ(t.b.cpu.held, 1);
  int32_t lo = 0, hi = 0;
  for (int i = 0; i < 2205; i++) {
    usb_run(&t.b, 18);  // held: the 8035 runs nothing
    int32_t s = usb_sample(&t.b);
    lo = std::min(lo, s);
    hi = std::max(hi, s);
  }
  EXPECT_EQ(t.b.cpu.instructions, 0u);
  EXPECT_GT(hi, 1000);
  EXPECT_LT(lo, -1000);
}

TEST(Usb, SilentBoardGivesOnlyTheNoiseFloor) {
  Board t;
  // Every reg 0: the tone parts vanish; config 0 passes only the noise term o
  // through t - 1.56 * 0 * s2 / 33 = 0. The high-pass leaves 0.
  for (int i = 0; i < 1000; i++) EXPECT_EQ(usb_sample(&t.b), 0);
}

}  // namespace

// The vector board's loads: every count loaded into counter 0 or 1 starts a mode-1
// one-shot at the next clocking (output low for the count, then high); without the
// option a later load leaves a finished one-shot's output high.
TEST(Usb, LoadsRetriggerCounters0And1OnTheVectorBoard) {
  for (uint8_t retrigger : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(retrigger));
    Board t;
    t.b.load_retriggers = retrigger;
    for (uint32_t counter = 0; counter < 2; counter++) {
      usb_timer_write(&t.b, 3, static_cast<uint8_t>(counter << 6 | 0x10 | 0x02));   // low byte only, mode 1
      usb_timer_write(&t.b, counter, 20);
    }
    UsbGroup& g = t.b.group[0];
    auto steps = [&](int n) {
      for (int i = 0; i < n; i++) {
        usb_counter_clock(&g.counter[0], 8, 1);
        usb_counter_clock(&g.counter[1], 8, 1);
      }
    };
    steps(2);   // 20 - 7 = 13, then 5: still low
    EXPECT_EQ(g.counter[0].out, 0);
    steps(1);   // 5 is within the 8 clocks: high
    EXPECT_EQ(g.counter[0].out, 1);
    EXPECT_EQ(g.counter[1].out, 1);
    usb_timer_write(&t.b, 0, 20);   // a new load of counter 0
    steps(1);
    EXPECT_EQ(g.counter[0].out, retrigger ? 0 : 1);
    EXPECT_EQ(g.counter[1].out, 1);
    steps(2);
    EXPECT_EQ(g.counter[0].out, 1);
  }
}
