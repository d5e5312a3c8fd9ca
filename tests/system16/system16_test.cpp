// System 16A, 16B and 18 board services: the System 16A I/O bank and its bridges, the
// System 16B sound-latch write by board, the System 18 sound CPU's byte for the main
// CPU and its exit line, the uPD7751 digest setting, the "-show" and "-perf"
// overlays of the render dispatcher, and the 68000 boards' presentation (the viewport
// rectangle, the vertical view turned either way with the overlays on it).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/gcs/gcs_cmd_define.h"  // the define values small_machine.h names
#include "small_machine.h"
#include "sound/snd_fixture.h"
#include "boards68k/fd1094.h"
#include "boards68k/mcu.h"
#include "core/config/settings.h"
#include "core/emu_main.h"
#include "core/emu_seams.h"
#include "core/frame_runner.h"
#include "cpu68k/m68k.h"
#include "platform/bitmap.h"
#include "sound/snd_commands.h"
#include "sound/snd_stream.h"
#include "video/video.h"

void gcs_cmd_board16a();

namespace {

// --- the System 16A I/O bank ---

class Board16aIo : public SndTest {
protected:
    SmallMachine m;
    void SetUp() override {
        SndTest::SetUp();
        m.build_map(0xFF);
        board16_reset_board();  // the upper table entries reach the bus of their 24-bit address
        gcs_cmd_board16a();      // the six bridges on bank 0xC4
        m.io[0x1001] = 0xFE;  // as the input mapping leaves them: panel, player 1, DIP 1
        m.io[0x1003] = 0x7F;
        m.io[0x2003] = 0xA5;
    }
};

TEST_F(Board16aIo, ReadsTheImageAndKeepsOnlyTheOutputBytes) {
    EXPECT_EQ(m68k_read_byte(0xC41001), 0xFEu);
    EXPECT_EQ(m68k_read_byte(0xC42003), 0xA5u);
    EXPECT_EQ(m68k_read_byte(0xC40FFF), 0xFFu) << "an offset nothing writes";
    m68k_write_byte(0xC40001, 0x12);
    m68k_write_byte(0xC43001, 0x34);
    m68k_write_byte(0xC41001, 0x00);  // an input: dropped
    m68k_write_byte(0xC40000, 0x56);  // not an output byte: dropped
    EXPECT_EQ(m.io[0x0001], 0x12);
    EXPECT_EQ(m.io[0x3001], 0x34);
    EXPECT_EQ(m.io[0x1001], 0xFE);
    EXPECT_EQ(m.io[0x0000], 0xFF);
    EXPECT_EQ(m68k_read_byte(0x12C40001), 0x12u) << "the top address byte is ignored";
}

TEST_F(Board16aIo, WordAndLongAccessesAreBytesHighFirst) {
    EXPECT_EQ(m68k_read_word(0xC41000) & 0xFFFF, 0xFFFEu);
    EXPECT_EQ(m68k_read_long(0xC41000), 0xFFFEFF7Fu);
    m68k_write_word(0xC40000, 0xAB12);  // high byte to 0x0000 (dropped), low to 0x0001
    EXPECT_EQ(m.io[0x0001], 0x12);
    EXPECT_EQ(m.io[0x0000], 0xFF);
    m68k_write_long(0xC42FFE, 0x01020304);  // bytes to 0x2FFE, 0x2FFF, 0x3000, 0x3001
    EXPECT_EQ(m.io[0x3001], 0x04);
    EXPECT_EQ(m.io[0x3000], 0xFF);
}

TEST_F(Board16aIo, ABankWithoutMemoryReadsFFAndKeepsNothing) {
    m68k_bank_ptr[0xC4] = m68k_unmapped_block;
    EXPECT_EQ(board16a_io_read(0xC41001), 0xFF);
    board16a_io_write(0xC40001, 0x00);
    EXPECT_EQ(m68k_unmapped_block[1], 0xFF);
}

// --- the System 16B sound-latch write ---

class SoundLatch : public SndTest {
protected:
    void SetUp() override {
        SndTest::SetUp();
        std::memset(snd_z80_ram, 0, sizeof snd_z80_ram);  // NOPs
        snd_z80_present = 1;
        snd_subboard_init(0);
        z80_context.iff1 = 0;  // the immediate interrupt does not test it
    }
};

TEST_F(SoundLatch, SignalsTheTimedBoardsAndInterruptsTheOthers) {
    struct Case {
        const char* board;
        uint8_t streamed;
        int32_t variant, b5797, profile;
        bool pending;
    };
    const Case cases[] = {
        {"board5704", 0, 0, 0, 0, false},
        {"streamed uPD7759", 1, 0, 0, 0, true},
        {"board5797 streamed", 1, 0, 1, 0, true},
        {"profile 3", 0, 0, 0, 3, true},
        {"board5358 variant 2", 0, 2, 0, 0, false},
        // Listed boards whose sound CPU runs directly: a pending mark would never be
        // taken, so the command interrupts at once.
        {"board5797 without the stream", 0, 0, 1, 0, false},
        {"board5358 variant 3 without the stream", 0, 3, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        snd_upd7759_streamed = c.streamed;
        board16_variant = c.variant;
        board16_5797 = c.b5797;
        board16_b12_profile = c.profile;
        snd_command_pending = 0;
        snd_command_writes = 0;
        z80_context.pc = 0x1234;
        z80_context.int_count = 0;
        board16_sound_latch_write(0x42);
        EXPECT_EQ(snd_command_latch, 0x42);
        EXPECT_EQ(snd_command_pending, c.pending ? 1 : 0);
        EXPECT_EQ(snd_command_writes, c.pending ? 1u : 0u);
        EXPECT_EQ(z80_context.int_count, c.pending ? 0u : 1u);
        EXPECT_EQ(z80_context.pc, c.pending ? 0x1234 : 0x38);
    }
}

TEST_F(SoundLatch, MethodZeroGoesThroughTheLatchOnlyOnSystem16BTypeBoards) {
    snd_z80_com_method = 0;
    snd_command_latch = 7;
    board16_fixed_banks = 1;  // a bank-mapper board
    snd_upd7759_streamed = 1;
    snd_deliver_command();
    EXPECT_EQ(snd_command_pending, 1) << "signalled by the board's latch";
    EXPECT_EQ(board16_sound_latch_writes, 1u);
    snd_command_pending = 0;
    c2_board_kind = 1;  // System C2 also fixes its banks, but has no such latch
    snd_deliver_command();
    EXPECT_EQ(snd_command_pending, 0);
    EXPECT_EQ(z80_context.int_count, 1u) << "the plain interrupt of method 0";
    EXPECT_EQ(board16_sound_latch_writes, 1u);
    c2_board_kind = 0;
    snd_z80_com_method = 1;  // a mailbox stays a mailbox
    uint8_t mailbox = 0;
    snd_z80_com_z80_ptr = &mailbox;
    snd_deliver_command();
    EXPECT_EQ(mailbox, 7);
    EXPECT_EQ(snd_command_pending, 0);
    snd_z80_com_z80_ptr = nullptr;
}

TEST_F(SoundLatch, WithoutASoundCpuOnlyTheLatchIsStored) {
    snd_z80_present = 0;
    board16_sound_latch_write(9);
    EXPECT_EQ(snd_command_latch, 9);
    EXPECT_EQ(z80_context.int_count, 0u);
    EXPECT_EQ(snd_command_pending, 0);
}

// --- System 18: the sound CPU's byte for the main CPU, the exit line ---

TEST_F(SoundLatch, TheSystem18SoundCpuWritesItsByteForTheMainCpu) {
    s18_board_kind = 1;
    s18_controls_kind = 1;
    snd_z80_type1_out(0xC7, 0x5A, nullptr);
    snd_z80_type1_out(0xDF, 0x3C, nullptr);
    EXPECT_EQ(s18_sound_to_main, 0x3C);
    EXPECT_EQ(s18_sound_to_main_writes, 2u);
    board16_sound_latch_write(1);
    testing::internal::CaptureStdout();
    s18_report_profile();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "S18 profile board=1 controls=1 i8751=0 sound_latch_writes=1 sound_to_main_writes=2 "
              "sound_to_main=3c\n");
}

// With an 8751, the same report is one line: the 8751's counters follow the board's.
TEST_F(SoundLatch, WithAn8751TheSystem18ExitReportIsOneLine) {
    s18_board_kind = 2;
    i8751_present = 1;
    I8751Context.pc = 0x0123;
    I8751Context.instruction_count = 5;
    I8751Context.cycle_total = 9;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    s18_report_profile();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "S18 profile board=2 controls=0 i8751=1 sound_latch_writes=0 sound_to_main_writes=0 "
              "sound_to_main=00 PC=0123 instructions=5 cycles=9 illegal=0 slices=0 interrupts=0 held=0 resets=0\n");
    EXPECT_EQ(err, "");
    i8751_present = 0;
}

// --- the uPD7751 digest setting ---

TEST(Upd7751Digest, TheSettingTextIsHexOrNothing) {
    struct Case {
        const char* text;
        int32_t result;
        uint32_t digest;
    };
    const Case cases[] = {
        {"", 0, 0},          {"   ", 0, 0},          {"6a3c1b52", 1, 0x6A3C1B52u}, {"0x6A3C1B52", 1, 0x6A3C1B52u},
        {" 0Xff \r", 1, 0xFF}, {"0", 1, 0},         {"123456789", 3, 0},          {"0x", 2, 0},
        {"12g4", 2, 0},      {"-1", 2, 0},          {"0x0x12", 2, 0},             {"0x123456789", 3, 0},
        {"12345678g", 2, 0},  // too long, but first of all no hex number
    };
    for (const Case& c : cases) {
        uint32_t d = 0;
        EXPECT_EQ(settings_parse_digest(c.text, &d), c.result) << '"' << c.text << '"';
        if (c.result == 1) {
            EXPECT_EQ(d, c.digest) << c.text;
        }
    }
}

// --- the "-show" and "-perf" overlays ---

class Overlays : public SndTest {
protected:
    SmallMachine m;
    Bitmap* work = nullptr;
    void SetUp() override {
        SndTest::SetUp();
        m.build_map(0xFF);
        work = bmp_create(1024, 400);
        vid_work_bitmap = work;
        vid_view_bitmap = bmp_create_sub(work, 352, 88, 320, 224);
    }
    void TearDown() override {
        bmp_destroy(vid_view_bitmap);
        bmp_destroy(work);
        vid_seam_init();
        SndTest::TearDown();
    }
    // Whether the text, drawn in the built-in font from (x, y) of the work bitmap, is
    // what pixel (x, y) gives there: the glyph's set pixels in the overlay slot, the
    // others untouched (0).
    template <class Pixel>
    static ::testing::AssertionResult shows_through(const std::string& text, int32_t x, int32_t y, Pixel pixel) {
        for (size_t k = 0; k < text.size(); k++) {
            const uint8_t* glyph = bmp_font_glyphs[static_cast<uint8_t>(text[k]) - 32];
            for (int32_t row = 0; row < 8; row++)
                for (int32_t col = 0; col < 8; col++) {
                    const uint8_t want = (glyph[row] & (0x80 >> col)) ? 255 : 0;
                    const uint8_t got = pixel(x + 8 * static_cast<int32_t>(k) + col, y + row);
                    if (got != want)
                        return ::testing::AssertionFailure()
                               << "'" << text << "' character " << k << " row " << row << " column " << col;
                }
        }
        return ::testing::AssertionSuccess();
    }
    // The same, read from the work bitmap itself.
    ::testing::AssertionResult shows(const std::string& text, int32_t x, int32_t y) {
        return shows_through(text, x, y, [this](int32_t px, int32_t py) { return work->rows[py][px]; });
    }
};

TEST_F(Overlays, TheMemoryWindowShowsEightCentredLines) {
    // Words at the end of work RAM and, after the 24-bit wrap, at the start of code.
    const uint8_t words[16] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0,
                               0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0xAB, 0xCD};
    std::memcpy(&m.work[0xFFF0], words, 16);
    m.code[1] = 0xCA;  // host-order words: 68000 address 0 is host byte 1
    m.code[0] = 0xFE;
    Settings.show_address = 0x12FFFFF0;  // cut to 24 bits
    const auto frames = emu_frame_counter;
    vid_render_frame();
    const std::string lines[3] = {"[fffff0]:  1234  5678  9abc  def0", "[fffff8]:  0001  0002  0003  abcd",
                                  "[0000]:  cafe  ffff  ffff  ffff"};
    for (int i = 0; i < 3; i++) {
        const int32_t x = (1024 - 8 * static_cast<int32_t>(lines[i].size())) / 2;
        EXPECT_TRUE(shows(lines[i], x, 112 + 24 * i)) << i;
    }
    const std::string last = "[0028]:  ffff  ffff  ffff  ffff";
    EXPECT_TRUE(shows(last, (1024 - 8 * static_cast<int32_t>(last.size())) / 2, 280)) << "the eighth line";
    EXPECT_EQ(work->rows[300][500], 0) << "nothing below the eighth line";
    EXPECT_EQ(emu_frame_counter, frames + 1);
}

TEST_F(Overlays, ThePerformanceLineAndNothingWithoutTheOptions) {
    vid_render_frame();
    for (int32_t y = 0; y < 400; y++)
        for (int32_t x = 0; x < 1024; x++) ASSERT_EQ(work->rows[y][x], 0) << x << "," << y;
    Settings.perf = 1;
    emu_perf_cpu_ticks = 1234567;
    emu_perf_sound_ticks = 42;
    snd_perf_update_ticks = 7;
    snd_frame_updates = 3;
    snd_stream.write = 999;
    vid_render_frame();
    EXPECT_TRUE(shows("1234567 0000042 0000007 0000003 0000999", 352, 88));
}

// --- the 68000 boards' presentation ---

// The work bitmap holds a pattern (a pixel tells where it came from) and the screen
// bitmap has the display size; what the render dispatcher presents is checked pixel by
// pixel against where the pattern says it must come from.
class Presentation : public Overlays {
protected:
    Bitmap* vertical = nullptr;
    static uint8_t pattern(int32_t x, int32_t y) { return static_cast<uint8_t>(x * 7 + y * 13 + 1); }
    void fill_pattern() {
        for (int32_t y = 0; y < 400; y++)
            for (int32_t x = 0; x < 1024; x++) work->rows[y][x] = pattern(x, y);
    }
    void screen(int32_t w, int32_t h) {
        if (bmp_screen) bmp_destroy(bmp_screen);  // forgets bmp_screen
        bmp_screen = bmp_create(w, h);
    }
    // A vertical game's bitmaps and presentation, as the start-up leaves them.
    void vertical_game(int32_t board18_kind) {
        emu_vertical = 1;
        s18_board_kind = board18_kind;
        if (!vertical) vertical = bmp_create(224, 320);
        bmp_clear(vertical);
        vid_vertical_bitmap = vertical;
        screen(224, 320);
        vid_select_present();
    }
    void TearDown() override {
        if (bmp_screen) bmp_destroy(bmp_screen);
        if (vertical) bmp_destroy(vertical);
        emu_vertical = 0;
        s18_board_kind = 0;
        vid_viewport = VidViewportRecord{};
        emu_center_x = emu_center_y = 0;
        Overlays::TearDown();
    }
};

TEST_F(Presentation, TheViewOrTheViewportRectangleAtTheFrameOffset) {
    struct Case {
        VidViewportRecord viewport;
        int32_t screen_w, screen_h, center_x, center_y;
        int32_t src_x, src_y, w, h;  // the work bitmap's rectangle that must be shown
    } cases[] = {
        {{0, 0, 0, 0}, 400, 300, 40, 38, 352, 88, 320, 224},       // no viewport: the view, centred
        {{16, 8, 288, 208}, 288, 208, 0, 0, 368, 96, 288, 208},    // x, y count from (352, 88)
        {{0, 24, 320, 200}, 320, 200, 0, 0, 352, 112, 320, 200},
    };
    for (const Case& c : cases) {
        fill_pattern();
        vid_viewport = c.viewport;
        emu_center_x = c.center_x;
        emu_center_y = c.center_y;
        screen(c.screen_w, c.screen_h);
        vid_select_present();
        vid_render_frame();
        for (int32_t y = 0; y < c.screen_h; y++)
            for (int32_t x = 0; x < c.screen_w; x++) {
                const int32_t vx = x - c.center_x, vy = y - c.center_y;
                const bool inside = vx >= 0 && vy >= 0 && vx < c.w && vy < c.h;
                ASSERT_EQ(bmp_screen->rows[y][x], inside ? pattern(c.src_x + vx, c.src_y + vy) : 0)
                    << "viewport x " << c.viewport.x << " y " << c.viewport.y << " at " << x << "," << y;
            }
    }
}

TEST_F(Presentation, AVerticalGameIsTurnedTheWayItsScreenIsMounted) {
    // Counter-clockwise on a System 16 board: the view's right column is the top row;
    // clockwise on System 18 kind 4: its left column is.
    for (const int32_t kind : {0, 4}) {
        fill_pattern();
        vertical_game(kind);
        vid_render_frame();
        for (int32_t y = 0; y < 320; y++)
            for (int32_t x = 0; x < 224; x++) {
                const int32_t vx = kind == 4 ? y : 319 - y, vy = kind == 4 ? 223 - x : x;
                ASSERT_EQ(bmp_screen->rows[y][x], pattern(352 + vx, 88 + vy))
                    << "kind " << kind << " at " << x << "," << y;
            }
    }
}

TEST_F(Presentation, TheOverlaysAreSeenTurnedOnAVerticalGame) {
    vertical_game(0);
    Settings.perf = 1;
    emu_perf_cpu_ticks = 7654321;
    Settings.show_address = 0x400;
    vid_render_frame();
    // The screen read back through the turn: work (x, y) of the view is screen column
    // y - 88, row 319 - (x - 352).
    auto turned = [](int32_t x, int32_t y) { return bmp_screen->rows[319 - (x - 352)][y - 88]; };
    EXPECT_TRUE(shows_through("7654321 ", 352, 88, turned)) << "the performance line";
    const std::string first = "[0400]:  ffff  ffff  ffff  ffff";
    EXPECT_TRUE(shows_through(first, (1024 - 8 * static_cast<int32_t>(first.size())) / 2, 112, turned))
        << "the memory window";
}

}  // namespace
