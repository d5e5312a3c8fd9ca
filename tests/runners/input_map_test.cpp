// The per-frame input mapping: player, panel and DIP ports, the controller bits,
// the analog axes, the byte copies and the io-bank guard.
#include "machine.h"

namespace {

class InputMap : public Machine {
protected:
    void SetUp() override {
        Machine::SetUp();
        gcs_def_iopl1 = 0x1003;
        gcs_def_iopl2 = 0x1007;
        GameConfig.keys[1][4] = 80;  // down
        GameConfig.keys[1][5] = 72;  // up
        GameConfig.keys[1][6] = 77;  // right
        GameConfig.keys[1][7] = 75;  // left
        GameConfig.keys[1][0] = 29;
        GameConfig.keys[0][0] = 6;   // coin
        GameConfig.dip[0] = 0x12;
        GameConfig.dip[1] = 0xF0;
    }
    uint8_t port(uint32_t off) const { return io[off]; }
    void keys(std::initializer_list<int> codes) {
        std::memset(inp_key_state, 0, sizeof inp_key_state);
        for (int c : codes) inp_key_state[c] = 1;
    }
};

}  // namespace

TEST_F(InputMap, IdlePortsAndDipSwitches) {
    input_poll();
    EXPECT_EQ(port(0x1003), 0xFF);
    EXPECT_EQ(port(0x1007), 0xFF);
    EXPECT_EQ(port(0x1001), 0xFF);
    EXPECT_EQ(port(0x2003), 0xED);  // DIP bytes are written inverted
    EXPECT_EQ(port(0x2001), 0x0F);
    EXPECT_EQ(port(0x1005), 0xFF);  // player 3 unset: not written
}

TEST_F(InputMap, KeyExclusionsAndPanel) {
    struct Case {
        std::initializer_list<int> down;
        uint8_t player1, panel;
    } cases[] = {
        {{80, 72}, 0xDF, 0xFF},  // slots 4 and 5: only bit 5
        {{77, 75}, 0x7F, 0xFF},  // slots 6 and 7: only bit 7
        {{29, 6}, 0xFE, 0xFE},
        {{127}, 0xFF, 0xFF},     // 127 is no key
    };
    for (const Case& c : cases) {
        keys(c.down);
        input_poll();
        EXPECT_EQ(port(0x1003), c.player1);
        EXPECT_EQ(port(0x1001), c.panel);
        EXPECT_EQ(input_player_bytes[0], c.player1);
    }
}

TEST_F(InputMap, PadBits) {
    GameConfig.joy_info[10] = 3;  // button 3 is player bit 0
    inp_joy_button[2] = 1;
    JoyAxisFlags[1].negative = JoyAxisFlags[1].positive = 1;  // up and down together
    JoyAxisFlags[0].negative = JoyAxisFlags[0].positive = 1;  // left and right together
    EXPECT_EQ(input_pad_bits(), 0x01 | 0x10 | 0x80);
    road_board_kind = 5;  // the stick never reaches a road board's player byte
    EXPECT_EQ(input_pad_bits(), 0x01);
    road_board_kind = 0;
    s18_controls_kind = 2;
    EXPECT_EQ(input_pad_bits(), 0x01);
    s18_controls_kind = 0;
    std::memset(JoyAxisFlags, 0, sizeof JoyAxisFlags);
    std::memset(inp_joy_button, 0, sizeof inp_joy_button);
}

TEST_F(InputMap, NothingWrittenWithoutAnIoBank) {
    gcs_def_io_defined = 0;
    code.assign(code.size(), 0x5A);
    m68k_bank_ptr[0] = code.data();
    gcs_def_io = 0;
    keys({29});
    input_poll();
    for (uint32_t off : {0x1001u, 0x1003u, 0x2001u, 0x2003u}) EXPECT_EQ(code[off], 0x5A);
    EXPECT_EQ(input_player_bytes[0], 0xFE);  // still computed (a movie records it)
}

TEST_F(InputMap, DigitalAxisStepsReturnsAndWavers) {
    AnalogAxis& a = emu_analog_axes[0];
    a = {&work[0x10], 1, 128, 128, 3, 16};
    keys({75});  // left: bit 7 of player 1 pressed
    for (int i = 0; i < 10; i++) input_poll();
    EXPECT_EQ(work[0x10], 158);
    keys({});
    for (int i = 0; i < 10; i++) input_poll();
    EXPECT_EQ(work[0x10], 128);
    // At rest: eight frames at the centre (the first was the frame that arrived),
    // eight one below, alternating.
    std::string seen;
    for (int i = 0; i < 32; i++) {
        input_poll();
        seen += work[0x10] == 128 ? 'c' : work[0x10] == 127 ? 'b' : '?';
    }
    EXPECT_EQ(seen, "cccccccbbbbbbbbccccccccbbbbbbbbc");
    keys({75});
    for (int i = 0; i < 100; i++) input_poll();
    EXPECT_EQ(work[0x10], 239);  // 255 - margin
}

TEST_F(InputMap, UnsetPlayerPortPressesEveryDirection) {
    gcs_def_iopl1 = 0xFFFF;
    emu_analog_axes[0] = {&work[0x10], 0, 128, 128, 3, 0};
    emu_analog_axes[1] = {&work[0x11], 0, 100, 100, 2, 0};
    input_poll();
    EXPECT_EQ(work[0x10], 131);  // bit 7 "pressed" wins over bit 6
    EXPECT_EQ(work[0x11], 102);  // bit 5 wins over bit 4
}

TEST_F(InputMap, AnalogModeFromTheStick) {
    Settings.joystick_mode = 2;
    struct Case {
        int32_t x, margin;
        uint8_t byte;
    } cases[] = {{128, 1, 0}, {0, 1, 127}, {-128, 1, 254}, {128, 0, 255}, {-128, 0, 255}};
    for (const Case& c : cases) {
        emu_analog_axes[0] = {&work[0x10], 0, 128, 128, 1, c.margin};
        JoyAxisFlags[0].value = c.x;
        input_poll();
        EXPECT_EQ(work[0x10], c.byte) << c.x << " margin " << c.margin;
    }
    Settings.reversex = 1;
    emu_analog_axes[0] = {&work[0x10], 0, 128, 128, 1, 1};
    JoyAxisFlags[0].value = 0;
    input_poll();
    EXPECT_EQ(work[0x10], static_cast<uint8_t>(~127));
    JoyAxisFlags[0].value = 0;
}

TEST_F(InputMap, DupCopiesInScriptOrder) {
    emu_dup_table[0] = {0xFF0010, 0xFF0020, -1};
    emu_dup_table[1] = {0xFF0020, 0xFF0030, 0x1AB};
    emu_dup_count = 6;
    work[0x10] = 0x42;
    input_poll();
    EXPECT_EQ(work[0x20], 0xAB);  // copied, then overwritten by entry 1's value
    EXPECT_EQ(work[0x30], 0x42);
    EXPECT_EQ(work[0x10], 0x42);
}

TEST_F(InputMap, LedsFollowTheirByte) {
    LedMap = {&work[0x50], 0, 0x01, 0x02, 0x04};
    work[0x50] = 0xFE;  // inverted: num lock on
    input_poll();       // inp_set_leds has no effect here; this only must not fault
    SUCCEED();
}

TEST_F(InputMap, NothingWrittenIntoTheSharedUnmappedBlock) {
    m68k_bank_ptr[0xC4] = m68k_unmapped_block;
    keys({29});
    input_poll();
    for (uint32_t off : {0x1001u, 0x1003u, 0x2001u, 0x2003u}) EXPECT_EQ(m68k_unmapped_block[off], 0xFF);
    BankSnapshot.bank_c4 = m68k_unmapped_block;
    board16_variant = 4;
    input_poll();  // the special-panel builder has no I/O image either
    EXPECT_EQ(m68k_unmapped_block[0x1003], 0xFF);
}

// Capture is allowed when the script asked for the mouse or the game's controls
// read it (a trackball profile here), and the per-game setting leaves it on; the
// request itself is always dropped.
TEST_F(InputMap, GameMouseFromRequestControlsAndSetting) {
    struct Case {
        uint8_t request;
        int32_t profile;
        int32_t setting;
        int32_t want;
    } cases[] = {{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 0, 0, 0}, {0, 1, 1, 1}, {0, 1, 0, 0}};
    for (const Case& c : cases) {
        MouseMap.enabled = c.request;
        board16_b12_profile = c.profile;
        GameControls.mouse_enabled = c.setting;
        inp_game_mouse = 7;
        input_mouse_setup();
        EXPECT_EQ(inp_game_mouse, c.want) << int(c.request) << " " << c.profile << " " << c.setting;
        EXPECT_EQ(MouseMap.enabled, 0);
    }
}
