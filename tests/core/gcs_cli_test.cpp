// The check and test modes of the built program: "veldrane --check-gcs FILE" run as
// a subprocess in a folder of its own, comparing both streams and the exit code,
// over every validator case (one small script per rule and per closing check).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/hash.h"

std::vector<std::tuple<std::string, std::string, std::string, uint32_t, std::string>> gcs_validator_cases();

namespace {

std::string program() { return std::string(VLD_TEST_BINARY_DIR) + "/../veldrane"; }
// One folder per test: ctest runs the tests of this file in parallel processes.
std::string work() {
    return std::string(VLD_TEST_BINARY_DIR) + "/gcs_cli_" +
           testing::UnitTest::GetInstance()->current_test_info()->name();
}

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

struct Outcome {
    int code;
    std::string out, err;
};

// Runs the program with args in the work folder, standard input closed.
Outcome run(const std::vector<std::string>& args) {
    std::string out_path = work() + "/out.txt", err_path = work() + "/err.txt";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(work().c_str()) != 0) _exit(100);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int nul = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || nul < 0) _exit(101);
        dup2(nul, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        std::string prog = program();
        argv.push_back(prog.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        setenv("VLD_HEADLESS", "1", 1);
        execv(prog.c_str(), argv.data());
        _exit(102);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out_path), slurp(err_path)};
}

class GcsProgram : public testing::Test {
protected:
    void SetUp() override {
        if (access(program().c_str(), X_OK) != 0) GTEST_SKIP() << "program not built: " << program();
        mkdir(work().c_str(), 0755);
    }
    void put(const std::string& name, const std::string& text) {
        std::ofstream(work() + "/" + name, std::ios::binary) << text;
    }
};

}  // namespace

TEST_F(GcsProgram, UsageForAMissingOrExtraArgument) {
    for (auto args : {std::vector<std::string>{"--check-gcs"}, std::vector<std::string>{"--test-gcs"},
                      std::vector<std::string>{"--check-gcs", "a.gcs", "b"}}) {
        Outcome o = run(args);
        EXPECT_EQ(o.code, 2);
        EXPECT_EQ(o.err, "Usage: --check-gcs FILE or --test-gcs FILE\n");
        EXPECT_EQ(o.out, "");
    }
}

TEST_F(GcsProgram, GoodScriptChecksOk) {
    put("good.gcs", "!REM Good\n.romsize 1\n.defram 0x30 64\n.game good\n.end\n");
    Outcome o = run({"--check-gcs", "good.gcs"});
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.out, "GCS CHECK OK\n");
    EXPECT_EQ(o.err, "");
}

TEST_F(GcsProgram, TestModeLoadsAndPrintsTheFingerprint) {
    put("good.gcs", "!REM Good\n.romsize 1\n.defram 0x30 64\n.game good\n.end\n");
    Outcome o = run({"--test-gcs", "good.gcs"});
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.out, "GCS LOAD OK 18b89dc5\n");  // FNV-1a over 3 x 64 KB of zeros
    EXPECT_EQ(o.err, "");
}

TEST_F(GcsProgram, EveryValidatorCaseReportsOnBothStreams) {
    auto cases = gcs_validator_cases();
    ASSERT_GT(cases.size(), 200u);
    for (const auto& [name, script, token, line, keyword] : cases) {
        put("case.gcs", script);
        Outcome o = run({"--check-gcs", "case.gcs"});
        std::string expect = "GCS case.gcs:" + std::to_string(line) + " ." + keyword + ": " + token + "\n";
        EXPECT_EQ(o.code, 2) << name;
        EXPECT_EQ(o.err, expect) << name;
        EXPECT_EQ(o.out, expect) << name;
    }
}

// The fingerprint of a load with real ROM files, against a figure derived apart:
// the two lanes interleave into 68000 words held in host order (the byte of the
// first file is the high byte, so it sits at the odd host offset), and the code
// is hashed once as code memory and once more as bank 0 of the memory map,
// followed by the 64 KB of zeroed RAM at bank 0x30.
TEST_F(GcsProgram, TestModeFingerprintFollowsTheRomBytes) {
    mkdir((work() + "/ROMS").c_str(), 0755);
    put("VELDRANE.INI", "[paths]\nroms=ROMS\n");
    put("roms.gcs", ".romsize 1\n.romload hi.bin lo.bin\n.defram 0x30 64\n.game roms\n.end\n");
    std::string hi(0x8000, 0), lo(0x8000, 0);
    for (size_t i = 0; i < hi.size(); i++) {
        hi[i] = static_cast<char>(i * 3 + (i >> 8));
        lo[i] = static_cast<char>(i * 5 + 1);
    }
    auto expected = [&] {
        std::string code(0x10000, 0);
        for (size_t k = 0; k < 0x8000; k++) {
            code[2 * k + 1] = hi[k];
            code[2 * k] = lo[k];
        }
        std::string zeros(0x10000, 0);
        uint32_t h = fnv1a(FNV1A_BASIS, code.data(), code.size());
        h = fnv1a(h, code.data(), code.size());
        h = fnv1a(h, zeros.data(), zeros.size());
        char text[40];
        std::snprintf(text, sizeof text, "GCS LOAD OK %08x\n", h);
        return std::string(text);
    };
    put("ROMS/hi.bin", hi);
    put("ROMS/lo.bin", lo);
    Outcome first = run({"--test-gcs", "roms.gcs"});
    EXPECT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(first.out, expected());
    EXPECT_EQ(run({"--test-gcs", "roms.gcs"}).out, first.out);  // the same files, the same print

    lo[0x1234] ^= 0x40;
    put("ROMS/lo.bin", lo);
    Outcome changed = run({"--test-gcs", "roms.gcs"});
    EXPECT_EQ(changed.out, expected());
    EXPECT_NE(changed.out, first.out);

    // In the test mode a ROM found nowhere is a script error, not a return to the selector.
    std::remove((work() + "/ROMS/lo.bin").c_str());
    Outcome missing = run({"--test-gcs", "roms.gcs"});
    EXPECT_EQ(missing.code, 2);
    EXPECT_EQ(missing.err, "GCS roms.gcs:2 .romload: ROM_MISSING_OR_ZIP_INVALID\n");
}
