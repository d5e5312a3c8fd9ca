// WAV loading: PCM data in, everything malformed refused with "Bad file format".
#include <cstring>
#include <string>

#include "audio_fixture.h"

namespace {

// Little WAV writer: chunks appended in the order given.
struct Wav {
    // Holds only the chunks. The RIFF header is added in bytes(), because its size field depends
    // on the final length of this buffer.
    std::vector<uint8_t> body;  // after "RIFF" size "WAVE"
    // A negative claimed means the size field gets the real data length. Any other value is
    // written as it is while the data stays unchanged, which is how a test makes a chunk lie. The
    // 64-bit type keeps large claims such as 0xFFFFFFF0 positive, so they are not taken for the
    // default.
    Wav& chunk(const char* id, const std::vector<uint8_t>& data, int64_t claimed = -1) {
        body.insert(body.end(), id, id + 4);
        put32(claimed < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(claimed));
        body.insert(body.end(), data.begin(), data.end());
        // RIFF chunks start on even offsets, and the pad byte is not counted in the size field:
        // three data bytes give a size of 3 followed by four bytes.
        if (data.size() & 1) body.push_back(0);
        return *this;
    }
    // The average byte rate (bytes 8 to 11) stays zero, so files that load here show that the
    // loader does not depend on it.
    Wav& fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, size_t size = 16) {
        std::vector<uint8_t> f(size);
        uint16_t align = static_cast<uint16_t>(channels * bits / 8);
        uint8_t v[16] = {uint8_t(tag), uint8_t(tag >> 8), uint8_t(channels), uint8_t(channels >> 8),
                         uint8_t(rate), uint8_t(rate >> 8), uint8_t(rate >> 16), uint8_t(rate >> 24),
                         0, 0, 0, 0, uint8_t(align), uint8_t(align >> 8), uint8_t(bits), uint8_t(bits >> 8)};
        // The smaller size bounds the copy on both sides. With size 14 the chunk ends before the
        // bits-per-sample field; a size above 16 would leave a zeroed tail.
        memcpy(f.data(), v, std::min<size_t>(size, 16));
        return chunk("fmt ", f);
    }
    void put32(uint32_t x) {
        for (int i = 0; i < 4; i++) body.push_back(static_cast<uint8_t>(x >> (8 * i)));
    }
    std::vector<uint8_t> bytes(int64_t riff_size = -1, const char* form = "WAVE") const {
        std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
        // The extra 4 counts the form type, which lies inside the RIFF size, unlike the "RIFF" tag
        // and the size field itself.
        uint32_t size = riff_size < 0 ? static_cast<uint32_t>(body.size() + 4) : static_cast<uint32_t>(riff_size);
        for (int i = 0; i < 4; i++) out.push_back(static_cast<uint8_t>(size >> (8 * i)));
        out.insert(out.end(), form, form + 4);
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }
};

std::vector<uint8_t> words(std::initializer_list<int16_t> w) {
    std::vector<uint8_t> b(w.size() * 2);
    // Copies in host byte order, which matches the little-endian samples of a WAV file on a
    // little-endian machine.
    memcpy(b.data(), std::data(w), b.size());
    return b;
}

class WavTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        aud_initialize();
        AudioInfo info{1, 0x0101, 22050};
        ASSERT_EQ(aud_open_device(&info), AUD_OK);
    }
    // Frees the previous result first, so one test can load several images. Clearing the pointer
    // keeps TearDown from freeing it again when a load fails.
    int Load(const std::vector<uint8_t>& image) {
        if (data_) aud_free_wave_file(data_);
        data_ = nullptr;
        return aud_load_wave_memory(image.data(), image.size(), &data_);
    }
    void TearDown() override {
        if (data_) aud_free_wave_file(data_);
        AudioTest::TearDown();
    }
    AudioData* data_ = nullptr;
};

TEST_F(WavTest, EightBitMonoBecomesSigned) {
    // Unsigned 8-bit samples have their middle at 0x80, so the conversion subtracts 128: 0xFF
    // becomes 0x7F and 0x00 becomes 0x80.
    ASSERT_EQ(Load(Wav().fmt(1, 1, 11025, 8).chunk("data", {0x80, 0xFF, 0x00, 0x81}).bytes()), AUD_OK);
    ASSERT_NE(data_, nullptr);
    EXPECT_EQ(data_->length, 4u);
    EXPECT_EQ(data_->rate, 11025);
    EXPECT_EQ(data_->format, 0);
    EXPECT_EQ(data_->data[0], 0x00);  // silence
    EXPECT_EQ(data_->data[1], 0x7F);
    EXPECT_EQ(data_->data[2], 0x80);
    EXPECT_EQ(data_->data[3], 0x01);
    EXPECT_NE(data_->handle, 0u);  // created through the mixer, playable
    // Reads four bytes past length, so the buffer has to be larger than the sample data and zeroed
    // there.
    for (int i = 4; i < 8; i++) EXPECT_EQ(data_->data[i], 0);  // guard
}

TEST_F(WavTest, SixteenBitStereoIsMixedDownToMono) {
    // Unknown chunks (odd-sized, padded) before the data are skipped.
    ASSERT_EQ(Load(Wav().fmt(1, 2, 44100, 16).chunk("LIST", {1, 2, 3})
                       .chunk("data", words({100, 300, -32768, -32767, 7, -8})).bytes()),
              AUD_OK);
    // Three stereo frames of 4 bytes each become three 2-byte samples.
    EXPECT_EQ(data_->length, 6u);
    EXPECT_EQ(data_->rate, 44100);
    EXPECT_EQ(data_->format, AUD_DATA_16BIT | AUD_DATA_STEREO);
    int16_t s[3];
    memcpy(s, data_->data, 6);
    EXPECT_EQ(s[0], 200);
    EXPECT_EQ(s[1], -32767);  // (-65535) / 2 truncated
    // (7 - 8) / 2 truncates to 0, where an arithmetic shift would give -1.
    EXPECT_EQ(s[2], 0);
    // Stereo 8-bit: unsigned bytes averaged, then made signed.
    ASSERT_EQ(Load(Wav().fmt(1, 2, 8000, 8).chunk("data", {0x80, 0x90, 0xFF, 0x01}).bytes()), AUD_OK);
    EXPECT_EQ(data_->length, 2u);
    // (0x80 + 0x90) / 2 = 0x88, less 0x80 is 0x08. The next pair sums to 0x100, so the addition
    // needs more than 8 bits.
    EXPECT_EQ(data_->data[0], 0x08);
    EXPECT_EQ(data_->data[1], 0x00);
}

TEST_F(WavTest, BadFilesAreRefused) {
    std::vector<uint8_t> pcm = {0x80, 0x80};
    struct Case { const char* what; std::vector<uint8_t> image; } cases[] = {
        {"not RIFF", [&] { auto b = Wav().fmt(1, 1, 22050, 8).chunk("data", pcm).bytes(); b[0] = 'X'; return b; }()},
        {"not WAVE", Wav().fmt(1, 1, 22050, 8).chunk("data", pcm).bytes(-1, "AVI ")},
        {"data before fmt", Wav().chunk("data", pcm).fmt(1, 1, 22050, 8).bytes()},
        {"fmt of 14 bytes", Wav().fmt(1, 1, 22050, 8, 14).chunk("data", pcm).bytes()},
        {"float format", Wav().fmt(3, 1, 22050, 32).chunk("data", pcm).bytes()},
        {"extensible format", Wav().fmt(0xFFFE, 1, 22050, 16).chunk("data", pcm).bytes()},
        {"24-bit", Wav().fmt(1, 1, 22050, 24).chunk("data", pcm).bytes()},
        {"4-bit", Wav().fmt(1, 1, 22050, 4).chunk("data", pcm).bytes()},
        {"no channels", Wav().fmt(1, 0, 22050, 8).chunk("data", pcm).bytes()},
        {"rate 0", Wav().fmt(1, 1, 0, 8).chunk("data", pcm).bytes()},
        {"rate 96000", Wav().fmt(1, 1, 96000, 8).chunk("data", pcm).bytes()},
        {"no data chunk", Wav().fmt(1, 1, 22050, 8).bytes()},
        {"file shorter than its RIFF size", Wav().fmt(1, 1, 22050, 8).chunk("LIST", pcm).bytes(1000)},
        {"empty", {}},
        {"header only", Wav().bytes()},
    };
    for (auto& c : cases) {
        // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the streamed
        // name tells which one failed.
        EXPECT_EQ(Load(c.image), AUD_ERR_BAD_FILE) << c.what;
        EXPECT_EQ(data_, nullptr) << c.what;
    }
}

// Sizes from the file are capped at what the file holds.
TEST_F(WavTest, LyingSizesAreCapped) {
    auto image = Wav().fmt(1, 1, 22050, 8).chunk("data", {1, 2, 3, 4, 5, 6}, 0xFFFFFFF0).bytes();
    ASSERT_EQ(Load(image), AUD_OK);
    EXPECT_EQ(data_->length, 6u);
    // A skipped chunk claiming more than the file: refused, not read past the end.
    EXPECT_EQ(Load(Wav().fmt(1, 1, 22050, 8).chunk("junk", {1, 2}, 0x7FFFFFFF).bytes()), AUD_ERR_BAD_FILE);
}

TEST_F(WavTest, LoadsFromAFileAtAnOffset) {
    ScratchDir dir;
    auto image = Wav().fmt(1, 1, 22050, 16).chunk("data", words({1234, -1234})).bytes();
    FILE* f = fopen("pack.bin", "wb");
    ASSERT_NE(f, nullptr);
    // Five bytes match the offset passed to the loader below and put the RIFF header at an odd
    // position.
    fwrite("JUNK!", 1, 5, f);
    fwrite(image.data(), 1, image.size(), f);
    fclose(f);
    // A local pointer, which TearDown does not know about, so the test frees it itself.
    AudioData* d = nullptr;
    ASSERT_EQ(aud_load_wave_file("pack.bin", &d, 5), AUD_OK);
    ASSERT_NE(d, nullptr);
    int16_t s[2];
    memcpy(s, d->data, 4);
    EXPECT_EQ(s[0], 1234);
    EXPECT_EQ(s[1], -1234);
    EXPECT_EQ(aud_free_wave_file(d), AUD_OK);
    EXPECT_EQ(aud_load_wave_file("pack.bin", &d, 0), AUD_ERR_BAD_FILE);
    // d still held the freed pointer before this call, so the failed load must have cleared it.
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(aud_load_wave_file("missing.wav", &d, 0), AUD_ERR_NO_FILE);
    // Offset 0 holds no RIFF header either, so this also shows that the missing output pointer is
    // reported ahead of the bad contents.
    EXPECT_EQ(aud_load_wave_file("pack.bin", nullptr, 0), AUD_ERR_BAD_PARAM);
}

}  // namespace
