// Loads a generated packet and the input bank the 8-bit drivers read.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cpu68k/m68k.h"

inline std::vector<uint8_t> load_packet(const char* name) {
    std::ifstream in(std::string(VLD_S1E_PACKETS) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// A released input bank: every key up, DIP bytes 0xFF.
inline void released_inputs() {
    static uint8_t bank[0x10000];
    for (auto& b : bank) b = 0xFF;
    m68k_bank_ptr[0xC4] = bank;
}

inline uint32_t frame_hash(const void* p, size_t n) {
    uint32_t h = 0x811c9dc5u;
    for (size_t i = 0; i < n; i++) h = (h ^ static_cast<const uint8_t*>(p)[i]) * 16777619u;
    return h;
}

// Runs an exit report in a fresh temporary folder (as the program does at exit, with
// automation on so the state dump is written) and gives its standard-error text and the
// size of the dump `dump` it left there (-1 when there is none).
template <class Report>
std::string report_in_temp_dir(Report report, const char* dump, long long& dump_size) {
    char dir[] = "/tmp/vld_reportXXXXXX";
    dump_size = -1;
    if (!mkdtemp(dir)) return "mkdtemp failed";
    char old[4096];
    if (!getcwd(old, sizeof old) || chdir(dir) != 0) return "chdir failed";
    setenv("VLD_UI_EVENTS", "x", 1);
    testing::internal::CaptureStderr();
    report();
    std::string err = testing::internal::GetCapturedStderr();
    unsetenv("VLD_UI_EVENTS");
    struct stat st{};
    if (stat(dump, &st) == 0) dump_size = st.st_size;
    unlink(dump);
    if (chdir(old) != 0) return "chdir back failed";
    rmdir(dir);
    return err;
}
