// Fuzz target: loading and playing an input movie. The first input byte chooses the
// machine (one CPU, or two CPUs with the multi-CPU snapshot); the next byte counts
// edits, in fuzz_apply_edits form, of a valid recorded movie's snapshot and header;
// every byte after them is the token stream played back, stored with its length as
// a recording stores it (so the reader meets the tokens the fuzzer makes). The
// movie is loaded, then played frame by frame through the input mapping until the
// stream ends; nothing may read or write outside a buffer, and playback must end.
#include "fuzz_machine.h"

#include "core/input/input_map.h"
#include "core/input/movie.h"

namespace {

FuzzMachine& machine() {
    static FuzzMachine m;
    return m;
}

void set_up_board(int cpus) {
    FuzzMachine& m = machine();
    m.reset();
    m.use_cpus(cpus);
    std::snprintf(Settings.short_name, sizeof Settings.short_name, "%s", "fz");
    gcs_def_iopl1 = 0x1003;
    gcs_def_iopl2 = 0x1007;
    GameConfig.keys[1][0] = 29;
    GameConfig.keys[0][0] = 6;
    movie_init();
}

// The snapshot part of a movie of this machine (everything before the stream
// length), taken from a short recording.
const std::vector<uint8_t>& snapshot(int cpus) {
    static std::vector<uint8_t> snaps[3];
    std::vector<uint8_t>& s = snaps[cpus];
    if (s.empty()) {
        set_up_board(cpus);
        uint8_t frame[16];
        if (movie_record_start(frame, "Fuzz") != 0) std::abort();
        movie_state = 1;
        for (int f = 0; f < 20; f++) {
            inp_key_state[29] = f % 3 == 0;
            input_poll();
        }
        if (movie_record_stop() != 0) std::abort();
        movie_state = 0;
        std::vector<uint8_t> file = machine().read("fz.mov");
        s.assign(file.begin(), file.end() - MovieStream.length - 4);
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 8192) return 0;
    int cpus = 1 + data[0] % 2;
    size_t edits = 4 * static_cast<size_t>(data[1] % 8);
    if (2 + edits > size) return 0;
    std::vector<uint8_t> file = fuzz_apply_edits(snapshot(cpus), data + 2, edits);
    const uint8_t* stream = data + 2 + edits;
    uint32_t length = static_cast<uint32_t>(size - 2 - edits);
    for (int i = 0; i < 4; i++) file.push_back(static_cast<uint8_t>(length >> (8 * i)));
    file.insert(file.end(), stream, stream + length);
    set_up_board(cpus);
    machine().write("fz.mov", file);
    try {
        if (movie_load() == 0) {
            uint8_t frame[16];
            movie_play_start(frame);
            movie_state = 2;
            // A stream of n bytes holds at most 255 frames per two bytes.
            for (uint32_t f = 0; movie_state == 2; f++) {
                if (f > 128u * (length + 2)) std::abort();  // playback must end
                input_poll();
            }
        }
    } catch (const FuzzExit&) {
        std::abort();
    }
    movie_state = 0;
    return 0;
}
