// The behavioural CA3080: one instance fed with an exact bias current (a VCCS), a pin-2
// voltage, a pin-3 voltage, a pin-7 voltage and a load on pin 6.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "circuits/ca3080.h"
#include "netlist/nl_macros.h"
#include "netlist/runtime/machine.h"

namespace {

struct Case {
    double bias;   // amperes into pin 5 (negative: drawn out of it)
    double v2, v3, v7;
    double load;   // ohms from pin 6 to GND
    double iout;   // expected amperes out of pin 6
};

void fixture(netlist::builder &setup) {
    setup.local_source("_CA3080_FAST_DIP", &circuit_model_ca3080_fast_dip);
    SUBMODEL(_CA3080_FAST_DIP, U1)
    SUBMODEL(_CA3080_FAST_DIP, U2)
    ANALOG_INPUT(V1, 1)
    ANALOG_INPUT(VM12, -12)
    ANALOG_INPUT(V2, 0)
    ANALOG_INPUT(V3, 0)
    ANALOG_INPUT(V7, 12)
    VCCS(IB, 1)  // the bias current, G amperes, into pin 5
    NET_C(IB.IP, V1)
    NET_C(IB.IN, IB.ON, GND)
    NET_C(IB.OP, U1.5)
    NET_C(U1.4, VM12)
    NET_C(U1.2, V2)
    NET_C(U1.3, V3)
    NET_C(U1.7, V7)
    RES(RL, 1000)
    NET_C(U1.6, RL.1)
    NET_C(RL.2, GND)
    // U2: its own bias, same inputs, its own load.
    VCCS(IB2, 1e-4)
    NET_C(IB2.IP, V1)
    NET_C(IB2.IN, IB2.ON, GND)
    NET_C(IB2.OP, U2.5)
    NET_C(U2.4, VM12)
    NET_C(U2.2, V2)
    NET_C(U2.3, GND)
    NET_C(U2.7, V7)
    RES(RL2, 1000)
    NET_C(U2.6, RL2.1)
    NET_C(RL2.2, GND)
}

double param_set(netlist::machine &m, const std::string &name, double v) {
    netlist::param_cast<double>(m.find_param(name))->set(v);
    return v;
}

TEST(Ca3080Fast, OutputCurrentTable) {
    // The bias VCCS gain cannot change after prepare, so each bias gets a machine of its own.
    const Case cases[] = {
        {100e-6, 10e-3, 0, 12, 33000, 19.2e-6},     // 19.2 x 100 uA x 10 mV
        {1e-3, 1.0, 0, 12, 1000, 0.5e-3},           // limited
        {1e-3, -1.0, 0, 12, 1000, -0.5e-3},         // limited the other way
        {0.5e-3, 1.0 / 19.2, 0, 12, 1000, 0.5e-3},  // the limit reached at 52.08 mV
        {0.0, 1.0, 0, 12, 1000, 0.0},               // no bias, no output
        {-100e-6, 10e-3, 0, 12, 1000, -19.2e-6},    // bias drawn out reverses the sign
        {100e-6, 0.0, 5.0, 12, 1000, 0.0},          // pin 3 acts only through RI
        {100e-6, 10e-3, 0, -3, 1000, 19.2e-6},      // pin 7 enters no term
        {100e-6, 10e-3, 0, 12, 10, 19.2e-6},        // the load does not change the current
        {100e-6, 10e-3, 0.2, 12, 1e6, 19.2e-6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "bias " << c.bias << " v2 " << c.v2 << " v3 " << c.v3 << " v7 " << c.v7 << " load " << c.load);
        netlist::machine m("t", nullptr, nullptr);
        fixture(m.setup());
        m.setup().param("IB.G", std::to_string(c.bias));
        m.setup().param("RL.R", std::to_string(c.load));
        m.prepare();
        m.reset();
        param_set(m, "V2.IN", c.v2);
        param_set(m, "V3.IN", c.v3);
        param_set(m, "V7.IN", c.v7);
        m.run_to(netlist::ticks_per_second / 1000);
        double iout = m.net_voltage("U1.6") / c.load;
        // Pin 5 sits near -12 V, so the solver's 1e-12 S floor on every node adds 12 pA.
        double bias = m.net_voltage("U1.5") - m.net_voltage("U1.4");
        EXPECT_NEAR(bias, c.bias, 2e-11);
        EXPECT_NEAR(iout, c.iout, 2e-6 * std::abs(c.iout) + 1e-9);
        double exact = std::max(-0.5e-3, std::min(0.5e-3, 19.2 * bias * c.v2));
        EXPECT_NEAR(iout, exact, 2e-6 * std::abs(exact) + 1e-15);  // the node floor again, on the load
        // The second instance sees the same pin-2 voltage with its own fixed 100 uA bias.
        double i2 = std::max(-0.5e-3, std::min(0.5e-3, 19.2 * 100e-6 * c.v2));
        EXPECT_NEAR(m.net_voltage("U2.6") / 1000, i2, 1e-6 * std::abs(i2) + 1e-9);
    }
}

}  // namespace
