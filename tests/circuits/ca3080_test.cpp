// The CA3080 models. The behavioural one: an instance fed with an exact bias current (a VCCS), a pin-2
// voltage, a pin-3 voltage, a pin-7 voltage and a load on pin 6.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "circuits/ca3080.h"
#include "netlist/nl_macros.h"
#include "netlist/runtime/machine.h"
#include "netlist/tools/dump.h"

namespace {

struct Case {
    double bias;   // amperes into pin 5 (negative: drawn out of it)
    double v2, v3, v7;
    double load;   // ohms from pin 6 to GND
    double iout;   // expected amperes out of pin 6
};

// One instance with its bias source (a VCCS from the 1 V input, gain = amperes) and its load
// RL<u> on pin 6; pin 3 on the given net.
void instance(netlist::builder &setup, const std::string &u, const std::string &gain, const std::string &pin3) {
    setup.submodel("_CA3080_FAST_DIP", u);
    setup.register_dev("VCCS", "IB" + u, {gain});
    setup.net_c("IB" + u + ".IP, V1");
    setup.net_c("IB" + u + ".IN, IB" + u + ".ON, GND");
    setup.net_c("IB" + u + ".OP, " + u + ".5");
    setup.net_c(u + ".4, VM12");
    setup.net_c(u + ".2, V2");
    setup.net_c(u + ".3, " + pin3);
    setup.net_c(u + ".7, V7");
    setup.register_dev("RES", "RL" + u, {"1000"});
    setup.net_c(u + ".6, RL" + u + ".1");
    setup.net_c("RL" + u + ".2, GND");
}

// U1 takes the case's bias, pin-3 voltage and load; U2 keeps 100 uA, pin 3 on GND and 1 kohm.
void fixture(netlist::builder &setup) {
    setup.local_source("_CA3080_FAST_DIP", &circuit_model_ca3080_fast_dip);
    ANALOG_INPUT(V1, 1)
    ANALOG_INPUT(VM12, -12)
    ANALOG_INPUT(V2, 0)
    ANALOG_INPUT(V3, 0)
    ANALOG_INPUT(V7, 12)
    instance(setup, "U1", "1", "V3");
    instance(setup, "U2", "1e-4", "GND");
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
        m.setup().param("IBU1.G", std::to_string(c.bias));
        m.setup().param("RLU1.R", std::to_string(c.load));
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

// The transistor-level amplifier against ngspice running the deck our simulator writes for
// the same circuit (the same inline transistor cards): 100 uA bias, V3 - V2 stepped from
// -100 mV to +100 mV in 20 mV steps of 0.5 ms, output into 1 kohm; the settled output
// of each step agrees within 2 % of the full scale (100 uA x 1 kohm).
TEST(Ca3080Slow, DcSweepAgainstNgspice) {
    namespace fs = std::filesystem;
    if (std::system("command -v ngspice > /dev/null 2>&1") != 0) GTEST_SKIP() << "ngspice is not installed";
    netlist::machine m("t", nullptr, nullptr);
    netlist::builder &setup = m.setup();
    setup.local_source("_CA3080_SLOW_DIP", &circuit_model_ca3080_slow_dip);
    SUBMODEL(_CA3080_SLOW_DIP, U1)
    ANALOG_INPUT(V12, 12)
    ANALOG_INPUT(VM12, -12)
    ANALOG_INPUT(VIABC, 0.0001)
    ANALOG_INPUT(VIN, -0.1)
    NET_C(U1.7, V12)
    NET_C(U1.4, VM12)
    VCCS(GB, 1)
    NET_C(GB.IP, VIABC)
    NET_C(GB.IN, GB.ON, GND)
    NET_C(GB.OP, U1.5)
    NET_C(U1.2, GND)
    RES(RF, 10000)  // slow edges: the device capacitances are left out on our side
    CAP(CF, 1e-8)
    NET_C(VIN, RF.1)
    NET_C(RF.2, CF.1, U1.3)
    NET_C(CF.2, GND)
    RES(RL, 1000)
    NET_C(U1.6, RL.1)
    NET_C(RL.2, GND)
    m.prepare();
    m.reset();

    const int steps = 11;
    std::string pwl = "PWL(0 -0.1";
    std::vector<double> ours;
    for (int k = 0; k < steps; ++k) {
        double vin = -0.1 + 0.02 * k;
        if (k) {
            param_set(m, "VIN.IN", vin);
            pwl += " " + std::to_string(k * 0.5e-3 - 1e-9) + " " + std::to_string(vin - 0.02) + " " + std::to_string(k * 0.5e-3) + " " + std::to_string(vin);
        }
        m.run_to(static_cast<netlist::netlist_time>((k + 1) * 0.5e-3 * 1e10) - 100000);  // 10 us before the next step
        ours.push_back(m.net_voltage("U1.6"));
    }
    pwl += ")";

    fs::path dir = fs::temp_directory_path() / ("vld_ca3080_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        std::ofstream deck(dir / "sweep.cir");
        deck << netlist::dump_ngspice(m, 1e-6, steps * 0.5e-3, {"U1.6"}, "sweep.txt", {{"VIN", pwl}}, 1e-7);
    }
    std::string cmd = "cd " + dir.string() + " && ngspice -b sweep.cir > sweep.log 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "ngspice failed, see " << dir;
    std::ifstream in(dir / "sweep.txt");
    std::vector<std::pair<double, double>> spice;
    double t, v;
    while (in >> t >> v) spice.push_back({t, v});
    ASSERT_FALSE(spice.empty());
    for (int k = 0; k < steps; ++k) {
        double at = (k + 1) * 0.5e-3 - 10e-6;
        auto it = std::lower_bound(spice.begin(), spice.end(), at, [](const auto &p, double x) { return p.first < x; });
        ASSERT_NE(it, spice.end());
        EXPECT_NEAR(ours[k], it->second, 0.02 * 0.1) << "V3 - V2 = " << -0.1 + 0.02 * k;
    }
    // The sweep spans the amplifier's range: saturated near +-Iabc at the ends.
    EXPECT_GT(ours.back(), 0.08);
    EXPECT_LT(ours.front(), -0.08);
    fs::remove_all(dir);
}
