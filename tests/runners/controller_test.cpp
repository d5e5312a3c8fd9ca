// The controller's share of the inputs, through the platform's fake joystick:
// player 1's direction bits, the pad overrides of the boxing panel and the light
// gun's stick.
#include "machine.h"
#include "platform/host/host_pad.h"

namespace {

class Controller : public Machine {
protected:
    void SetUp() override {
        Machine::SetUp();
        BankSnapshot.bank_c4 = io.data();
        gcs_def_iopl1 = 0x1003;
        GameConfig.keys[1][5] = 72;  // up key
        plug(0, 0);
        Settings.joystick_mode = 1;
        ASSERT_EQ(inp_install_joystick(0), 0);
        emu_joystick_found = 1;
    }
    void TearDown() override {
        host_joy_fake(nullptr, nullptr);
        Machine::TearDown();
    }
    // Stick at x, y (each -1, 0 or +1: one end, the centre, the other end).
    void plug(int x, int y) {
        HostJoyCaps caps{0, 65534, 0, 65534, 0, 65534, 0, 65534, 1, 1};
        HostJoyPos pos{32767 + 32767 * x, 32767 + 32767 * y, 32767, 32767, 0, 65535};
        host_joy_fake(&pos, &caps);
    }
};

}  // namespace

TEST_F(Controller, KeyUpWithStickDownGivesBothBits) {
    plug(0, 1);
    inp_key_state[72] = 1;
    input_poll();
    EXPECT_EQ(io[0x1003], 0xCF);
    inp_key_state[72] = 0;
    road_board_kind = 5;  // a road board takes the stick through its own mapping
    input_poll();
    EXPECT_EQ(io[0x1003], 0xFF);
}

TEST_F(Controller, BoxingPadOverrides) {
    board16_b12_profile = 2;
    uint8_t keys[128] = {};
    plug(1, 0);
    inp_joy_update();
    input_analog(keys);
    EXPECT_EQ(InputAnalogState.monitor, 240);
    plug(-1, 0);
    inp_joy_update();
    input_analog(keys);
    EXPECT_EQ(InputAnalogState.monitor, 16);
    EXPECT_EQ(InputAnalogState.guard[0], 128);  // Y at the centre, no guard key
}

TEST_F(Controller, LightGunFollowsTheStick) {
    s18_board_kind = 1;
    s18_controls_kind = 1;
    plug(1, -1);
    inp_joy_update();
    io[0x1003] = io[0x1005] = io[0x1007] = 0xFF;
    input_light_gun();
    EXPECT_EQ(InputAnalogState.gun_x[0], 128 + 8);  // 128 / 16 per frame
    EXPECT_EQ(InputAnalogState.gun_y[0], 128 - 8);
    EXPECT_EQ(InputAnalogState.gun_x[1], 128);      // the pad drives player 1 only
}
