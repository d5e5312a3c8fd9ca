// The Head On discrete network (src/sound/headon.cpp) as a whole against an ngspice deck of
// the same network as a circuit (tests/netlist/decks/21_headon_motors.cir): both motors
// from their latch bits through the ramps, the current-controlled 555s and the counters,
// into the final mixer and its output coupling, under one latch script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "netlist/nl_test_util.h"
#include "sound/headon.h"

namespace {

constexpr int k_rate = 48000;
constexpr double k_seconds = 1.2;

// Bit 6 (motors) from 50 ms, bit 0 (motor 1 pitch) from 50 ms to 600 ms, bit 3 (motor 2
// pitch) from 300 ms to 900 ms: the same script as the deck's PWL sources.
int latch_at(int sample) {
  const double t = static_cast<double>(sample) / k_rate;
  int v = 0;
  if (t >= 0.05) v |= 0x40;
  if (t >= 0.05 && t < 0.6) v |= 0x01;
  if (t >= 0.3 && t < 0.9) v |= 0x08;
  return v;
}

struct run {
  std::vector<double> out, motor1, motor2;  // mixer output, the two 555 outputs
};

run run_headon() {
  headon_circuit c;
  c.reset();
  run r;
  int last = -1;
  for (int s = 0; s < static_cast<int>(k_seconds * k_rate); ++s) {
    const int v = latch_at(s);
    if (v != last) {
      for (int b = 0; b < 7; ++b) c.L[b] = (v >> b) & 1;
      last = v;
    }
    c.step48k();
    r.out.push_back(c.gW);
    r.motor1.push_back(c.gC);
    r.motor2.push_back(c.gI);
    // The inputs the deck holds constant for this script.
    EXPECT_EQ(c.gOsc1, 12.0);
    EXPECT_EQ(c.gOsc2, 12.0);
    EXPECT_EQ(c.gQ5, 0.0);
    EXPECT_EQ(c.gV12, 0.0);
  }
  return r;
}

// The deck writes the mixer output and the two 555 outputs (each with its time column).
run run_ngspice() {
  run r;
  for (const auto &row : nltest::ngspice_rows("21_headon_motors"))
    if (row.size() >= 6) {
      r.out.push_back(row[1]);
      r.motor1.push_back(row[3]);
      r.motor2.push_back(row[5]);
    }
  return r;
}

std::vector<double> rising_edges(const std::vector<double> &x, double level) {
  std::vector<double> r;
  for (std::size_t i = 1; i < x.size(); ++i)
    if (x[i - 1] < level && x[i] >= level) r.push_back(static_cast<double>(i) / k_rate);
  return r;
}

// The tone: the signal less its 20 ms moving mean.
std::vector<double> tone(const std::vector<double> &x) {
  std::vector<double> y(x.size());
  const std::size_t w = k_rate / 50;
  double s = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    s += x[i];
    if (i >= w) s -= x[i - w];
    y[i] = x[i] - s / static_cast<double>(std::min(i + 1, w));
  }
  return y;
}

}  // namespace

// In 100 ms windows: each motor's 555 switches as often, with its mean period within 3 %
// where it runs at all briskly (the current-controlled oscillator near its stall point
// magnifies millivolts of control voltage); the mixer output's tone within 5 % rms while
// motor 1 runs briskly, and its mean within 50 mV.
TEST(netlist_headon, whole_network_against_ngspice) {
  if (!nltest::have_ngspice())
    GTEST_SKIP() << "ngspice is not installed (Debian package ngspice): the Head On network is not compared";
  run h = run_headon(), s = run_ngspice();
  ASSERT_EQ(s.out.size(), h.out.size()) << "ngspice produced no data";
  for (auto [hm, sm, name] : {std::tuple{&h.motor1, &s.motor1, "motor 1"}, std::tuple{&h.motor2, &s.motor2, "motor 2"}}) {
    std::vector<double> eh = rising_edges(*hm, 5.4), es = rising_edges(*sm, 5.4);
    EXPECT_EQ(eh.size(), es.size()) << name;
    for (double t0 = 0; t0 < k_seconds - 1e-9; t0 += 0.1) {
      auto in_window = [&](const std::vector<double> &e) {
        std::vector<double> w;
        for (double x : e)
          if (x >= t0 && x < t0 + 0.1) w.push_back(x);
        return w;
      };
      std::vector<double> wh = in_window(eh), ws = in_window(es);
      EXPECT_NEAR(static_cast<double>(wh.size()), static_cast<double>(ws.size()), 1.0) << name << " at " << t0;
      if (wh.size() >= 5 && ws.size() >= 5) {
        double ph = (wh.back() - wh.front()) / static_cast<double>(wh.size() - 1);
        double ps = (ws.back() - ws.front()) / static_cast<double>(ws.size() - 1);
        EXPECT_NEAR(ph, ps, 0.03 * ps) << name << " at " << t0;
      }
    }
  }
  std::vector<double> th = tone(h.out), ts = tone(s.out);
  const std::vector<double> edges1 = rising_edges(s.motor1, 5.4);
  for (double t0 = 0.3; t0 < k_seconds - 1e-9; t0 += 0.1) {
    const auto brisk = std::count_if(edges1.begin(), edges1.end(), [&](double x) { return x >= t0 && x < t0 + 0.1; }) >= 5;
    const int a = static_cast<int>(t0 * k_rate), b = static_cast<int>((t0 + 0.1) * k_rate);
    double rh = 0, rs = 0, mh = 0, ms = 0;
    for (int i = a; i < b; ++i) {
      rh += th[i] * th[i];
      rs += ts[i] * ts[i];
      mh += h.out[i];
      ms += s.out[i];
    }
    rh = std::sqrt(rh / (b - a));
    rs = std::sqrt(rs / (b - a));
    std::printf("Head On %.1f s: tone rms %.4f (ngspice %.4f), mean %.4f (ngspice %.4f)\n", t0, rh, rs, mh / (b - a),
                ms / (b - a));
    if (brisk) {
      EXPECT_NEAR(rh, rs, 0.05 * rs) << t0;
    }
    EXPECT_NEAR(mh / (b - a), ms / (b - a), 0.05) << t0;
  }
}
