// Input movies: the token stream, the file layout, playback through the input
// mapping, and the safety of loading.
#include <fstream>

#include "machine.h"

namespace {

class Movie : public Machine {
protected:
    void SetUp() override {
        Machine::SetUp();
        std::snprintf(Settings.short_name, sizeof Settings.short_name, "%s", "mv");
        gcs_def_iopl1 = 0x1003;
        GameConfig.keys[1][0] = 29;
        GameConfig.keys[1][7] = 75;
        GameConfig.keys[0][0] = 6;
    }
    std::vector<uint8_t> file(const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    std::vector<uint8_t> stream() const {
        return std::vector<uint8_t>(MovieStream.buffer, MovieStream.buffer + MovieStream.length);
    }
    static constexpr size_t SNAPSHOT = 205116 + 5;  // one CPU, no extra ranges
    void keys_for(int f) {
        std::memset(inp_key_state, 0, sizeof inp_key_state);
        if ((f / 7) % 3 == 0) inp_key_state[29] = 1;
        if (f >= 100 && f < 400) inp_key_state[75] = 1;
        if (f == 50 || f == 51) inp_key_state[6] = 1;
    }
};

// The stream a sequence of frames must give: per frame, the pending run when the
// frame differs (runs of 255 written as they fill), the changed bytes, the end mark.
std::vector<uint8_t> reference_stream(const std::vector<std::vector<uint8_t>>& frames) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> prev(16, 0xFF);
    int run = 0;
    for (const auto& f : frames) {
        if (f == prev) {
            if (++run == 256) {
                out.insert(out.end(), {0x20, 0xFF});
                run = 1;
            }
            continue;
        }
        if (run) out.insert(out.end(), {0x20, static_cast<uint8_t>(run)});
        run = 0;
        for (int i = 0; i < 16; i++)
            if (f[i] != prev[i]) out.insert(out.end(), {static_cast<uint8_t>(0x21 + i), f[i]});
        out.push_back(0x1F);
        prev = f;
    }
    return out;
}

}  // namespace

TEST_F(Movie, TokensOfChangesRunsAndLongRuns) {
    uint8_t frame[16];
    ASSERT_EQ(movie_record_start(frame, "t"), 0);
    std::vector<uint8_t> a(16, 0xFF), b(16, 0xFF);
    a[0] = 0xFE;
    b[2] = 0xFE;
    for (int i = 0; i < 3; i++) movie_write_frame(a.data());
    movie_write_frame(b.data());
    EXPECT_EQ(stream(), (std::vector<uint8_t>{0x21, 0xFE, 0x1F, 0x20, 0x02, 0x21, 0xFF, 0x23, 0xFE, 0x1F}));
    for (int i = 0; i < 255; i++) movie_write_frame(b.data());
    EXPECT_EQ(MovieStream.length, 10);  // 255 equal frames cost nothing yet
    movie_write_frame(b.data());
    EXPECT_EQ(MovieStream.length, 12);  // the 256th writes 0x20 0xFF
    EXPECT_EQ(MovieStream.run, 1);
    movie_record_stop();
}

TEST_F(Movie, SixHundredFramesRecordAndPlayBack) {
    for (size_t i = 0; i < 0x10000; i++) work[i] = static_cast<uint8_t>(i);
    m68k_ctx.pc = 0x4242;
    ASSERT_EQ(movie_record_start(input_frame, "six hundred"), 0);
    movie_state = 1;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<std::pair<uint8_t, uint8_t>> ports;
    for (int f = 0; f < 600; f++) {
        keys_for(f);
        input_poll();
        frames.emplace_back(input_frame, input_frame + 16);
        ports.emplace_back(io[0x1003], io[0x1001]);
    }
    ASSERT_EQ(movie_state, 1);
    EXPECT_EQ(stream(), reference_stream(frames));
    ASSERT_EQ(movie_record_stop(), 0);
    std::vector<uint8_t> recorded = stream();  // with the last run written at the stop
    movie_state = 0;

    std::vector<uint8_t> f = file(path("mv.mov"));
    ASSERT_EQ(f.size(), SNAPSHOT + 4 + recorded.size());
    EXPECT_EQ(std::string(f.begin(), f.begin() + 11), "six hundred");
    EXPECT_EQ(f[60 + 64] | f[60 + 65] << 8, 0x4242);  // the record's PC
    EXPECT_EQ(f[139580 + 0x1234], 0x34);               // work RAM
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + SNAPSHOT + 4, f.end()), recorded);

    // Playback restores the snapshot and replays the ports whatever the live keys.
    std::fill(work.begin(), work.end(), 0);
    m68k_ctx.pc = 0;
    ASSERT_EQ(movie_load(), 0);
    EXPECT_EQ(m68k_ctx.pc, 0x4242u);
    EXPECT_EQ(work[0x1234], 0x34);
    movie_play_start(input_frame);
    movie_state = 2;
    std::memset(inp_key_state, 0, sizeof inp_key_state);
    int last_played = -1;
    for (int i = 0; i < 600; i++) {
        input_poll();
        if (movie_state == 2) last_played = i;
        EXPECT_EQ(io[0x1003], ports[i].first) << i;
        EXPECT_EQ(io[0x1001], ports[i].second) << i;
        EXPECT_EQ(io[0x2003], 0xFF);  // DIP ports keep their live values
    }
    // Every recorded frame plays back; the stream ends with the last.
    EXPECT_EQ(last_played, 599);
    EXPECT_EQ(movie_state, 2);
    input_poll();
    EXPECT_EQ(movie_state, 0);
}

TEST_F(Movie, ShutdownEndsARecordingProperly) {
    ASSERT_EQ(movie_record_start(input_frame, nullptr), 0);
    movie_state = 1;
    inp_key_state[29] = 1;
    input_poll();
    EXPECT_FALSE(std::filesystem::exists(path("mv.mov")));  // still in its temporary file
    movie_shutdown();
    std::vector<uint8_t> f = file(path("mv.mov"));
    // Player 1 pressed; the unset player 2 and 3 ports record 0.
    const std::vector<uint8_t> expect = {0x21, 0xFE, 0x22, 0x00, 0x25, 0x00, 0x1F};
    ASSERT_EQ(f.size(), SNAPSHOT + 4 + expect.size());
    EXPECT_EQ(f[SNAPSHOT], expect.size());
    EXPECT_EQ(std::vector<uint8_t>(f.end() - 7, f.end()), expect);
}

TEST_F(Movie, ReaderRunsSkipsAndStops) {
    movie_init();
    // A 16-byte change token (0x82) carries its value in its second byte; the
    // rest of it is skipped.
    const uint8_t s[] = {0x21, 0x10, 0x1F, 0x20, 0x03, 0x82, 0x20, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                         0x1F, 0x05};
    std::memcpy(MovieStream.buffer, s, sizeof s);
    MovieStream.length = sizeof s;
    uint8_t frame[16];
    movie_play_start(frame);
    ASSERT_EQ(movie_read_frame(frame), 0);
    EXPECT_EQ(frame[0], 0x10);
    for (int i = 0; i < 3; i++) {  // R = 3: this frame and the next two unchanged
        ASSERT_EQ(movie_read_frame(frame), 0);
        EXPECT_EQ(frame[1], 0xFF);
    }
    ASSERT_EQ(movie_read_frame(frame), 0);
    EXPECT_EQ(frame[1], 0x20);
    EXPECT_EQ(movie_read_frame(frame), -1);  // 0x05 has size 0: the end, not a loop
}

TEST_F(Movie, NamesAndRefusedFiles) {
    EXPECT_EQ(movie_path(), path("mv.mov"));
    Settings.movie_slot = 3;
    EXPECT_EQ(movie_path(), path("mv.mo3"));
    Settings.movie_slot = -1;
    ASSERT_EQ(movie_record_start(input_frame, "x"), 0);
    ASSERT_EQ(movie_record_stop(), 0);
    std::vector<uint8_t> good = file(path("mv.mov"));
    auto put = [&](std::vector<uint8_t> d) {
        std::ofstream o(path("mv.mov"), std::ios::binary);
        o.write(reinterpret_cast<const char*>(d.data()), static_cast<std::streamsize>(d.size()));
    };
    m68k_ctx.pc = 0x777;
    std::vector<uint8_t> huge = good;
    huge[SNAPSHOT + 3] = 0x7F;  // stream length beyond the buffer
    std::vector<uint8_t> marker = good;
    marker[SNAPSHOT - 5] ^= 1;
    for (const auto& d : {std::vector<uint8_t>(good.begin(), good.end() - 1), huge, marker}) {
        put(d);
        EXPECT_EQ(movie_load(), -1);
        EXPECT_EQ(m68k_ctx.pc, 0x777u);
    }
    put(good);
    EXPECT_EQ(movie_load(), 0);
}

TEST_F(Movie, RandomStreamsEndWithoutReadingPastThem) {
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, static_cast<uint8_t>(seed >> 16); };
    for (int round = 0; round < 200; round++) {
        int32_t length = 1 + next() % 64;
        // The stream sits at the very end of the buffer, so a read past it would
        // leave the allocation.
        uint8_t* at = MovieStream.buffer + MOVIE_BUFFER_SIZE - length;
        for (int32_t i = 0; i < length; i++) at[i] = next();
        uint8_t frame[16];
        movie_play_start(frame);
        MovieStream.cursor = at;
        MovieStream.remaining = length;
        int frames = 0;
        while (movie_read_frame(frame) == 0) ASSERT_LT(++frames, 100000);
    }
}
