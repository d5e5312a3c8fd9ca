// Hotkeys: debounce, order, the pause loop on the fake clock, quick states, movie
// keys and snapshot names.
#include "machine.h"
#include "menu_answer.h"

namespace {

constexpr uint64_t FRAME_NS = 1000000000ull / 60;

class Hotkeys : public Machine {
protected:
    void SetUp() override {
        Machine::SetUp();
        win_set_frame_rate(60);
        win_reset_clock();
    }
    // Frames done and frames due both at n.
    void at_frame(uint32_t n) {
        host_fake_set_ns(n * FRAME_NS + n + 1000);
        emu_frames_done = n;
    }
    void press(std::initializer_list<int> codes) {
        std::memset(inp_key_state, 0, sizeof inp_key_state);
        for (int c : codes) inp_key_state[c] = 1;
    }
};

}  // namespace

TEST_F(Hotkeys, DebounceAndTheBackgroundToggle) {
    press({62});  // F4
    std::vector<int32_t> seen;
    for (uint32_t f = 0; f <= 33; f++) {
        at_frame(f);
        emu_handle_hotkeys();
        seen.push_back(vid_background_enabled);
    }
    EXPECT_EQ(seen[10], 1);     // nothing in the first ten frames
    EXPECT_EQ(seen[11], 0xFE);  // then once
    EXPECT_EQ(seen[21], 0xFE);
    EXPECT_EQ(seen[22], 0xFF);  // and again every 11 frames while held
    EXPECT_EQ(seen[33], 0xFE);
    EXPECT_EQ(emu_hotkey_stamps[4], 33u);
}

TEST_F(Hotkeys, MenuComesBeforePauseAndHidesIt) {
    press({59, 25});
    at_frame(20);
    MenuAnswer answer("5 K 59 0\n5 K 25 0\n20 P 300 300 2\n25 P 300 300 0\n");  // right click: back to the game
    emu_handle_hotkeys();
    EXPECT_EQ(emu_hotkey_stamps[0], 20u);
    EXPECT_EQ(emu_hotkey_stamps[2], 0u);
    EXPECT_EQ(emu_get_pause_depth(), 0);
}

TEST_F(Hotkeys, HeldPauseKeyTogglesAfterElevenFrames) {
    press({25});
    at_frame(20);
    uint32_t redraws = static_cast<uint32_t>(emu_frame_counter);
    emu_handle_hotkeys();  // pauses, then the pause loop runs on the fake clock
    EXPECT_EQ(emu_get_pause_depth(), 0);
    EXPECT_EQ(emu_hotkey_stamps[2], 31u);
    EXPECT_GE(emu_frames_done, 31u);
    EXPECT_GT(static_cast<uint32_t>(emu_frame_counter), redraws);  // the frame was redrawn while paused
}

TEST_F(Hotkeys, PauseKeyOfThePre16Kind11IsF10) {
    board16_pre16_kind = 11;
    press({25});
    at_frame(20);
    emu_handle_hotkeys();
    EXPECT_EQ(emu_hotkey_stamps[2], 0u);
    press({68});
    emu_handle_hotkeys();
    EXPECT_EQ(emu_hotkey_stamps[2], 31u);
}

TEST_F(Hotkeys, ExitKeyClearsThePause) {
    emu_pause_depth = 2;
    emu_hotkeys[1] = 1;
    press({1});
    at_frame(40);
    emu_handle_hotkeys();
    EXPECT_EQ(emu_get_pause_depth(), 0);
    EXPECT_EQ(emu_hotkey_stamps[1], 40u);
}

TEST_F(Hotkeys, QuicksaveAndQuickload) {
    std::snprintf(Settings.short_name, sizeof Settings.short_name, "%s", "qs");
    work[3] = 0x31;
    press({63});  // F5
    at_frame(20);
    emu_handle_hotkeys();
    EXPECT_TRUE(std::filesystem::exists(path("qs.saq")));
    work[3] = 0;
    press({65});  // F7
    emu_handle_hotkeys();
    EXPECT_EQ(work[3], 0x31);
    EXPECT_EQ(emu_get_pause_depth(), 0);
    s18_board_kind = 1;  // refused family: nothing written
    std::filesystem::remove(path("qs.saq"));
    press({63});
    at_frame(40);
    emu_handle_hotkeys();
    EXPECT_FALSE(std::filesystem::exists(path("qs.saq")));
}

TEST_F(Hotkeys, MovieKeys) {
    press({67});  // F9: record
    at_frame(20);
    emu_handle_hotkeys();
    EXPECT_EQ(movie_state, 1);
    press({87});  // F11 while recording: nothing
    emu_handle_hotkeys();
    EXPECT_EQ(movie_state, 1);
    press({67});
    at_frame(40);
    emu_handle_hotkeys();
    EXPECT_EQ(movie_state, 0);
    EXPECT_TRUE(std::filesystem::exists(path("noname.mov")));
    press({87});
    at_frame(60);
    emu_handle_hotkeys();
    EXPECT_EQ(movie_state, 2);
    press({67});  // record while playing: only a pause and a resume
    at_frame(80);
    emu_handle_hotkeys();
    EXPECT_EQ(movie_state, 2);
    EXPECT_EQ(emu_get_pause_depth(), 0);
    press({87});
    at_frame(100);
    emu_handle_hotkeys();
    EXPECT_EQ(movie_state, 0);
}

TEST(SnapshotNames, ShortNamesAndNumbers) {
    EXPECT_EQ(emu_snapshot_file_name("outrun", 0), "outrun00.PCX");
    EXPECT_EQ(emu_snapshot_file_name("outrun", 1), "outrun01.PCX");
    EXPECT_EQ(emu_snapshot_file_name("shinobi1", 0), "shinob00.PCX");
    EXPECT_EQ(emu_snapshot_file_name("abcdefg", 7), "abcde07.PCX");
    EXPECT_EQ(emu_snapshot_file_name("outrun", 100), "outrun100.PCX");
}

TEST_F(Hotkeys, SnapshotSkipsExistingFilesAndReportsFailure) {
    std::snprintf(Settings.short_name, sizeof Settings.short_name, "%s", "outrun");
    vid_work_bitmap = bmp_create(1024, 400);
    vid_view_bitmap = bmp_create_sub(vid_work_bitmap, 352, 88, 320, 224);
    { std::FILE* f = std::fopen(path("outrun00.PCX").c_str(), "wb"); std::fclose(f); }
    EXPECT_EQ(emu_save_snapshot(), 0);
    EXPECT_EQ(emu_snapshot_number, 1);
    EXPECT_GT(std::filesystem::file_size(path("outrun01.PCX")), 128u);
    // A missing folder is made, but not a missing parent outside the program's folders.
    std::snprintf(PathSettings.pcx_folder, 80, "%s", (dir / "missing/deeper/").string().c_str());
    EXPECT_EQ(emu_save_snapshot(), -1);  // not "SAVED"
    EXPECT_EQ(emu_snapshot_number, 2);
    bmp_destroy(vid_view_bitmap);
    bmp_destroy(vid_work_bitmap);
    vid_view_bitmap = vid_work_bitmap = nullptr;
}
