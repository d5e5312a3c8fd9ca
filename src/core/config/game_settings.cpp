/*
 * Moves one game's settings between the settings file and the global records GameConfig and
 * GameControls. Both records get built-in values during static initialisation;
 * ini_read_game_settings and ini_read_controls then bring in stored values, with fallbacks that
 * largely depend on the board kind variables. ini_write_game_config, and ini_read_controls with a
 * nonzero flag, send the records back. The helpers share one section name buffer, so the name has
 * to be set before a key is read or written.
 */
#include "core/config/game_settings.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "boards68k/board16.h"
#include "boards8/boards8.h"
#include "core/config/settings.h"
#include "cpu68k/m68k.h"
#include "platform/files.h"

GameConfigRecord GameConfig;
GameControlsRecord GameControls;

namespace {

// The initialiser is positional, so the groups must follow the member order of GameControlsRecord.
// These values also serve as fallbacks, because binding reads each key with the current field as
// its default.
const GameControlsRecord built_in_controls = {
    {{30, 48, 46, 32, 15}, {18, 33, 34, 35, 0}, {23, 36, 37, 38, 0}, {50, 49, 29, 56, 14}, {24, 25, 0, 0, 0},
     {57, 19, 28, 0, 0}},
    {{72, 80, 75, 77, 30, 44, 17, 31, 57, 29, 56, 42}, {20, 34, 33, 35, 22, 36, 23, 37, 28, 49, 50, 54}},
    {75, 77, 29, 56, 17, 31, 23, 37},
    {},
    {{72, 80, 75, 77, 17, 31, 30, 32}, {23, 37, 36, 38, 20, 34, 33, 35}, {71, 79, 73, 81, 22, 49, 21, 24},
     {20, 34, 33, 35, 19, 21, 0, 0}},
    {{29, 56}, {49, 50}, {16, 18}, {19, 21}},
    {{72, 80, 75, 77, 29, 56, 6}, {23, 37, 36, 38, 49, 50, 7}, {17, 45, 30, 32, 16, 18, 8}, {20, 34, 33, 35, 19, 21, 9}},
    {15, 22},
    6,
    {{30, 32, 57, 44, 45}, {22, 24, 54, 51, 52}},
    {{17, 45, 30, 32}, {20, 34, 33, 35}},
    {57, 42},
    1,
    100};

char section[64];  // the section being read or written

// With the short name outrundx, "%s_config" gives outrundx_config. A name that does not fit is cut
// to 63 characters, in the same way for reading and writing, so both still meet in one section.
void set_section(const char* format) {
    std::snprintf(section, sizeof section, format, Settings.short_name);
}

bool is_game(const char* name) { return strcasecmp(Settings.short_name, name) == 0; }
bool ddrags() { return is_game("ddrags16"); }

// Road boards are not tested here, so one with the other kinds at zero counts as plain; that is
// why callers still ask for road_board_kind 18 inside this case. A new board family needs its own
// test here, or its games get the plain board's key defaults.
bool plain_68000_board() {
    return !boardd_board_type && !g80_board_kind && !zaxxon_board_kind && !syse_board_kind && !sys1_board_kind &&
           !c2_board_kind && !s24_board_kind && !mp_board_kind && board16_variant != 9 && !ddrags();
}

// Byte i of the data packet of the G-80 raster, Zaxxon or System E board (0 when
// the packet is missing).
uint8_t packet_byte(int i) {
    // The System E packet is simply what remains, so the result has a meaning only while
    // packet_family() holds.
    const uint8_t* p = g80_board_kind ? g80_packet : zaxxon_board_kind ? zaxxon_packet : syse_packet;
    return p ? p[i] : 0;
}
bool packet_family() { return g80_board_kind || zaxxon_board_kind || syse_board_kind; }

int32_t read_int(const char* key, int32_t def) { return file_ini_read_int(section, key, def); }

// The first match wins, so order matters: outrundx has to be tested before the road table, which
// would otherwise answer for kinds 0 to 7. Packet bytes are inverted: 0xF3 gives 0x0C, and a
// missing packet, read as 0, gives 0xFF.
int32_t dip1_default() {
    if (packet_family()) return packet_byte(6) ^ 0xFF;
    if (sys1_board_kind) return ~sys1_default_dip1() & 0xFF;
    if (road_board_kind == 18) return ~yboard_default_dipswitch1() & 0xFF;
    static const int32_t xboard[8] = {54, 34, 2, 6, 99, 6, 128, 64};
    if (road_board_kind >= 8 && road_board_kind <= 15) return xboard[road_board_kind - 8];
    if (road_board_kind == 16 || road_board_kind == 17) return 1;
    if (is_game("outrundx")) return 3;
    static const int32_t road[8] = {0, 1, 3, 129, 129, 6, 1, 38};
    if (road_board_kind >= 0 && road_board_kind <= 7) return road[road_board_kind];
    return 0;
}

int32_t dip2_default() {
    if (packet_family()) return packet_byte(7) ^ 0xFF;
    if (sys1_board_kind) return ~sys1_default_dip2() & 0xFF;
    if (mp_board_kind) return mp_default_dipswitch2();
    return ddrags() ? 2 : 0;
}

// System 1 kind 8 differs from the shared table only in slots 6 and 7; its slots 0 to 5 go on to
// keys. The test i < 6 keeps the last two slots off that six-entry table.
int32_t cp_default(int i) {
    if (sys1_board_kind == 8 && (i == 6 || i == 7)) return i == 6 ? 29 : 48;
    if (plain_68000_board()) return road_board_kind == 18 ? yboard_default_key(0, i) : 127;
    static const int32_t keys[6] = {6, 7, 61, 10, 2, 3};
    if (i < 6) return keys[i];
    if (s24_board_kind == 3 || s24_board_kind == 5) return i == 6 ? 8 : 4;
    return 127;
}

// Expects p from 1 to 3 and j from 0 to 7. System 1 kind 8 settles just the first four slots here;
// the later ones fall through to the shared tables, so p 1, j 4 gives rest[1], which is 80.
int32_t player_default(int p, int j) {
    if (sys1_board_kind == 8 && j < 4) {
        static const int32_t p1[4] = {31, 17, 32, 30};
        return p == 1 ? p1[j] : 127;
    }
    if (plain_68000_board()) return road_board_kind == 18 ? yboard_default_key(p, j) : 127;
    if (p == 1) {
        // Swapped boards start with 57, 29, 56 instead of 29, 56, 57; slots 3 to 7 are the same
        // for both.
        bool swapped = board16_variant == 9 || ddrags();
        static const int32_t rest[5] = {42, 80, 72, 77, 75};
        if (j == 0) return swapped ? 57 : 29;
        if (j == 1) return swapped ? 29 : 56;
        if (j == 2) return swapped ? 56 : 57;
        return rest[j - 3];
    }
    if (p == 2) {
        static const int32_t p2[8] = {48, 49, 50, 51, 37, 23, 38, 36};
        return p2[j];
    }
    if (boardd_board_type == 29) {
        static const int32_t p3[8] = {127, 127, 127, 127, 31, 17, 32, 30};
        return p3[j];
    }
    if (s24_board_kind) {
        static const int32_t p3[8] = {16, 17, 18, 19, 31, 32, 34, 33};
        return p3[j];
    }
    return 127;
}

// Slots 10 to 13 hold the numbers 1 to 4 in one of two orders. In order, slot 12 gives 12 - 9 = 3;
// otherwise it gives swapped[2], which is 2. System 1 kind 8 leaves early for slots 6 and 10 to 13
// but shares the 7 and 8 of slots 0 and 4.
int32_t joyinfo_default(int i) {
    if (sys1_board_kind == 8) {
        if (i == 6) return 1;
        if (i >= 10 && i <= 13) return 0;
    }
    if (i == 0) return 7;
    if (i == 4) return 8;
    if (i >= 10 && i <= 13) {
        bool in_order = (road_board_kind == 18 && yboard_kind != 0) ||
                        (road_board_kind == 0 && board16_variant != 9 && !ddrags());
        static const int32_t swapped[4] = {3, 1, 2, 4};
        return in_order ? i - 9 : swapped[i - 10];
    }
    return 0;
}

// One binding key: read with the field as its default, kept when in range.
void binding(bool write, const char* key, int32_t* field, int32_t low = 1) {
    if (write) {
        file_ini_write_int(section, key, *field);
        return;
    }
    // A missing key returns the field itself and so changes nothing. A value outside low to 127 is
    // dropped: with low at 1, a stored 0 or 200 leaves the old key in place.
    int32_t v = read_int(key, *field);
    if (v >= low && v <= 127) *field = v;
}

// Unlike binding, a missing key falls back on the fixed values 1 and 100, not on what the record
// holds. A stored gain of 10 becomes 25 and one of 900 becomes 400.
void mouse_keys(bool write) {
    GameControlsRecord& c = GameControls;
    if (write) {
        file_ini_write_int(section, "mouse_enabled", c.mouse_enabled);
        file_ini_write_int(section, "mouse_gain", c.mouse_gain);
        return;
    }
    c.mouse_enabled = read_int("mouse_enabled", 1) != 0 ? 1 : 0;
    int32_t gain = read_int("mouse_gain", 100);
    c.mouse_gain = gain < 25 ? 25 : gain > 400 ? 400 : gain;
}

// The caller's def outranks the speed already in the record when the key is missing:
// ini_read_controls passes 5 for the B12 and four-player cases and 6 for the pre-System 16 one.
void trackball_key(bool write, int32_t def) {
    if (write) {
        file_ini_write_int(section, "trackball_speed", GameControls.trackball_speed);
        return;
    }
    int32_t v = read_int("trackball_speed", def);
    GameControls.trackball_speed = v < 1 ? 1 : v > 12 ? 12 : v;
}

// The low bound of 0 lets a stored 0 empty a slot, which the other bindings refuse. With columns
// at 4 the fifth column is neither read nor written. Row 5, column 2 is stored as mahjong_5_2.
void mahjong_keys(bool write, int columns) {
    char key[32];
    for (int r = 0; r < 6; r++)
        for (int col = 0; col < columns; col++) {
            std::snprintf(key, sizeof key, "mahjong_%d_%d", r, col);
            binding(write, key, &GameControls.mahjong[r][col], 0);
        }
}

bool case_b() {
    return boardd_has_analog_input() || boardd_board_type == 12 || sys1_board_kind == 20 || sys1_board_kind == 26 ||
           (s24_board_kind >= 5 && s24_board_kind <= 8) || c2_board_kind == 6 || c2_board_kind == 16 ||
           c2_board_kind == 17 || s18_controls_kind == 1 || s18_controls_kind == 2;
}

}  // namespace

// The key table needs its own loop because its unassigned code is 127, while 0 is what marks an
// empty slot in GameControls.
void game_settings_init() {
    GameConfig = GameConfigRecord{};
    for (auto& row : GameConfig.keys)
        for (int32_t& k : row) k = 127;
    GameControls = built_in_controls;
}

void ini_read_game_settings() {
    GameConfigRecord& g = GameConfig;
    char key[32];
    // 1. Game quirks.
    m68k_a7_byte_adjust = ddrags() ? 1 : 0;
    // opt_parse sets cycles_given when -regspeed is typed, so the command line has to be parsed
    // before this point for the typed figure to win over 30000.
    if (ddrags() && !Settings.cycles_given) Settings.cycles_per_frame = 30000;
    // 2. The fourth player of board type 29 comes from one fixed section.
    if (boardd_board_type == 29) {
        // The shared buffer is borrowed for this fixed name, so the block must stay ahead of
        // set_section below. Placed after it, the reads that follow would look in comotion_config
        // instead of the game's section.
        std::snprintf(section, sizeof section, "comotion_config");
        static const int32_t p4[4] = {20, 34, 33, 35};
        for (int i = 0; i < 4; i++) {
            std::snprintf(key, sizeof key, "player4_%d", i);
            g.player4_keys[i] = read_int(key, p4[i]);
        }
    }
    set_section("%s_config");
    // 3, 4. Board switches.
    if (boardd_board_type == 29) {
        g.board49_switch0 = read_int("board49_switch0", boardd_variant() == 1 ? 247 : 255) & 0xFF;
        g.board49_switch2 = read_int("board49_switch2", boardd_variant() == 2 ? 254 : 255) & 0xFF;
    }
    if (boardd_board_type >= 30) {
        // Type 30 defaults to 63 and type 31 to 0; higher types take 64 or 12, depending on
        // whether boardd_variant() is nonzero.
        int32_t def0 = boardd_board_type == 30 ? 63 : boardd_board_type == 31 ? 0 : boardd_variant() ? 64 : 12;
        g.board50_switch0 = read_int("board50_switch0", def0) & 0xFF;
        g.board50_switch1 = read_int("board50_switch1", 76) & 0xFF;
        static const int32_t other[10] = {16, 17, 18, 19, 20, 21, 22, 24, 30, 32};
        for (int i = 0; i < 10; i++) {
            std::snprintf(key, sizeof key, "extra_%d", i);
            // Type 30 counts straight up from 16 while the others use the table: slot 7 defaults
            // to 23 on type 30 and to 24 elsewhere.
            int32_t v = read_int(key, boardd_board_type == 30 ? 16 + i : other[i]);
            g.extra[i] = v >= 0 && v <= 127 ? v : 0;
        }
    }
    // 5 to 10.
    g.uses = static_cast<uint8_t>(read_int("uses", 0) + 1);
    g.dip[0] = static_cast<uint8_t>(read_int("dipswitch1", dip1_default()));
    g.dip[1] = static_cast<uint8_t>(read_int("dipswitch2", dip2_default()));
    g.free_play = read_int("freeplay", 0) != 0;  // the DIP editor's "COINS MODE"
    for (int i = 0; i < 8; i++) {
        std::snprintf(key, sizeof key, "cp_%d", i);
        g.keys[0][i] = read_int(key, cp_default(i));
    }
    for (int p = 1; p <= 3; p++)
        for (int j = 0; j < 8; j++) {
            std::snprintf(key, sizeof key, "player%d_%d", p, j);
            g.keys[p][j] = read_int(key, player_default(p, j));
        }
    for (int i = 0; i < 50; i++) {
        std::snprintf(key, sizeof key, "joyinfo_%d", i);
        g.joy_info[i] = static_cast<uint8_t>(read_int(key, joyinfo_default(i)));
    }
}

// Writes the record as it stands, so ini_read_game_settings has to run first. The board type tests
// mirror those of the reader, which keeps the board switches out of the sections of other games.
void ini_write_game_config() {
    const GameConfigRecord& g = GameConfig;
    char key[32];
    set_section("%s_config");
    if (boardd_board_type == 29) {
        file_ini_write_int(section, "board49_switch0", g.board49_switch0);
        file_ini_write_int(section, "board49_switch2", g.board49_switch2);
        for (int i = 0; i < 4; i++) {
            std::snprintf(key, sizeof key, "player4_%d", i);
            file_ini_write_int(section, key, g.player4_keys[i]);
        }
    }
    if (boardd_board_type >= 30) {
        file_ini_write_int(section, "board50_switch0", g.board50_switch0);
        file_ini_write_int(section, "board50_switch1", g.board50_switch1);
        for (int i = 0; i < 10; i++) {
            std::snprintf(key, sizeof key, "extra_%d", i);
            file_ini_write_int(section, key, g.extra[i]);
        }
    }
    file_ini_write_int(section, "uses", g.uses);
    file_ini_write_int(section, "dipswitch1", g.dip[0]);
    file_ini_write_int(section, "dipswitch2", g.dip[1]);
    // Free play is written once set, and from then on (so that switching it off again
    // is kept); a game that never had it writes no such key.
    if (g.free_play || file_ini_read_int(section, "freeplay", -1) != -1)
        file_ini_write_int(section, "freeplay", g.free_play ? 1 : 0);
    for (int i = 0; i < 8; i++) {
        if (g.keys[0][i] == 127) continue;
        std::snprintf(key, sizeof key, "cp_%d", i);
        file_ini_write_int(section, key, g.keys[0][i]);
    }
    for (int p = 1; p <= 3; p++)
        for (int j = 0; j < 8; j++) {
            if (g.keys[p][j] == 127) continue;
            std::snprintf(key, sizeof key, "player%d_%d", p, j);
            file_ini_write_int(section, key, g.keys[p][j]);
        }
    for (int i = 0; i < 50; i++) {
        if (g.joy_info[i] == 0) continue;
        std::snprintf(key, sizeof key, "joyinfo_%d", i);
        file_ini_write_int(section, key, g.joy_info[i]);
    }
    // This value comes from Settings rather than GameConfig, though it goes into the game's own
    // section.
    file_ini_write_int(section, "vsync", Settings.vsync);
}

namespace {

// Which controls section the game has: 'A' mahjong panel, 'B' mouse only, 'C' B12
// profiles, 'D' four-player panels, 'E' pre-System 16; 0 none.
char controls_case() {
    int32_t profile = board16_b12_profile;
    int32_t pre = board16_pre16_kind;
    // The tests run in order of priority, and a board that fits two of them gets the earlier
    // letter. A new letter needs a branch in ini_read_controls and a look at the range test in
    // game_controls_use_mouse.
    if (s24_board_kind >= 13) return 'A';
    if (case_b()) return 'B';
    if (profile == 1 || profile == 2 || profile >= 6) return 'C';
    if (board16_variant == 4 || board16_variant == 5) return 'D';
    if (pre == 2 || pre == 4 || pre == 6 || pre == 7 || pre == 10 || pre == 11) return 'E';
    return 0;
}

}  // namespace

bool game_controls_use_mouse() {
    char c = controls_case();
    // The letters B to E are the branches of ini_read_controls that call mouse_keys; A and 0 lie
    // outside the range.
    return c >= 'B' && c <= 'E';
}

// One walk serves both directions, so a key has the same name and field when read and when
// written. A game whose controls_case() is 0 has nothing read or written.
void ini_read_controls(int32_t write_flag) {
    bool write = write_flag != 0;
    GameControlsRecord& c = GameControls;
    char key[32];
    int32_t profile = board16_b12_profile;
    int32_t pre = board16_pre16_kind;
    char which = controls_case();
    if (which == 'A') {  // mahjong panel
        set_section("%s_controls");
        mahjong_keys(write, 4);
    } else if (which == 'B') {  // mouse only
        set_section("%s_controls");
        mouse_keys(write);
    } else if (which == 'C') {  // B12 profiles
        set_section("%s_controls");
        // Indexed by profile: 1, 6 and 8 have two players. The bound test keeps profiles above 8
        // off the nine-entry table and gives them one player.
        static const int players_of[9] = {0, 2, 1, 1, 1, 1, 2, 1, 2};
        int players = profile <= 8 ? players_of[profile] : 1;
        int controls = profile == 1 ? 12 : 8;
        for (int p = 0; p < players; p++)
            for (int k = 0; k < controls; k++) {
                // profile2_controls has no player index, which works because players is 1 for
                // profile 2.
                int32_t* field = profile == 1   ? &c.profile1_controls[p][k]
                                 : profile == 2 ? &c.profile2_controls[k]
                                                : &c.profile_ext_controls[p][k];
                std::snprintf(key, sizeof key, "player%d_control%d", p + 1, k + 1);
                binding(write, key, field);
            }
        mouse_keys(write);
        trackball_key(write, 5);
    } else if (which == 'D') {  // four-player panels
        set_section("%s_controls");
        for (int p = 0; p < 4; p++) {
            for (int d = 0; d < 8; d++) {
                // Directions are numbered from 0 but players and buttons from 1: p 0, d 3 is
                // player1_direction3, and p 0, b 1 is player1_button2.
                std::snprintf(key, sizeof key, "player%d_direction%d", p + 1, d);
                binding(write, key, &c.directions[p][d]);
            }
            for (int b = 0; b < 2; b++) {
                std::snprintf(key, sizeof key, "player%d_button%d", p + 1, b + 1);
                binding(write, key, &c.buttons[p][b]);
            }
        }
        mouse_keys(write);
        trackball_key(write, 5);
    } else if (which == 'E') {  // pre-System 16
        set_section("%s_precontrols");
        // Kind 2 uses four rows of pre16_keys, the other kinds two. The groups after this loop are
        // handled alike for each kind in this branch.
        int players = pre == 2 ? 4 : 2;
        for (int p = 0; p < players; p++)
            for (int k = 0; k < 7; k++) {
                std::snprintf(key, sizeof key, "player%d_key%d", p + 1, k);
                binding(write, key, &c.pre16_keys[p][k]);
            }
        for (int p = 0; p < 2; p++) {
            std::snprintf(key, sizeof key, "player%d_stance", p + 1);
            binding(write, key, &c.stances[p]);
        }
        trackball_key(write, 6);
        for (int p = 0; p < 2; p++)
            for (int k = 0; k < 5; k++) {
                std::snprintf(key, sizeof key, "ace_p%d_%d", p + 1, k);
                binding(write, key, &c.ace_keys[p][k]);
            }
        mahjong_keys(write, 5);
        mouse_keys(write);
        for (int p = 0; p < 2; p++)
            for (int k = 0; k < 4; k++) {
                std::snprintf(key, sizeof key, "player%d_aim%d", p + 1, k);
                binding(write, key, &c.aim_keys[p][k]);
            }
        for (int k = 0; k < 2; k++) {
            std::snprintf(key, sizeof key, "aux_key%d", k);
            binding(write, key, &c.aux_keys[k]);
        }
    }
}

namespace {
// Has to stay below the two records and built_in_controls: objects in one file are initialised in
// the order of their definitions, so from an earlier place the values set here could be lost.
const bool controls_set = (game_settings_init(), true);
}  // namespace
