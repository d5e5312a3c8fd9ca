// Shared set-up for the audio tests: a clean library, mixer, output driver and headless device
// on a fake clock, and a scratch folder for capture files.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/host_audio.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_window.h"
#include "sound/audio_lib.h"
#include "sound/mixer.h"
#include "sound/snd_headless.h"
#include "sound/wave_out.h"

inline void audio_reset_all() {
    aud_headless_reset();
    host_fake_set_ns(1000000000ull);
    aud_wo_pre_block = nullptr;
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override { audio_reset_all(); }
    void TearDown() override {
        if (aud_device_id != AUD_NO_DEVICE) aud_close_device();
        audio_reset_all();
    }
};

// Runs the test body inside a fresh scratch folder (capture files land there).
class ScratchDir {
public:
    ScratchDir() {
        char tmpl[] = "/tmp/vld_audio_XXXXXX";
        char* d = mkdtemp(tmpl);
        path_ = d ? d : "/tmp";
        char cwd[4096];
        old_ = getcwd(cwd, sizeof cwd) ? cwd : ".";
        if (chdir(path_.c_str()) != 0) path_ = old_;
    }
    ~ScratchDir() {
        if (chdir(old_.c_str()) != 0) return;
        std::string cmd = "rm -rf '" + path_ + "'";
        if (path_.rfind("/tmp/vld_audio_", 0) == 0 && system(cmd.c_str()) != 0) return;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_, old_;
};

inline std::vector<uint8_t> audio_read_file(const std::string& name) {
    std::vector<uint8_t> v;
    FILE* f = fopen(name.c_str(), "rb");
    if (!f) return v;
    uint8_t buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) v.insert(v.end(), buf, buf + n);
    fclose(f);
    return v;
}
