// Fuzz target: the uPD7751 firmware image, the one program file a script hands to a
// processor (the FD1094/FD1089 keys and the 8751 image are only stored so far; their
// files reach the program through the whole-load target). The first 1,024 input bytes
// are the firmware (the digest check is bypassed: a fuzzed image is taken as the
// supported one); the next byte chooses the speech ROM (32 KB or 128 KB, or none);
// the rest is a schedule of (command byte, control byte, cycles) triples the sound
// Z80 would send. The processor runs the image whatever it holds: every fetch, stack,
// register-bank and port access must stay inside the processor and the ROM.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cpu8/mcs48.h"
#include "sound/sound_seam.h"
#include "sound/upd7751.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1024 || size > 1024 + 1 + 3 * 512) return 0;
    static std::vector<uint8_t> speech;
    std::memcpy(snd_upd7751_firmware, data, 1024);
    const uint8_t rom_kind = size > 1024 ? data[1024] % 3 : 0;
    speech.assign(rom_kind == 2 ? 0x20000 : rom_kind == 1 ? 0x8000 : 0, 0);
    for (size_t i = 0; i < speech.size(); i++) speech[i] = static_cast<uint8_t>(i * 37 + (i >> 9));
    snd_speech_data = speech.empty() ? nullptr : speech.data();
    snd_speech_size = static_cast<uint32_t>(speech.size());
    snd_speech_upd7751 = 1;
    upd7751_init();
    upd7751_reset();
    upd7751_control(0x40 | 0x80);  // out of reset, running
    for (size_t i = 1025; i + 3 <= size; i += 3) {
        upd7751_command(data[i]);
        upd7751_control(data[i + 1]);
        mcs48_run(&upd7751_cpu, 1 + data[i + 2] * 4);
    }
    int8_t out[512];
    upd7751_resample(out, 512);
    snd_speech_data = nullptr;
    snd_speech_size = 0;
    snd_speech_upd7751 = 0;
    return 0;
}
