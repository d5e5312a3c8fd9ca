// circuit_run's board mode: a script of timed latch writes drives a board through the
// wrapper and the output lands in a WAV file of the right shape; bad scripts are refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "gvnet48/gvnet48_run.h"

namespace {

std::string tmp(const char *name) { return std::string(VLD_TEST_BINARY_DIR) + "/" + name; }

std::vector<uint8_t> slurp(const std::string &p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint32_t u32(const std::vector<uint8_t> &b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; }

int run(std::vector<std::string> args) {
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    testing::internal::CaptureStderr();
    const int rc = gvnet48_run_main(static_cast<int>(argv.size()), argv.data());
    testing::internal::GetCapturedStderr();
    return rc;
}

TEST(CircuitRunBoard, ScriptDrivesTheBoardIntoAWav) {
    const std::string script = tmp("spacewar_writes.txt"), wav = tmp("spacewar.wav");
    {
        std::ofstream s(script);
        s << "# switch the output stage off after a tenth of a second\n0.10 0 0x10\n0.05 0 0x03  # sorted by time\n";
    }
    ASSERT_EQ(run({"circuit_run", "--board", "spacewar", "--seconds", "0.2", "--script", script, "--wav", wav}), 0);
    const auto b = slurp(wav);
    ASSERT_EQ(b.size(), 44u + 2 * 4410);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(u32(b, 4), b.size() - 8);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32(b, 24), 22050u);
    EXPECT_EQ(u32(b, 40), 2u * 4410);
    auto sample = [&](size_t i) { return static_cast<int16_t>(b[44 + 2 * i] | b[45 + 2 * i] << 8); };
    int loud = 0, quiet_tail = 0;
    for (size_t i = 0; i < 2205; i++) loud += std::abs(sample(i)) > 30;
    for (size_t i = 2205 + 1100; i < 4410; i++) quiet_tail += std::abs(sample(i)) <= 1;
    EXPECT_GT(loud, 100);                          // power-on noise before the switch opens
    EXPECT_EQ(quiet_tail, 4410 - 2205 - 1100);     // silent once the output stage is cut off
}

TEST(CircuitRunBoard, RefusesBadArgumentsAndScripts) {
    const std::string script = tmp("bad_writes.txt");
    for (const char *line : {"0.1 0\n", "x 0 1\n", "0.1 0 256\n", "0.1 4 1\n", "-1 0 1\n", "0.1 0 1 extra\n"}) {
        std::ofstream(script) << line;
        EXPECT_EQ(run({"circuit_run", "--board", "frogs", "--seconds", "0.01", "--script", script}), 1) << line;
    }
    EXPECT_EQ(run({"circuit_run", "--board", "nosuch", "--seconds", "1"}), 2);
    EXPECT_EQ(run({"circuit_run", "--board", "frogs", "--seconds", "0"}), 2);
    EXPECT_EQ(run({"circuit_run", "--board"}), 2);
    EXPECT_EQ(run({"circuit_run", "--board", "3", "--seconds", "0.01", "--script", tmp("missing.txt")}), 1);
}

}  // namespace
