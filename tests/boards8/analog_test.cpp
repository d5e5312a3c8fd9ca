// The analog inputs of System 1/2 (dials, light gun) and System E (paddle,
// trackball), driven by the input bank's bytes and injected mouse motion, one input
// poll at a time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "boards8/boards8.h"
#include "boards8/system1/sys1.h"
#include "boards8/systeme/syse.h"
#include "core/emu_seams.h"
#include "cpu68k/m68k.h"
#include "packets.h"
#include "platform/platform.h"

namespace {

class Analog : public testing::Test {
protected:
    void SetUp() override {
        boards8_seam_init();
        sys1_reset_state();
        syse_reset_state();
        released_inputs();
        saved = GameControls;
        GameControls.mouse_enabled = 1;
        GameControls.mouse_gain = 100;
        unsetenv("VLD_E_TRACE");
        int32_t dx, dy, b;
        inp_mouse_poll(&dx, &dy, &b);  // nothing left over from elsewhere
    }
    void TearDown() override {
        GameControls = saved;
        sys1_reset_state();
        syse_reset_state();
        boards8_seam_init();
    }
    // A fresh frame's input bytes: everything released but the given active-low bytes.
    void inputs(uint8_t p1, uint8_t p2 = 0xFF) {
        uint8_t* bank = m68k_bank_ptr[0xC4];
        bank[BOARDS8_INPUT_SYSTEM] = 0xFF;
        bank[BOARDS8_INPUT_P1] = p1;
        bank[BOARDS8_INPUT_P2] = p2;
    }
    GameControlsRecord saved;
};

TEST_F(Analog, System1DialsWrapAndTheirButtonsReachTheSystemByte) {
    sys1_board_kind = 20;
    inputs(0xBF);  // player 1 bit 6: dial 1 down by 8
    sys1_read_analog();
    EXPECT_EQ(sys1.dial[0], 248u);
    EXPECT_EQ(sys1_port_in(0x02, nullptr), 248u);
    inputs(0xFE, 0x7E);  // player 1 fire, player 2 bit 7 (dial 2 up) and fire
    inp_mouse_inject(3, 0, 0);
    sys1_read_analog();
    EXPECT_EQ(sys1.dial[0], 245u);  // the mouse turns dial 1 the other way
    EXPECT_EQ(sys1.dial[1], 8u);
    EXPECT_EQ(sys1_port_in(0x05, nullptr), 8u);
    EXPECT_EQ(boards8_input_byte(BOARDS8_INPUT_SYSTEM), 0x3F);  // bits 6 and 7 pressed
}

TEST_F(Analog, System1GunStaysOnScreenAndShootsOnTheTriggersEdge) {
    sys1_board_kind = 26;
    sys1.gun_x = 127;
    sys1.gun_y = 128;
    inputs(0xFF);
    inp_mouse_inject(5000, -5000, 0);
    sys1_read_analog();
    EXPECT_EQ(sys1.gun_x, 254);
    EXPECT_EQ(sys1.gun_y, 16);
    inp_mouse_inject(-5000, 5000, 0);
    sys1_read_analog();
    EXPECT_EQ(sys1.gun_x, 0);
    EXPECT_EQ(sys1.gun_y, 240);
    EXPECT_EQ(sys1_port_in(0x1C, nullptr), 0u);
    EXPECT_EQ(sys1_port_in(0x1D, nullptr), 256u - 240);
    sys1_port_out(0x10, 1, nullptr);  // the game arms the gun
    inputs(0xFE);                     // fire held: the trigger's rising edge
    sys1_read_analog();
    EXPECT_EQ(sys1_port_in(0x12, nullptr), 0xBFu);  // bit 6 = NOT shot
    sys1_port_out(0x10, 0, nullptr);                // disarming clears the shot
    EXPECT_EQ(sys1_port_in(0x12, nullptr), 0xFFu);
    sys1_port_out(0x10, 1, nullptr);
    sys1_read_analog();                             // still held: no new edge
    EXPECT_EQ(sys1.shot, 0u);
    GameControls.mouse_enabled = 0;                 // the mouse off: its motion is ignored
    inputs(0xFF);
    inp_mouse_inject(100, 100, 0);
    sys1_read_analog();
    EXPECT_EQ(sys1.gun_x, 0);
}

// Paddle: with no movement it returns to 128 by 4 a frame and stops exactly there.
TEST_F(Analog, SystemEPaddleDriftsBackToTheMiddle) {
    syse_board_kind = 1;
    struct Case { int32_t from; std::vector<int32_t> frames; };
    for (const Case& c : {Case{140, {136, 132, 128, 128}}, Case{126, {128}}, Case{117, {121, 125, 128}}}) {
        syse.paddle = c.from;
        for (int32_t want : c.frames) {
            inputs(0xFF);
            syse_map_inputs();
            EXPECT_EQ(syse.paddle, want) << c.from;
        }
    }
    syse.paddle = 40;
    inputs(0x7F);  // player 1 bit 7 held: left by 4 a frame, not below 32
    for (int i = 0; i < 4; i++) syse_map_inputs();
    EXPECT_EQ(syse.paddle, 32);
    inputs(0xFE);
    syse_map_inputs();
    EXPECT_EQ(syse.fire, 255);
}

// Trackball: kind 4 steps 4 and 5 in turn (9 every two frames), kind 8 steps 4.
TEST_F(Analog, SystemETrackballSteps) {
    for (int32_t kind : {4, 8}) {
        syse_reset_state();
        syse_board_kind = kind;
        for (int i = 0; i < 6; i++) {
            inputs(0xBF, 0xBF);  // player 1 and player 2 bit 6: x and y up
            syse_map_inputs();
        }
        EXPECT_EQ(syse.tb_x, kind == 4 ? 27u : 24u) << kind;
        EXPECT_EQ(syse.tb_y, kind == 4 ? 27u : 24u) << kind;
        inputs(0x7F);  // the other way from zero wraps within 12 bits
        syse.tb_x = 0;
        syse.toggle_x = 0;
        syse_map_inputs();
        EXPECT_EQ(syse.tb_x, 0xFFCu) << kind;
    }
}

}  // namespace
