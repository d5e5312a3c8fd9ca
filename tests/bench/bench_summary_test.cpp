// The benchmark run behind `make bench` (tools/bench_summary.py --run): every benchmark
// binary of a build folder runs, one table sums up their results, and the run fails
// when a binary fails or leaves its results unreadable, after showing the others.
// The binaries here are small shell scripts standing in for benchmark programs.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status;
    std::string output;
};

class BenchRun : public testing::Test {
protected:
    fs::path build;
    void SetUp() override {
        if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 not found";
        build = fs::path(VLD_TEST_BINARY_DIR) / "bench_run" /
                testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(build);
        fs::create_directories(build / "bench");
    }
    // A stand-in benchmark binary: it writes `json` to the file named by
    // --benchmark_out and ends with `code`.
    void binary(const std::string& name, const std::string& json, int code) {
        const fs::path p = build / "bench" / name;
        std::ofstream(p) << "#!/bin/sh\nfor a; do case $a in --benchmark_out=*) out=${a#*=};; esac; done\n"
                         << "cat > \"$out\" <<'EOF'\n" << json << "\nEOF\nexit " << code << "\n";
        fs::permissions(p, fs::perms::owner_all);
    }
    static std::string result(const std::string& name, double rate) {
        return "{\"benchmarks\": [{\"name\": \"" + name + "\", \"run_name\": \"" + name +
               "\", \"run_type\": \"iteration\", \"frames/s\": " + std::to_string(rate) +
               ", \"realtime_x\": " + std::to_string(rate / 60) + "}]}";
    }
    static Outcome run(const std::string& args) {
        const std::string cmd = "python3 " VLD_SOURCE_DIR "/tools/bench_summary.py " + args + " 2>&1";
        Outcome o{-1, ""};
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return o;
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) o.output.append(buf, n);
        const int raw = pclose(p);
        o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return o;
    }
};

TEST_F(BenchRun, EveryBinaryRunsAndTheTableHoldsTheirRows) {
    binary("a_bench", result("BM_A/1", 3000), 0);
    binary("b_bench", result("BM_B/2", 600), 0);
    const Outcome o = run("--run " + build.string());
    EXPECT_EQ(o.status, 0) << o.output;
    EXPECT_NE(o.output.find("BM_A/1"), std::string::npos) << o.output;
    EXPECT_NE(o.output.find("BM_B/2"), std::string::npos) << o.output;
    EXPECT_NE(o.output.find("50.0x"), std::string::npos) << o.output;   // 3000 frames/s over 60
    EXPECT_TRUE(fs::exists(build / "bench" / "results" / "b_bench.json"));
}

// A binary that stops part way (its JSON left open) and one that ends with an error
// but writes whole results: both are named and fail the run; the others' rows stay.
TEST_F(BenchRun, FailedBinaryFailsTheRunAfterTheTable) {
    binary("a_bench", result("BM_A/1", 3000), 0);
    binary("b_bench", "{\"benchmarks\": [{\"name\": \"BM_B/1\",", 1);
    binary("c_bench", result("BM_C/1", 120), 3);
    const Outcome o = run("--run " + build.string());
    EXPECT_EQ(o.status, 1) << o.output;
    EXPECT_NE(o.output.find("BM_A/1"), std::string::npos) << o.output;
    EXPECT_NE(o.output.find("BM_C/1"), std::string::npos) << o.output;
    EXPECT_NE(o.output.find("failed: b_bench (exit 1)"), std::string::npos) << o.output;
    EXPECT_NE(o.output.find("failed: c_bench (exit 3)"), std::string::npos) << o.output;
    EXPECT_NE(o.output.find("b_bench.json"), std::string::npos) << o.output;   // named as unreadable
}

// Summarising files alone: an unreadable one fails the summary though others were read.
TEST_F(BenchRun, UnreadableResultFileFailsTheSummary) {
    const fs::path good = build / "good.json", open_file = build / "open.json";
    std::ofstream(good) << result("BM_A/1", 3000);
    std::ofstream(open_file) << "{\"benchmarks\": [";
    EXPECT_EQ(run(good.string()).status, 0);
    const Outcome o = run(good.string() + " " + open_file.string());
    EXPECT_EQ(o.status, 1) << o.output;
    EXPECT_NE(o.output.find("BM_A/1"), std::string::npos) << o.output;
}

}  // namespace
