// Head On sub-networks against ngspice transients: the 555 astable (comparators and
// flip-flop as a hysteresis switch), the unity-gain Sallen-Key low pass and the resistor
// mixer. Skipped when ngspice is not installed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "sound/discrete_nodes.h"

namespace {

struct Trace {
    std::vector<double> t, v;
    double at(double time) const {  // linear interpolation
        size_t i = 1;
        while (i < t.size() && t[i] < time) i++;
        if (i >= t.size()) return v.back();
        double f = (time - t[i - 1]) / (t[i] - t[i - 1]);
        return v[i - 1] + f * (v[i] - v[i - 1]);
    }
};

// Runs a netlist body; returns the node's transient (time, value) as written by wrdata.
bool run_spice(const std::string& body, const std::string& node, double step, double stop, Trace* out) {
#ifndef VLD_NGSPICE
    return false;
#else
    char dir[] = "/tmp/vld_spice_XXXXXX";
    if (!mkdtemp(dir)) return false;
    const std::string cir = std::string(dir) + "/net.cir", dat = std::string(dir) + "/out.txt";
    {
        std::ofstream f(cir);
        f << "* sub-network\n" << body << "\n.control\ntran " << step << " " << stop << " uic\nwrdata " << dat << " v("
          << node << ")\nquit\n.endc\n.end\n";
    }
    const std::string cmd = std::string(VLD_NGSPICE) + " -b " + cir + " > " + dir + "/log.txt 2>&1";
    if (std::system(cmd.c_str()) != 0) return false;
    std::ifstream in(dat);
    double a, b;
    while (in >> a >> b) {
        out->t.push_back(a);
        out->v.push_back(b);
    }
    std::remove(cir.c_str());
    std::remove(dat.c_str());
    std::remove((std::string(dir) + "/log.txt").c_str());
    rmdir(dir);
    return out->t.size() > 10;
#endif
}

double rising_frequency(const std::vector<double>& t, const std::vector<double>& v, double level, double from) {
    double first = -1, last = -1;
    int n = 0;
    for (size_t i = 1; i < v.size(); i++)
        if (t[i] >= from && v[i - 1] < level && v[i] >= level) {
            double x = t[i - 1] + (level - v[i - 1]) / (v[i] - v[i - 1]) * (t[i] - t[i - 1]);
            if (first < 0) first = x;
            else n++;
            last = x;
        }
    return n ? n / (last - first) : 0.0;
}

#define NEED_SPICE(ok)                                                                  \
    if (!(ok)) GTEST_SKIP() << "ngspice is not installed (Debian package ngspice): comparison skipped"

}  // namespace

// The Head On siren's astable with R1 at 35 kOhm and 200 kOhm, R2 100 kOhm, C 10 nF.
TEST(Ngspice, Astable555) {
    for (double r1 : {35000.0, 200000.0}) {
        Trace sp;
        char body[512];
        std::snprintf(body, sizeof body,
                      "V1 vcc 0 12\nR1 vcc a %g\nR2 a c 100k\nC1 c 0 10n ic=0\nS1 a 0 c 0 s555\n"
                      ".model s555 sw vt=6 vh=2 ron=1 roff=1e12\n",
                      r1);
        NEED_SPICE(run_spice(body, "c", 1e-6, 0.06, &sp));
        const double f_spice = rising_frequency(sp.t, sp.v, 6.0, 0.005);

        const discrete_555_desc d = {1, 12, -1, 11.5};  // output: the capacitor voltage
        discrete_dsd_555_astbl_node a(&d);
        a.set_const(0, 1);
        a.set_const(1, r1);
        a.set_const(2, 100000);
        a.set_const(3, 1e-8);
        a.set_const(4, -1);
        a.reset();
        std::vector<double> t, v;
        for (int i = 0; i < 48000 * 6 / 100; i++) {
            a.step();
            t.push_back((i + 1) / 48000.0);
            v.push_back(a.m_output);
        }
        const double f_model = rising_frequency(t, v, 6.0, 0.005);
        ASSERT_GT(f_spice, 0);
        std::printf("  R1 %.0f: model %.2f Hz, ngspice %.2f Hz\n", r1, f_model, f_spice);
        EXPECT_NEAR(f_model / f_spice, 1.0, 0.03) << "R1 " << r1 << ": model " << f_model << " Hz, ngspice " << f_spice;
    }
}

// The crash filter: unity-gain Sallen-Key, R1 = R2 = 15 kOhm, C1 (feedback) 470 nF,
// C2 (to ground) 47 nF, driven by a 1 V step at 1 ms.
TEST(Ngspice, SallenKeyStepResponse) {
    Trace sp;
    NEED_SPICE(run_spice("Vin in 0 PWL(0 0 1m 0 1.001m 1)\nR1 in n1 15k\nR2 n1 n2 15k\nC1 n1 out 470n\n"
                         "C2 n2 0 47n\nE1 out 0 n2 0 1\n",
                         "out", 5e-6, 0.04, &sp));
    discrete_sallen_key_desc d = {15000, 15000, 0, 0, 0, 4.7e-7, 4.7e-8, 0, 0, 0, 0};
    discrete_dst_sallen_key_node sk(&d);
    double x = 0;
    sk.set_const(0, 1);
    sk.set_ref(1, &x);
    sk.set_const(2, 1);
    sk.reset();
    double worst = 0;
    for (int i = 0; i < 48 * 40; i++) {
        const double t = i / 48000.0;
        x = t >= 0.001 ? 1.0 : 0.0;
        sk.step();
        if (t > 0.0015) worst = std::max(worst, std::fabs(sk.m_output - sp.at(t)));
    }
    std::printf("  largest difference %.4f V for a 1 V step\n", worst);
    EXPECT_LT(worst, 0.04) << "largest difference from ngspice (V, for a 1 V step)";
}

// The output mixer's resistor network: inputs through 130k, 130k, 100k, 100k and 10k into
// a 100k load, driven by a ramp and a sine.
TEST(Ngspice, ResistorMixer) {
    Trace sp;
    NEED_SPICE(run_spice("V1 i1 0 PWL(0 0 10m 12)\nV2 i2 0 SIN(6 6 200)\nV3 i3 0 4\nV4 i4 0 PWL(0 12 10m 0)\n"
                         "V5 i5 0 SIN(0 1 1k)\nR1 i1 o 130k\nR2 i2 o 130k\nR3 i3 o 100k\nR4 i4 o 100k\n"
                         "R5 i5 o 10k\nRL o 0 100k\n",
                         "o", 2e-6, 0.01, &sp));
    const discrete_mixer_desc d = {0, {130000, 130000, 100000, 100000, 10000}, {}, {}, 0, 100000, 0, 0, 0, 1};
    discrete_dst_mixer_node m(&d, 5);
    double in[5];
    m.set_const(0, 1);
    for (int i = 0; i < 5; i++) m.set_ref(i + 1, &in[i]);
    m.reset();
    double worst = 0, span = 0;
    for (int i = 0; i < 480; i++) {
        const double t = i / 48000.0;
        in[0] = 12 * t / 0.01;
        in[1] = 6 + 6 * std::sin(2 * M_PI * 200 * t);
        in[2] = 4;
        in[3] = 12 - 12 * t / 0.01;
        in[4] = std::sin(2 * M_PI * 1000 * t);
        m.step();
        worst = std::max(worst, std::fabs(m.m_output - sp.at(t)));
        span = std::max(span, std::fabs(sp.at(t)));
    }
    std::printf("  largest difference %.2e of the output span\n", worst / span);
    EXPECT_LT(worst / span, 0.01);
}
