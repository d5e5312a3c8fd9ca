// The zero-delay settle at reset with logic loops that pass through analog nets: the settle
// must end in a stable state of the loop, not in a state its gates then chase each other out
// of at every gate delay.
#include <gtest/gtest.h>

#include "netlist/analog/engine.h"
#include "netlist/nl_test_util.h"
#include "netlist/runtime/machine.h"

using namespace netlist;

namespace {

// A CMOS one-shot of two NAND gates: gate D (12, 13 -> 11) and gate C wired as an inverter
// (8, 9 <- 11, output 10); C1 from 10 back to 13, R1 pulls 13 up to 12 V, RL loads 11 (so
// 11 is an analog net, as on a board where it feeds an envelope), and RX's leak puts 11 and
// the timing net in one group, whose detectors then cross in one step. The trigger (pin 12)
// sits high from power-on and C1 starts uncharged, so at reset 13 follows 10: the settle
// used to leave both outputs low, and the gates then toggled each other every 60 ns.
const char *k_one_shot =
    "SOLVER(Solver, 1000)\nPARAM(Solver.DYNAMIC_TS, 1)\nPARAM(Solver.DYNAMIC_MIN_TIMESTEP, 4e-5)\n"
    "ANALOG_INPUT(V12, 12)\nANALOG_INPUT(TRIG, 12)\n"
    "CD4011_DIP(U)\nNET_C(U.14, V12)\nNET_C(U.7, GND)\nNET_C(GND, U.1, U.2, U.5, U.6)\n"
    "RES(R1, 100000)\nCAP(C1, 1e-7)\nRES(RL, 22000)\n"
    "NET_C(TRIG, U.12)\nNET_C(R1.1, V12)\nNET_C(R1.2, U.13, C1.1)\nNET_C(C1.2, U.10)\n"
    "NET_C(U.11, U.8, U.9, RL.1)\nNET_C(RL.2, GND)\nRES(RX, 1e7)\nNET_C(RX.1, U.11)\nNET_C(RX.2, U.10)\n";

}  // namespace

TEST(LogicSettle, OneShotLoopThroughCapacitorSettlesQuiet) {
  auto m = nltest::build_text(k_one_shot);
  // Settled in one of the loop's stable states (the outputs complementary), and quiet.
  const double v11 = m->net_voltage("U.11"), v10 = m->net_voltage("U.10");
  EXPECT_TRUE((v11 > 11 && v10 < 1) || (v11 < 1 && v10 > 11)) << v11 << " " << v10;
  m->run_to(seconds_to_ticks(2e-3));
  EXPECT_EQ(m->statistics().events_output, 0u);
  // Still a one-shot afterwards: a short low trigger starts a pulse on 11 that ends by itself
  // (13 charging through R1 to the input threshold, about 12 ms), then all is quiet again.
  nltest::set_param(*m, "TRIG.IN", 0);
  m->run_to(seconds_to_ticks(2.1e-3));
  nltest::set_param(*m, "TRIG.IN", 12);
  m->run_to(seconds_to_ticks(4e-3));
  EXPECT_GT(m->net_voltage("U.11"), 11);
  m->run_to(seconds_to_ticks(40e-3));
  EXPECT_LT(m->net_voltage("U.11"), 1);
  EXPECT_GT(m->net_voltage("U.10"), 11);
  const auto events = m->statistics().events_output;
  m->run_to(seconds_to_ticks(60e-3));
  EXPECT_EQ(m->statistics().events_output, events);
}
