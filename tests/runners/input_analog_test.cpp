// Special control panels and the System 18 guns and trackballs, written into the
// board's I/O image.
#include <sstream>

#include "machine.h"

namespace {

// Two input paths meet here: input_analog takes the pressed keys from the array below, while
// input_light_gun takes no keys and works on port bytes already in the I/O image, so the gun and
// trackball tests write those ports first. A pressed switch is a 0 bit.
class Analog : public Machine {
protected:
    void SetUp() override {
        Machine::SetUp();
        // The panel code writes through this snapshot pointer; it is set after the base SetUp,
        // which resets the modules and builds the map.
        BankSnapshot.bank_c4 = io.data();
        std::memset(keys, 0, sizeof keys);
    }
    uint8_t keys[128];
};

}  // namespace

TEST_F(Analog, MouseGainCarriesTheRemainder) {
    GameControls.mouse_gain = 150;
    // The caller owns the remainder. At gain 150 a move of 1 gives 1 and leaves a half, which
    // makes the next result 2.
    int32_t r = 0;
    std::vector<int32_t> steps;
    for (int i = 0; i < 4; i++) steps.push_back(input_mouse_gain(1, &r));
    EXPECT_EQ(steps, (std::vector<int32_t>{1, 2, 1, 2}));
    r = 0;
    GameControls.mouse_gain = 100;
    EXPECT_EQ(input_mouse_gain(100000, &r), 32767);
}

TEST_F(Analog, Profile1LeversAndByte) {
    board16_b12_profile = 1;
    input_analog(keys);
    EXPECT_EQ(io[0x1003], 0xFF);  // (7 << 5) | (3 << 3) | 7
    const int b4 = GameControls.profile1_controls[0][4], b5 = GameControls.profile1_controls[0][5];
    keys[b4] = 1;
    std::vector<int32_t> s0;
    for (int f = 1; f <= 80; f++) {
        input_analog(keys);
        // A held key moves the lever on its first frame and then every 18th, so the samples sit at
        // 1 + 18k; frame 80 falls short of the next step at 91.
        if (f == 1 || f == 19 || f == 37 || f == 55 || f == 73 || f == 80) s0.push_back(InputAnalogState.lever[0][0]);
    }
    EXPECT_EQ(s0, (std::vector<int32_t>{1, 2, 3, 4, 5, 5}));
    keys[b5] = 1;  // both together: nothing moves, both counters clear
    input_analog(keys);
    EXPECT_EQ(InputAnalogState.lever[0][0], 5);
    EXPECT_EQ(InputAnalogState.lever_hold[0][0], 0);
    EXPECT_EQ(InputAnalogState.lever_hold[0][1], 0);
}

TEST_F(Analog, Profile2MonitorApproachesItsTarget) {
    board16_b12_profile = 2;
    InputAnalogState.monitor = 0x80;
    keys[GameControls.profile2_controls[1]] = 1;
    std::vector<int> seen;
    for (int i = 0; i < 12; i++) {
        input_analog(keys);
        seen.push_back(InputAnalogState.monitor);
    }
    EXPECT_EQ(seen[0], 0x8C);
    EXPECT_EQ(seen[1], 0x98);
    // Steps of 12 from 0x80 would pass the target within twelve frames (128 + 144 = 272), so the
    // last step must be cut short at 0xF0.
    EXPECT_EQ(seen.back(), 0xF0);
}

TEST_F(Analog, Profile7PositionCounter) {
    board16_b12_profile = 7;
    input_set_b12_layout(7);
    io[1] = 4;
    for (int i = 0; i < 100; i++) {
        input_analog(keys);
        // Read after the call, because the port bit has to match the position as this frame left
        // it.
        int c = InputAnalogState.position;
        EXPECT_EQ((io[0x1003] >> 1) & 1, (c >= 16 && c <= 31) ? 1 : 0) << c;
    }
    EXPECT_EQ(InputAnalogState.position, 79);
    io[1] = 6;  // neither direction
    input_analog(keys);
    EXPECT_EQ(InputAnalogState.position, 79);
}

TEST_F(Analog, Variant4PairsCancel) {
    board16_variant = 4;
    const int32_t* d = GameControls.directions[0];
    keys[d[0]] = keys[d[1]] = 1;
    input_analog(keys);
    EXPECT_EQ(io[0x1003] & 3, 3);
    keys[d[1]] = 0;
    input_analog(keys);
    // Only bit 1 is low: the first direction key drives bit 1, not bit 0.
    EXPECT_EQ(io[0x1003], 0xFD);
}

TEST_F(Analog, B12Layouts) {
    input_set_b12_layout(8);
    const int32_t* e = &GameControls.profile_ext_controls[0][0];
    EXPECT_EQ(e[0], 75);
    EXPECT_EQ(e[9], 38);
    EXPECT_EQ(e[15], 0);
    input_set_b12_layout(3);
    // A layout without extra controls must clear all 16 entries, or the keys of layout 8 would
    // stay active.
    for (int i = 0; i < 16; i++) EXPECT_EQ(e[i], 0);
}

TEST_F(Analog, GunsClampAndTrigger) {
    s18_board_kind = 1;
    s18_controls_kind = 1;
    InputAnalogState.gun_x[0] = 250;
    for (int f = 0; f < 3; f++) {
        // The ports are set again on each pass because input_light_gun rewrites them in place.
        io[0x1003] = 0xBF;  // player 1 right
        io[0x1007] = io[0x1005] = 0xFF;
        input_light_gun();
    }
    EXPECT_EQ(InputAnalogState.gun_x[0], 255);
    EXPECT_EQ(InputAnalogState.gun_moved, 1);
    io[0x1003] = io[0x1007] = 0xFF;
    io[0x1005] = 0xFE;  // player 3's first button
    io[0x1001] = 0xF7;  // panel bit 3 pressed
    input_light_gun();
    // The button moved from bit 0 of player 3's port to bit 7 of player 1's.
    EXPECT_EQ(io[0x1003], 0x7F);
    EXPECT_EQ(io[0x1007], 0xFF);
    EXPECT_EQ(io[0x1001], 0xEF);  // bit 3 released, bit 4 took its value
}

TEST_F(Analog, TrackballWrapsAndRearrangement) {
    s18_board_kind = 1;
    s18_controls_kind = 2;
    InputAnalogState.s18_ball_x[0] = 2;
    io[0x1003] = 0xBF;  // right
    input_light_gun();
    // Right counts down here: 2 - 4 = -2, which wraps to 4094 in a range of 4096.
    EXPECT_EQ(InputAnalogState.s18_ball_x[0], 4094);
    s18_controls_kind = 3;
    io[0x1003] = 0xEF;  // down
    io[0x1001] = 0xBF;  // panel bit 6 pressed
    io[0x1005] = 0xFF;
    input_light_gun();
    // Both pressed bits come out at new positions, one in each player port, and the panel byte
    // ends fully released.
    EXPECT_EQ(io[0x1003], 0x7F);
    EXPECT_EQ(io[0x1005], 0xF7);
    EXPECT_EQ(io[0x1001], 0xFF);
}

TEST_F(Analog, TraceWritesHeaderAndRows) {
    std::string file = path("trace.csv");
    // Must be set before the first trace call, which opens the file and writes the header along
    // with row 1.
    setenv("VLD_ANALOG_TRACE", file.c_str(), 1);
    input_analog_trace();
    // The boards' input state and the per-game aux key reach their columns.
    board16_pre16_input = Pre16InputRecord{{1, 3}, {2, 4}, 5, 6, 7, 8, 9, 10};
    for (uint8_t i = 0; i < 4; i++) road_analog[i] = static_cast<uint8_t>(11 + i), xboard_analog[i] = static_cast<uint8_t>(15 + i);
    GameControls.aux_keys[0] = 19;
    yboard_input = YboardInputRecord{20, 21, 22, 23, 24, 25, {26, 27, 28}};
    input_analog_trace();
    unsetenv("VLD_ANALOG_TRACE");
    // Without this close, rows could still sit in the stream's buffer when the file is read back.
    input_analog_init();  // closes the file
    FILE* f = std::fopen(file.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[1024];
    ASSERT_TRUE(std::fgets(line, sizeof line, f));
    EXPECT_EQ(std::string(line).rfind("frame,pre,b12,s18,hang,pad,", 0), 0u);
    ASSERT_TRUE(std::fgets(line, sizeof line, f));
    std::string row = line;
    EXPECT_EQ(row.rfind("1,0,0,0,0,0,", 0), 0u);
    EXPECT_EQ(std::count(row.begin(), row.end(), ','), 57);  // 58 columns
    ASSERT_TRUE(std::fgets(line, sizeof line, f));
    std::vector<std::string> cells;
    std::stringstream cols(line);
    for (std::string c; std::getline(cols, c, ',');) cells.push_back(c);
    ASSERT_EQ(cells.size(), 58u);
    EXPECT_EQ(cells[0], "2");
    // The record's two leading pairs come out interleaved: {1, 3} and {2, 4} give 1 2 3 4.
    const std::vector<std::string> pre16 = {"1", "2", "3", "4", "5", "6", "7"};  // p16x .. hand
    EXPECT_EQ(std::vector<std::string>(cells.begin() + 12, cells.begin() + 19), pre16);
    std::string tail;
    for (size_t i = 37; i < 58; i++) tail += cells[i] + (i + 1 < 58 ? " " : "");
    // The record's last three values, 8 to 10, land after the road and X board columns. The final
    // cell keeps the line's newline, since the split is on commas alone.
    EXPECT_EQ(tail, "11 12 13 14 15 16 17 18 8 9 10 19 20 21 22 23 24 25 26 27 28\n");
    std::fclose(f);
}
