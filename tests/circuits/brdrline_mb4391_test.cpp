// The MB4391 amplifier models: the gain law at its corner points, the bias that makes a
// silent input give 0 V, the 1 kOhm output, and the package's pin map.
#include <gtest/gtest.h>

#include "circuits/mb4391.h"
#include "netlist/nl_macros.h"
#include "netlist/runtime/machine.h"

namespace {

std::unique_ptr<netlist::machine> models() {
    auto m = std::make_unique<netlist::machine>("mb4391", nullptr, nullptr);
    m->setup().local_source("_MB4391", &circuit_model_mb4391);
    m->setup().local_source("_MB4391_DIP", &circuit_model_mb4391_dip);
    return m;
}

void set_volts(netlist::machine &m, const char *name, double v) {
    netlist::param_cast<double>(m.find_param(name))->set(v);
}

}  // namespace

// One amplifier with IN held at 3.0 V and VCC at 5 V: the function gives 0.5 V times the
// gain; OUT, loaded by 1 kOhm, gets half of that through Rout. A second amplifier takes its
// input through a capacitor only.
TEST(Mb4391, GainLawBiasAndOutputResistance) {
    auto m = models();
    netlist::builder &setup = m->setup();
    SOLVER(Solver, 1000)
    ANALOG_INPUT(VCC, 5)
    ANALOG_INPUT(VIN, 3)
    ANALOG_INPUT(VCON, 2)
    SUBMODEL(_MB4391, U)
    RES(RL, RES_K(1))
    NET_C(VCC, U.VCC)
    NET_C(VIN, U.IN)
    NET_C(VCON, U.CON)
    NET_C(GND, U.GND, U.RO, RL.2)
    NET_C(U.OUT, RL.1)
    SUBMODEL(_MB4391, Q)
    CAP(CQ, CAP_U(2.2))
    RES(RQ, RES_K(1))
    NET_C(VCC, Q.VCC)
    NET_C(VCON, Q.CON)
    NET_C(GND, Q.GND, Q.RO, CQ.2, RQ.2)
    NET_C(CQ.1, Q.IN)
    NET_C(Q.OUT, RQ.1)
    m->prepare();
    m->reset();

    struct Point {
        double con, gain, tol;
    };
    const Point points[] = {
        {2.0, 1.0, 0.0},          // below the range: unity, never more
        {2.839579, 1.0, 0.0},     // top of the unity range
        {3.0, 0.839860, 1e-6},
        {3.40188, 0.5, 1e-5},     // half gain
        {3.7994815, 0.25, 1e-9},  // middle of the range
        {4.5, 0.018255, 1e-6},
        {4.759384, 0.0, 0.0},     // exactly silent from here up
        {5.0, 0.0, 0.0},
    };
    double t = 0;
    for (const Point &p : points) {
        SCOPED_TRACE(p.con);
        set_volts(*m, "VCON.IN", p.con);
        t += 0.01;
        m->run_to(netlist::seconds_to_ticks(t));
        if (p.tol == 0.0) {
            EXPECT_EQ(m->net_voltage("U.fx.Q"), 0.5 * p.gain);
        } else {
            EXPECT_NEAR(m->net_voltage("U.fx.Q"), 0.5 * p.gain, 0.5 * p.tol);
        }
    }
    // The output resistance: 1 kOhm against the 1 kOhm load halves the level.
    set_volts(*m, "VCON.IN", 2.0);
    m->run_to(netlist::seconds_to_ticks(t + 0.5));
    EXPECT_NEAR(m->net_voltage("U.OUT"), 0.25, 1e-6);
    // The other supply point moves the offset with it: (3 - 4/2) at unity gain.
    set_volts(*m, "VCC.IN", 4.0);
    m->run_to(netlist::seconds_to_ticks(t + 0.51));
    EXPECT_NEAR(m->net_voltage("U.fx.Q"), 1.0, 1e-12);
    // The capacitor-coupled input has settled on its bias: the output rests at 0 V even
    // at full gain (after the supply step it settles again).
    m->run_to(netlist::seconds_to_ticks(t + 1.0));
    EXPECT_NEAR(m->net_voltage("Q.IN"), 2.0, 1e-4);
    EXPECT_NEAR(m->net_voltage("Q.fx.Q"), 0.0, 1e-4);
}

// The package's list is read in pairs across it: pin 2 is A.CON and pin 16 A.VCC (in plain
// pin order the same list would put A.VCC on pin 2).
TEST(Mb4391, PackagePinsFollowThePairOrder) {
    auto m = models();
    netlist::builder &setup = m->setup();
    SUBMODEL(_MB4391_DIP, IC)
    m->options().allow_open_inputs = true;
    m->prepare();
    const netlist::prepared_netlist &nl = m->netlist();
    const struct {
        int pin;
        const char *term;
    } pins[] = {{1, "A.IN"},   {2, "A.CON"},  {3, "A.GND"},  {4, "NC.I"},   {5, "B.IN"},   {6, "B.CON"},
                {7, "B.GND"},  {8, "NC.I"},   {9, "NC.I"},   {10, "B.RO"},  {11, "B.OUT"}, {12, "B.VCC"},
                {13, "NC.I"},  {14, "A.RO"},  {15, "A.OUT"}, {16, "A.VCC"}};
    for (const auto &p : pins) {
        SCOPED_TRACE(p.pin);
        const int pin = nl.resolve("IC." + std::to_string(p.pin));
        ASSERT_GE(pin, 0);
        EXPECT_EQ(pin, nl.resolve(std::string("IC.") + p.term));
    }
    EXPECT_EQ(nl.resolve("IC.2"), nl.resolve("IC.A.fx.A1"));
    EXPECT_EQ(nl.resolve("IC.16"), nl.resolve("IC.A.fx.A2"));
    EXPECT_EQ(nl.resolve("IC.11"), nl.resolve("IC.B.Rout.2"));
    EXPECT_NE(nl.resolve("IC.1"), nl.resolve("IC.5"));
}
