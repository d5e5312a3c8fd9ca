// The directive handlers run on their own (parameters set by hand, ROM files
// written by the test into a folder of its own), with the exit hook throwing so
// that a script error comes back as its token.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "boards68k/board16.h"
#include "boards68k/fd1094.h"
#include "boards8/boards8.h"
#include "core/exit.h"
#include "core/gcs/gcs.h"
#include "core/gcs/gcs_cmd.h"
#include "core/gcs/gcs_cmd_define.h"
#include "core/gcs/gcs_cmd_input.h"
#include "core/hash.h"
#include "core/rom/rom.h"
#include "core/config/settings.h"
#include "cpu68k/m68k.h"
#include "sound/sound_seam.h"
#include "video/vid_gfx.h"
#include "tools/dpacket_kit.h"

namespace {

struct Exited {
    int code;
};
[[noreturn]] void throw_exit(int code) { throw Exited{code}; }

using Bytes = std::vector<uint8_t>;

class Directives : public testing::Test {
protected:
    void SetUp() override {
        gcs_init();
        emu_exit_init();
        emu_exit_hook = throw_exit;
        gcs_check_mode = 1;  // a missing file is a script error
        board16_init();
        fd1094_seam_init();
        boards8_seam_init();
        snd_seam_init();
        vid_gfx_init();
        gcs_input_init();
        gcs_define_init();
        rom_init();
        // A short folder name: the ROM folder holds at most 79 characters.
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = std::string(VLD_TEST_BINARY_DIR) + "/dir" + std::to_string(fnv1a(FNV1A_BASIS, name.data(), name.size()) % 100000);
        mkdir(folder.c_str(), 0755);
        // Named from the current folder, so the 80-byte field never depends on how
        // long the path of the build folder is.
        std::string rom_folder = std::filesystem::relative(folder).string() + "/";
        ASSERT_LT(rom_folder.size(), sizeof gcs_rom_folder);
        std::snprintf(gcs_rom_folder, sizeof gcs_rom_folder, "%s", rom_folder.c_str());
    }
    void TearDown() override {
        emu_exit_hook = nullptr;
        gcs_init();
        emu_exit_init();
    }

    void file(const std::string& name, const Bytes& data) {
        std::ofstream(folder + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }

    // Runs a handler with the given parameters; "" when it returns, else the token.
    std::string run(void (*handler)(), std::vector<std::string> params) {
        std::memset(&gcs_params, 0, sizeof gcs_params);
        for (size_t i = 0; i < params.size(); i++)
            std::snprintf(gcs_params.text[i], GCS_PARAM_SIZE, "%s", params[i].c_str());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        std::string token;
        try {
            handler();
        } catch (const Exited& e) {
            token = "exit " + std::to_string(e.code);
        }
        std::fflush(stdout);
        out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        if (!token.empty() && token == "exit 2") {
            size_t at = err.rfind(": ");
            token = at == std::string::npos ? err : err.substr(at + 2, err.find('\n', at) - at - 2);
        }
        return token;
    }

    std::string folder;
    std::string out;  // what the last run printed on standard output
};

Bytes filled(size_t n, uint8_t v) { return Bytes(n, v); }
Bytes counting(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; i++) b[i] = static_cast<uint8_t>(i * 3 + seed + (i >> 8));
    return b;
}

// ---------------------------------------------------------------- graphics

TEST_F(Directives, TileRowDecodesPlanesIntoNibblesAndInvertedPlanes) {
    Bytes p0 = filled(16, 0), p1 = filled(16, 0), p2 = filled(16, 0);
    p0[0] = 0x80;  // pixel 0 of row 0 of tile 0 gets bit 0; tile 1 stays all zero
    file("P0", p0);
    file("P1", p1);
    file("P2", p2);
    ASSERT_EQ(run(gcs_cmd_scrsize, {"1"}), "");
    ASSERT_EQ(run(gcs_cmd_scrload, {"P0", "P1", "P2"}), "");
    EXPECT_EQ(Bytes(vid_tile_rom, vid_tile_rom + 4), (Bytes{0x01, 0x00, 0x00, 0x00}));
    EXPECT_EQ(vid_tile_flags[0], 1);
    EXPECT_EQ(vid_tile_flags[1], 0);
    EXPECT_EQ(vid_tile_count, 2);
    EXPECT_EQ(Bytes(vid_tile_copy, vid_tile_copy + 4), (Bytes{0x01, 0x00, 0x00, 0x00}));

    ASSERT_EQ(run(gcs_cmd_scrsize, {"1"}), "");
    ASSERT_EQ(run(gcs_cmd_inversedtile, {}), "");
    ASSERT_EQ(run(gcs_cmd_scrload, {"P0", "P1", "P2"}), "");
    EXPECT_EQ(Bytes(vid_tile_rom, vid_tile_rom + 4), (Bytes{0x76, 0x77, 0x77, 0x77}));
    EXPECT_EQ(vid_tile_flags[1], 1);
}

TEST_F(Directives, ScrloadWindowAlignmentAndPlaneSizes) {
    file("A", filled(0x10000, 0x5A));
    file("ODD", filled(0x8001, 0));
    file("SHORT", filled(0x8000, 0));
    ASSERT_EQ(run(gcs_cmd_scrsize, {"32"}), "");
    EXPECT_EQ(rom_load_window.size, 0x40000u);
    EXPECT_EQ(run(gcs_cmd_scrload, {"A", "A", "A"}), "");
    EXPECT_EQ(rom_load_window.used, 0x40000u);
    EXPECT_EQ(run(gcs_cmd_scrload, {"A", "A", "A"}), "ROM_BOUNDS");
    ASSERT_EQ(run(gcs_cmd_scrsize, {"32"}), "");
    EXPECT_EQ(run(gcs_cmd_scrload, {"ODD", "ODD", "ODD"}), "TILE_ALIGNMENT");
    EXPECT_EQ(run(gcs_cmd_scrload, {"A", "SHORT", "A"}), "ROM_PLANE_SIZE");
}

TEST_F(Directives, TilehimaskClearsOnlyTheCopy) {
    file("F", filled(48, 0xFF));  // six tiles of colour 7
    ASSERT_EQ(run(gcs_cmd_scrsize, {"1"}), "");
    ASSERT_EQ(run(gcs_cmd_scrload, {"F", "F", "F"}), "");
    ASSERT_EQ(run(gcs_cmd_tilehimask, {"5", "0xFF", "0xFF", "0xFF", "0xFF", "0xFF", "0xFF", "0xFF", "0x00"}), "");
    const uint8_t* copy = vid_tile_copy + 5 * 32;
    EXPECT_EQ(Bytes(copy + 24, copy + 32), (Bytes{0x77, 0x77, 0x77, 0x77, 0, 0, 0, 0}));
    EXPECT_EQ(vid_tile_rom[5 * 32 + 28], 0x77);
    EXPECT_EQ(vid_tile_flags[5], 1);
    // A mask of 0x40 keeps pixel 1 only: the high nibble of byte 0.
    ASSERT_EQ(run(gcs_cmd_tilehimask, {"4", "0x40", "0xFF", "0xFF", "0xFF", "0xFF", "0xFF", "0xFF", "0xFF"}), "");
    EXPECT_EQ(Bytes(vid_tile_copy + 128, vid_tile_copy + 132), (Bytes{0x70, 0, 0, 0}));
}

TEST_F(Directives, SpriteLanesSlicesAndWindowMoves) {
    Bytes a = counting(0x10000, 1), b = counting(0x10000, 2);
    file("A", a);
    file("B", b);
    ASSERT_EQ(run(gcs_cmd_objsize, {"256"}), "");
    ASSERT_EQ(run(gcs_cmd_objload, {"A", "B"}), "");  // the first file at the higher byte
    EXPECT_EQ(vid_sprite_rom[0], b[0]);
    EXPECT_EQ(vid_sprite_rom[1], a[0]);
    EXPECT_EQ(run(gcs_cmd_objat, {"0x1FFFF"}), "OBJECT_OFFSET");
    EXPECT_EQ(run(gcs_cmd_objat, {"0x20000"}), "");  // the current used
    EXPECT_EQ(run(gcs_cmd_objloadslice, {"0x8000", "0x8000", "A", "B"}), "");
    EXPECT_EQ(vid_sprite_rom[0x20001], a[0x8000]);
    EXPECT_EQ(vid_sprite_rom[0x20000], b[0x8000]);
    EXPECT_EQ(vid_sprite_rom[0x2FFFF], a[0xFFFF]);
    EXPECT_EQ(rom_load_window.used, 0x30000u);
    EXPECT_EQ(run(gcs_cmd_objloadslice, {"0x8000", "0", "A", "B"}), "SLICE_BOUNDS");
    EXPECT_EQ(run(gcs_cmd_objloadslice, {"0x8000", "0x8001", "A", "B"}), "SLICE_BOUNDS");
}

TEST_F(Directives, VerticalDoublesOnlyTheDefaultWindow) {
    Settings.video_width = 320;
    Settings.video_height = 240;
    ASSERT_EQ(run(gcs_cmd_vertical, {}), "");
    EXPECT_EQ(Settings.video_width, 640);
    EXPECT_EQ(Settings.video_height, 480);
    Settings.video_width = 400;
    Settings.video_height = 300;
    ASSERT_EQ(run(gcs_cmd_vertical, {}), "");
    EXPECT_EQ(Settings.video_width, 400);
    EXPECT_EQ(Settings.video_height, 300);
}

TEST_F(Directives, GroundLineShift) {
    file("G", filled(320 * 32 + 16384, 0xFF));  // both planes set: index 0 everywhere
    std::vector<std::string> p = {"G", "320", "320", "0", "0x10", "1", "0", "0", "0", "0", "0", "0", "7", "9"};
    ASSERT_EQ(run(gcs_cmd_grscrload, p), "");
    EXPECT_EQ(vid_ground_line_shift, 9);
    EXPECT_EQ(vid_ground_bitmap[0], 0x10);
    EXPECT_EQ(vid_ground_regs[6], 7u);
    p[2] = "256";
    ASSERT_EQ(run(gcs_cmd_grscrload, p), "");
    EXPECT_EQ(vid_ground_line_shift, 8);
    p[1] = "1024";
    EXPECT_EQ(run(gcs_cmd_grscrload, p), "ROAD_ROM_SIZE");
}

// ---------------------------------------------------------------- boards

TEST_F(Directives, YboardEightLanesInLaneOrderAndIncompleteRom) {
    std::vector<std::string> names;
    for (int b = 0; b < 8; b++) {
        names.push_back("Y" + std::to_string(b));
        file(names.back(), filled(128, static_cast<uint8_t>(0x10 + b)));
        file(names.back() + "h", filled(64, static_cast<uint8_t>(0x10 + b)));
    }
    ASSERT_EQ(run(gcs_cmd_ysize, {"1"}), "");
    ASSERT_EQ(run(gcs_cmd_yload, names), "");
    EXPECT_EQ(Bytes(yboard_rom, yboard_rom + 9), (Bytes{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x10}));
    EXPECT_EQ(run(gcs_cmd_yboard, {"3"}), "");
    EXPECT_EQ(yboard_kind, 3);
    EXPECT_EQ(road_board_kind, 18);

    std::vector<std::string> half;
    for (auto& n : names) half.push_back(n + "h");
    ASSERT_EQ(run(gcs_cmd_ysize, {"1"}), "");
    ASSERT_EQ(run(gcs_cmd_yload, half), "");
    EXPECT_EQ(run(gcs_cmd_yboard, {}), "Y_ROM_INCOMPLETE");
    half[3] = names[3];
    ASSERT_EQ(run(gcs_cmd_ysize, {"1"}), "");
    EXPECT_EQ(run(gcs_cmd_yload, half), "ROM_LANE_SIZE");
}

TEST_F(Directives, System24RomIsByteSwappedAndDiskSizesChecked) {
    Bytes rom = counting(0x400000, 5);
    file("R", rom);
    EXPECT_EQ(run(gcs_cmd_s24data, {"disk", "R"}), "S24_DISK_SIZE");
    ASSERT_EQ(run(gcs_cmd_s24data, {"rom", "R"}), "");
    EXPECT_EQ(s24_rom_size, 0x400000u);
    EXPECT_EQ(s24_rom[0], rom[1]);
    EXPECT_EQ(s24_rom[1], rom[0]);
    EXPECT_EQ(s24_rom[0x3FFFFF], rom[0x3FFFFE]);
    file("D", filled(0x1C2000, 1));
    EXPECT_EQ(run(gcs_cmd_s24data, {"disk", "D"}), "");
    EXPECT_EQ(s24_disk_size, 0x1C2000u);
}

TEST_F(Directives, RoadDataSizesAndBudgets) {
    file("H", filled(0x8000, 1));
    file("H2", filled(0x8000, 2));
    file("K", filled(8192, 3));
    file("M", filled(4096, 4));
    ASSERT_EQ(run(gcs_cmd_outdata, {"H"}), "");
    EXPECT_EQ(road_rom_size, 0x8000u);
    ASSERT_EQ(run(gcs_cmd_outdata, {"H", "H2"}), "");
    EXPECT_EQ(road_rom_size, 0x10000u);
    EXPECT_EQ(road_rom[0x8000], 2);
    ASSERT_EQ(run(gcs_cmd_xroad, {}), "");
    EXPECT_EQ(road_rom_size, 0x10000u);
    EXPECT_EQ(road_rom[0x1234], 0);
    EXPECT_EQ(run(gcs_cmd_hangboard, {"1", "ignored"}), "");
    EXPECT_EQ(run(gcs_cmd_hangboard, {"2", "K"}), "HANG_PROTECTION_SIZE");
    EXPECT_EQ(run(gcs_cmd_hangboard, {"2", "M"}), "");
    EXPECT_EQ(i8751_rom[0], 4);
    Settings.cycles_given = 0;
    Settings.cycles_per_frame = 15000;
    ASSERT_EQ(run(gcs_cmd_boardmp, {"7"}), "");
    EXPECT_EQ(Settings.cycles_per_frame, 40000);
    Settings.cycles_given = 1;
    Settings.cycles_per_frame = 20000;
    ASSERT_EQ(run(gcs_cmd_xboard, {"10"}), "");
    EXPECT_EQ(Settings.cycles_per_frame, 20000);
}

TEST_F(Directives, KeysProgramsAndSystem16aKinds) {
    file("K", counting(8192, 7));
    file("P", counting(4096, 8));
    EXPECT_EQ(run(gcs_cmd_fd1089a, {"P"}), "KEY_SIZE");
    ASSERT_EQ(run(gcs_cmd_fd1089a, {"K"}), "");
    EXPECT_EQ(fd1089_enabled, 2);
    fd1089_enabled = 0;
    ASSERT_EQ(run(gcs_cmd_s16a, {"8"}), "");
    EXPECT_EQ(fd1089_enabled, 0);
    EXPECT_EQ(fd1094_enabled, 0);
    EXPECT_EQ(board16_pre16_kind, 8);
    ASSERT_EQ(run(gcs_cmd_s16a, {"11", "K"}), "");
    EXPECT_EQ(fd1089_enabled, 1);
    ASSERT_EQ(run(gcs_cmd_preboard, {"3", "P"}), "");
    EXPECT_EQ(i8751_rom[5], 0);
    EXPECT_EQ(run(gcs_cmd_i8751, {"K"}), "I8751_SIZE");
    ASSERT_EQ(run(gcs_cmd_i8751, {"P"}), "");
    EXPECT_EQ(i8751_present, 1);
    EXPECT_EQ(Bytes(i8751_rom, i8751_rom + 4096), counting(4096, 8));
}

TEST_F(Directives, Board5358MovesSpeechChunks) {
    for (int k = 0; k < 3; k++) file("S" + std::to_string(k), filled(0x8000, static_cast<uint8_t>(k + 1)));
    auto speech96 = [&] { ASSERT_EQ(run(gcs_cmd_speech, {"uPD7759", "8k", "S0", "S1", "S2"}), ""); };
    speech96();
    EXPECT_EQ(run(gcs_cmd_board5358, {"8"}), "5358_SOUND_SIZE");
    ASSERT_EQ(run(gcs_cmd_board5358, {}), "");
    EXPECT_EQ(board16_variant, 1);
    EXPECT_EQ(board16_fixed_banks, 1);
    ASSERT_EQ(snd_speech_size, 0x40000u);
    for (uint32_t at : {0x00000u, 0x10000u, 0x20000u}) EXPECT_EQ(snd_speech_data[at + 0x7FFF], at / 0x10000 + 1);
    for (uint32_t at : {0x08000u, 0x0FFFFu, 0x18000u, 0x1FFFFu, 0x28000u, 0x3FFFFu}) EXPECT_EQ(snd_speech_data[at], 0xFF);
    speech96();
    ASSERT_EQ(run(gcs_cmd_board5358, {"6"}), "");
    EXPECT_EQ(snd_speech_size, 0x18000u);
    EXPECT_EQ(board16_variant, 6);
}

// ---------------------------------------------------------------- sound

TEST_F(Directives, MusicTablesAndCommandMethod) {
    ASSERT_EQ(run(gcs_cmd_bgmrange, {"0x81", "0x80"}), "");
    for (int c = 1; c < 256; c++) EXPECT_EQ(snd_music_codes[c], 0) << c;
    EXPECT_EQ(snd_music_codes[0], 1);
    ASSERT_EQ(run(gcs_cmd_bgmrange, {"0x81", "0x88"}), "");
    ASSERT_EQ(run(gcs_cmd_bgm, {"0x90", "0x91"}), "");
    int marked = 0;
    for (int c = 0; c < 256; c++) marked += snd_music_codes[c];
    EXPECT_EQ(marked, 11);
    EXPECT_EQ(snd_music_codes[0x88] + snd_music_codes[0x90] + snd_music_codes[0x91], 3);
    EXPECT_EQ(snd_code_ranges[0], 0x81);
    EXPECT_EQ(snd_code_ranges[1], 0x88);

    uint8_t area[0x10000] = {};
    m68k_bank_ptr[0xC4] = area;
    ASSERT_EQ(run(gcs_cmd_z80com, {"0x84", "0x1F00", "0xC40000", "16"}), "");
    EXPECT_EQ(snd_z80_com_method, 4);
    EXPECT_EQ(snd_fm_status_hold, 3);
    EXPECT_EQ(snd_z80_com_z80_ptr, snd_z80_ram + 0x1F00);
    EXPECT_EQ(snd_z80_com_m68k_ptr, area);
    EXPECT_EQ(snd_z80_com_length, 16);
    m68k_bank_ptr[0xC4] = nullptr;
}

TEST_F(Directives, Z80ProgramSpeechAndFirmware) {
    file("H", filled(0x8000, 0x11));
    file("ONE", filled(1, 0x22));
    file("N", filled(0x9000, 0x33));
    ASSERT_EQ(run(gcs_cmd_z80patch, {"0x1234", "0"}), "");
    EXPECT_EQ(snd_z80_ram[0x1234], 0);  // before any z80load: no effect
    snd_z80_ram[0x1234] = 5;
    ASSERT_EQ(run(gcs_cmd_z80patch, {"0x1234", "0"}), "");
    EXPECT_EQ(snd_z80_ram[0x1234], 5);
    ASSERT_EQ(run(gcs_cmd_z80load, {"H", "H"}), "");
    EXPECT_EQ(snd_z80_present, 1);
    EXPECT_EQ(run(gcs_cmd_z80load, {"H", "H", "ONE"}), "Z80_BOUNDS");
    ASSERT_EQ(run(gcs_cmd_speech, {"uPD7751", "8k", "H", "H"}), "");
    EXPECT_EQ(snd_speech_size, 0x10000u);
    EXPECT_EQ(snd_speech_file_count, 2);
    EXPECT_EQ(snd_speech_upd7751, 1);
    EXPECT_EQ(run(gcs_cmd_speech, {"uPD7751", "8k", "N"}), "MCU_SAMPLE_SIZE");
    ASSERT_EQ(run(gcs_cmd_speech, {"UPD7759", "6K", "ONE"}), "");
    EXPECT_EQ(snd_speech_upd7759, 1);
    EXPECT_EQ(snd_speech_rate, 6000);
    EXPECT_EQ(snd_speech_data[1], 0xFF);

    // The firmware check against the installation's digest setting.
    Bytes fw = counting(1024, 9);
    file("FW", fw);
    file("FW2", counting(1023, 9));
    EXPECT_EQ(run(gcs_cmd_mcu7751, {"FW2"}), "MCU_SIZE");
    Settings.upd7751_digest_set = 1;
    Settings.upd7751_digest = 0;
    EXPECT_EQ(run(gcs_cmd_mcu7751, {"FW"}), "MCU_FIRMWARE");
    // CRC-32 register of the image without the final inversion, computed bitwise here.
    uint32_t reg = 0xFFFFFFFFu;
    for (uint8_t byte : fw) {
        reg ^= byte;
        for (int i = 0; i < 8; i++) reg = (reg >> 1) ^ ((reg & 1) ? 0xEDB88320u : 0);
    }
    Settings.upd7751_digest = reg;
    EXPECT_EQ(run(gcs_cmd_mcu7751, {"FW"}), "");
    EXPECT_EQ(snd_upd7751_firmware[1023], fw[1023]);
    // A setting the program cannot use refuses even the right image, and says why.
    const struct {
        uint8_t state;
        const char* why;
    } unusable[] = {
        {SETTINGS_DIGEST_NOT_HEX, "upd7751digest in VELDRANE.INI is no hex number\n"},
        {SETTINGS_DIGEST_TOO_LONG, "upd7751digest in VELDRANE.INI is too long: a digest has at most 8 hex digits\n"},
        {SETTINGS_DIGEST_UNREAD, "upd7751digest in VELDRANE.INI stands in a second [sound] section, which is not "
                                 "read: move it into the first\n"},
    };
    for (const auto& u : unusable) {
        Settings.upd7751_digest_set = u.state;
        EXPECT_EQ(run(gcs_cmd_mcu7751, {"FW"}), "MCU_FIRMWARE");
        EXPECT_EQ(out, std::string(u.why) + "GCS ?:0 .: MCU_FIRMWARE\n");
    }
    Settings.upd7751_digest_set = 0;  // none set: any image is used, its CRC logged once
    EXPECT_EQ(run(gcs_cmd_mcu7751, {"FW2"}), "MCU_SIZE");
    file("FW3", counting(1024, 3));
    EXPECT_EQ(run(gcs_cmd_mcu7751, {"FW3"}), "");
    EXPECT_EQ(snd_upd7751_firmware[5], counting(1024, 3)[5]);
    const std::string logged = out;
    EXPECT_EQ(logged.rfind("uPD7751 firmware CRC ", 0), 0u) << logged;
    EXPECT_EQ(run(gcs_cmd_mcu7751, {"FW3"}), "");
    EXPECT_EQ(out, "");
    gcs_init();  // as a new process: logged again
    gcs_check_mode = 1;
    EXPECT_EQ(run(gcs_cmd_mcu7751, {"FW3"}), "");
    EXPECT_EQ(out, logged);
    file("C2", filled(0x30000, 0));
    EXPECT_EQ(run(gcs_cmd_c2samples, {"C2"}), "C2_SAMPLE_SIZE");
}

// ---------------------------------------------------------------- define, input

TEST_F(Directives, DefineSymbols) {
    static uint8_t bank41[0x10000 + 16];
    static uint8_t bankc4[0x10000 + 16];
    m68k_bank_ptr[0x41] = bank41;
    m68k_bank_ptr[0xC4] = bankc4;
    ASSERT_EQ(run(gcs_cmd_define, {"reghsfg", "0"}), "");
    EXPECT_EQ(gcs_def_reghsfg, nullptr);
    ASSERT_EQ(run(gcs_cmd_define, {"reghsfg", "0x410E98"}), "");
    EXPECT_EQ(gcs_def_reghsfg, bank41 + 0x0E98);
    ASSERT_EQ(run(gcs_cmd_define, {"io", "0xC4"}), "");
    EXPECT_EQ(bankc4[0x1234], 0xFF);
    EXPECT_EQ(bankc4[0xFFFF], 0xFF);
    EXPECT_EQ(m68k_write_long_table[0xC4], m68k_read_byte_ff);
    EXPECT_EQ(m68k_write_word_table[0xC4], m68k_bank_write_word);
    EXPECT_EQ(gcs_def_io, 0xC4);
    EXPECT_EQ(gcs_def_iopl1, 0xFFFF);
    ASSERT_EQ(run(gcs_cmd_define, {"iopl1", "0x1003"}), "");
    EXPECT_EQ(gcs_def_iopl1, 0x1003);
    ASSERT_EQ(run(gcs_cmd_define, {"loopedsample", "0x21"}), "");
    EXPECT_EQ(snd_bgm_codes[0x21], 1);
    ASSERT_EQ(run(gcs_cmd_define, {"xres", "400"}), "");
    EXPECT_EQ(Settings.xres, 400);
    ASSERT_EQ(run(gcs_cmd_define, {"fakeio", "1"}), "");
    ASSERT_EQ(run(gcs_cmd_define, {"ext", "0x40"}), "");
    EXPECT_EQ(gcs_def_ext, 0x40);
    EXPECT_EQ(gcs_def_z80speed, 2);
    EXPECT_EQ(gcs_def_bglayer, 0x8F);
    EXPECT_EQ(gcs_define_find("s16bvideo"), 55);
    m68k_bank_ptr[0x41] = m68k_bank_ptr[0xC4] = nullptr;
}

TEST_F(Directives, DipSettingsLabelsAndShortName) {
    ASSERT_EQ(run(gcs_cmd_dipswitch, {"0x0C", "2", "lives", "1", "2", "3", "4", "5", "6", "7", "8"}), "");
    const DipSetting& d = gcs_dip_settings[0];
    EXPECT_EQ(gcs_dip_index(d, 0x08), 2);
    EXPECT_STREQ(d.labels[gcs_dip_index(d, 0x08)], "3");
    EXPECT_STREQ(d.title, "LIVES");
    EXPECT_EQ(gcs_dip_change(d, 0x08, 1), 0x0C);
    EXPECT_EQ(gcs_dip_change(d, 0x08, 2), 0x00);
    ASSERT_EQ(run(gcs_cmd_diplist, {"0x03", "difficulty", "0", "easy", "1", "normal", "2", "hard", "3",
                                    "very_hard", "0", "_", "0", "_", "0", "_", "0", "_"}),
              "");
    const DipSetting& l = gcs_dip_settings[1];
    EXPECT_EQ(gcs_dip_count, 2);
    EXPECT_STREQ(l.title, "DIFFICULTY");
    EXPECT_STREQ(l.labels[gcs_dip_index(l, 0xF1)], "NORMAL");
    EXPECT_STREQ(l.labels[3], "VERY HARD");
    EXPECT_EQ(gcs_dip_change(l, 0xF1, 1), 0xF2);
    ASSERT_EQ(run(gcs_cmd_labeljoy, {"SHOT", "_", "JUMP", "_", "_", "_", "_", "_"}), "");
    EXPECT_STREQ(joy_labels[0], "SHOT");
    EXPECT_STREQ(joy_labels[1], "");
    EXPECT_STREQ(joy_labels[2], "JUMP");
    ASSERT_EQ(run(gcs_cmd_shortname, {"abcdefgh"}), "");
    EXPECT_STREQ(Settings.short_name, "abcdefgh");
    EXPECT_EQ(run(gcs_cmd_shortname, {"abcdefghi"}), "exit 0");
    ASSERT_EQ(run(gcs_cmd_analogstick, {"0x410000", "1", "128", "4", "10", "0", "0", "0", "0", "0", "0", "0", "0",
                                        "0", "0"}),
              "");
    EXPECT_EQ(emu_analog_axes[1].target, nullptr);
}

// ---------------------------------------------------------------- 8-bit packets

struct PacketCase {
    void (*kind_handler)();
    int32_t kind;
    void (*data_handler)();
    const char* token;
    std::function<Bytes()> build;
};

Bytes g80(int kind, uint8_t b8, uint32_t map) {
    Bytes p(460160, 0);
    std::memcpy(p.data(), "G833", 4);
    p[4] = static_cast<uint8_t>(kind);
    p[5] = 3;
    p[8] = b8;
    p[9] = 1;
    std::memcpy(&p[12], &map, 4);
    return p;
}

Bytes zx32(int kind) {
    Bytes p(395840, 0);
    std::memcpy(p.data(), "ZX32", 4);
    p[4] = static_cast<uint8_t>(kind);
    p[5] = kind == 6 ? 3 : 1;
    p[8] = kind == 3 || kind == 4 ? 128 : 64;
    p[9] = 1;
    return p;
}

Bytes sge1(int kind) {
    Bytes p(655424, 0);
    std::memcpy(p.data(), "SGE1", 4);
    p[4] = static_cast<uint8_t>(kind);
    p[5] = kind == 4 || kind == 8 ? 1 : 0;
    p[8] = kind >= 9 ? 1 : 0;
    return p;
}

Bytes s2a1(int kind, uint8_t byte14) {
    Bytes p(693312, 0);
    std::memcpy(p.data(), "S2A1", 4);
    p[4] = static_cast<uint8_t>(kind);
    p[6] = 32;
    p[8] = 1;
    p[11] = 12;
    p[12] = 2;
    p[13] = 1;
    p[14] = byte14;
    p[17] = kind == 25 || kind == 30 ? 1 : 0;
    return p;
}

Bytes s1a1(int kind) {
    Bytes p(278792, 0);
    std::memcpy(p.data(), "S1A1", 4);
    p[4] = static_cast<uint8_t>(kind);
    return p;
}

TEST_F(Directives, EachPacketKindAtItsExactLengthAndNotOneByteLonger) {
    std::vector<PacketCase> cases = {
        {gcs_cmd_boardg, 3, gcs_cmd_gdata, "G_DATA_PROFILE_SIZE", [] { return g80(3, 63, 0x4000); }},
        {gcs_cmd_boardz, 6, gcs_cmd_zdata, "Z_DATA_PROFILE_SIZE", [] { return zx32(6); }},
        {gcs_cmd_boarde, 8, gcs_cmd_edata, "E_DATA_PROFILE_SIZE", [] { return sge1(8); }},
        {gcs_cmd_board1, 2, gcs_cmd_s1data, "S1_DATA_SIZE_PROFILE", [] { return s1a1(2); }},
        {gcs_cmd_board1, 26, gcs_cmd_s1data, "S1_DATA_SIZE_PROFILE", [] { return s2a1(26, 1); }},
        {gcs_cmd_boardd, 5, gcs_cmd_ddata, "D_PACKET_INVALID", [] { return dpk::make(5); }},
    };
    for (const PacketCase& c : cases) {
        SCOPED_TRACE(c.token);
        boards8_seam_init();
        ASSERT_EQ(run(c.kind_handler, {std::to_string(c.kind)}), "");
        Bytes p = c.build();
        file("PK", p);
        EXPECT_EQ(run(c.data_handler, {"PK"}), "");
        p.push_back(0);
        file("PK", p);
        EXPECT_EQ(run(c.data_handler, {"PK"}), c.token);
    }
    EXPECT_NE(boardd_packet, nullptr);  // the last case's packet stays loaded
}

TEST_F(Directives, PacketHeaderAndPixelRules) {
    EXPECT_EQ(run(gcs_cmd_gdata, {"MISSING"}), "G_BOARD_REQUIRED");  // before the file is read
    ASSERT_EQ(run(gcs_cmd_boardg, {"1"}), "");
    Bytes p = g80(1, 62, 0);
    p[0x24080] = 63;
    file("G", p);
    EXPECT_EQ(run(gcs_cmd_gdata, {"G"}), "G_PIXEL_RANGE");
    file("G", g80(1, 62, 0x4000));
    EXPECT_EQ(run(gcs_cmd_gdata, {"G"}), "G_MAP_SIZE");

    ASSERT_EQ(run(gcs_cmd_boardz, {"1"}), "");
    Bytes z = zx32(1);
    z[0x28040] = 4;
    file("Z", z);
    EXPECT_EQ(run(gcs_cmd_zdata, {"Z"}), "");
    z[0x2803F] = 4;
    file("Z", z);
    EXPECT_EQ(run(gcs_cmd_zdata, {"Z"}), "Z_PIXEL_RANGE");

    ASSERT_EQ(run(gcs_cmd_board1, {"5"}), "");
    file("S", s1a1(5));
    EXPECT_EQ(run(gcs_cmd_s1data, {"S"}), "S1_DATA_SIZE_PROFILE");
    ASSERT_EQ(run(gcs_cmd_board1, {"27"}), "");
    file("S", s2a1(27, 1));
    EXPECT_EQ(run(gcs_cmd_s1data, {"S"}), "S1_DATA_SIZE_PROFILE");
    file("S", s2a1(27, 0));
    EXPECT_EQ(run(gcs_cmd_s1data, {"S"}), "");
}

}  // namespace
