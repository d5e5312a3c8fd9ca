// The two directive tables. Both hold the same 109 keywords in different orders:
// the syntax table drives the tokeniser (parameter counts and type letters), the
// dispatch table drives execution (handler and folder kind).
#include "core/gcs/gcs.h"
#include "core/gcs/gcs_cmd.h"

// Each row gives the keyword in lower case, the fewest and most parameters, and their type
// letters. The tokeniser reads "s" as text, "u" as an unsigned and "i" as a signed 32-bit number,
// and "b", "w" and "a" as numbers of at most 8, 16 and 24 bits. When a line has more parameters
// than letters, the last letter repeats, so "bgm" needs one "b" for up to 32 codes and "yload" one
// "s" for eight names. The null keyword ends the search in gcs_find_syntax_row, so it has to stay
// last.
const GcsSyntaxRow gcs_syntax_table[GCS_TABLE_ROWS + 1] = {
    {"viewport", 4, 4, "uuuu"},  // 0
    {"boardd", 1, 1, "u"},  // 1
    {"ddata", 1, 1, "s"},  // 2
    {"boardg", 1, 1, "u"},  // 3
    {"gdata", 1, 1, "s"},  // 4
    {"boardz", 1, 1, "u"},  // 5
    {"zdata", 1, 1, "s"},  // 6
    {"boarde", 1, 1, "u"},  // 7
    {"edata", 1, 1, "s"},  // 8
    {"board1", 1, 1, "u"},  // 9
    {"s1data", 1, 1, "s"},  // 10
    {"boardmp", 1, 1, "u"},  // 11
    {"mpbios", 1, 1, "s"},  // 12
    {"board24", 1, 1, "u"},  // 13
    {"s24data", 2, 2, "ss"},  // 14
    {"boardc2", 1, 1, "u"},  // 15
    {"c2samples", 1, 1, "s"},  // 16
    {"yboard", 0, 1, "u"},  // 17
    {"ysize", 1, 1, "u"},  // 18
    {"yload", 8, 8, "s"},  // 19
    {"system", 1, 1, "u"},  // 20
    {"xboard", 1, 2, "us"},  // 21
    {"xroad", 0, 1, "s"},  // 22
    {"outboard", 1, 2, "us"},  // 23
    {"outdata", 1, 2, "ss"},  // 24
    {"hangboard", 1, 2, "us"},  // 25
    {"hangdata", 2, 2, "ss"},  // 26
    {"game", 1, 1, "s"},  // 27
    {"romsize", 1, 1, "u"},  // 28
    {"romload", 2, 2, "ss"},  // 29
    {"defram", 2, 3, "buu"},  // 30
    {"end", 0, 0, ""},  // 31
    {"scrsize", 1, 1, "u"},  // 32
    {"scrload", 3, 3, "sss"},  // 33
    {"objsize", 1, 1, "u"},  // 34
    {"objload", 2, 2, "ss"},  // 35
    {"objat", 1, 1, "u"},  // 36
    {"objoffs", 16, 16, "b"},  // 37
    {"mapram", 2, 2, "bb"},  // 38
    {"define", 2, 2, "su"},  // 39
    {"patchcode", 2, 2, "ub"},  // 40
    {"sound", 1, 1, "b"},  // 41
    {"gamenumber", 1, 1, "b"},  // 42
    {"vertical", 0, 0, ""},  // 43
    {"dup", 3, 3, "aab"},  // 44
    {"saverom", 3, 3, "bus"},  // 45
    {"pre16", 1, 1, "b"},  // 46
    {"reversebgpage", 0, 0, ""},  // 47
    {"loaddata", 3, 3, "abs"},  // 48
    {"sfxrange", 2, 2, "bb"},  // 49
    {"bgmrange", 2, 2, "bb"},  // 50
    {"bgm", 1, 32, "b"},  // 51
    {"voicerange", 2, 2, "bb"},  // 52
    {"shortname", 1, 1, "s"},  // 53
    {"objload2", 4, 4, "ssss"},  // 54
    {"32bitobj", 0, 0, ""},  // 55
    {"defmappedram", 3, 4, "buau"},  // 56
    {"analogstick", 15, 15, "abiiiabiiiabiii"},  // 57
    {"grscrload", 14, 14, "suuubbauuuwwuu"},  // 58
    {"specialfunc", 2, 2, "ua"},  // 59
    {"diplist", 18, 18, "bsbsbsbsbsbsbsbsbs"},  // 60
    {"dipswitch", 11, 11, "bbsssssssss"},  // 61
    {"commonarea", 2, 2, "au"},  // 62
    {"labelgen", 8, 8, "s"},  // 63
    {"labeljoy", 8, 8, "s"},  // 64
    {"defaultgcs", 1, 1, "s"},  // 65
    {"nordtsc", 0, 0, ""},  // 66
    {"frame", 1, 1, "b"},  // 67
    {"saveextra", 2, 2, "au"},  // 68
    {"z80load", 1, 10, "s"},  // 69
    {"z80data", 2, 10, "us"},  // 70
    {"z80com", 1, 4, "bwau"},  // 71
    {"z80patch", 2, 2, "wb"},  // 72
    {"ym2151", 0, 1, "b"},  // 73
    {"ym2203", 0, 0, ""},  // 74
    {"ym3438", 0, 0, ""},  // 75
    {"specialforshangon", 0, 0, ""},  // 76
    {"mouse", 10, 10, "aaaiiiiiib"},  // 77
    {"leds", 5, 5, "abbbb"},  // 78
    {"inversedtile", 0, 0, ""},  // 79
    {"zip", 1, 1, "s"},  // 80
    {"rompath", 1, 1, "s"},  // 81
    {"samplespath", 1, 1, "s"},  // 82
    {"zippath", 1, 1, "s"},  // 83
    {"savpath", 1, 1, "s"},  // 84
    {"pcxpath", 1, 1, "s"},  // 85
    {"rampath", 1, 1, "s"},  // 86
    {"tilehimask", 9, 9, "ubbbbbbbb"},  // 87
    {"s16a", 1, 2, "us"},  // 88
    {"board5358", 0, 1, "u"},  // 89
    {"preboard", 1, 2, "us"},  // 90
    {"wb3mcu", 0, 0, ""},  // 91
    {"i8751", 1, 1, "s"},  // 92
    {"board5797", 0, 0, ""},  // 93
    {"b12profile", 1, 1, "u"},  // 94
    {"board5521", 0, 0, ""},  // 95
    {"s18controls", 1, 1, "u"},  // 96
    {"board18", 1, 1, "u"},  // 97
    {"s18sound", 1, 1, "s"},  // 98
    {"board16c", 0, 0, ""},  // 99
    {"board5704", 0, 0, ""},  // 100
    {"updstream", 0, 0, ""},  // 101
    {"fd1089a", 1, 1, "s"},  // 102
    {"fd1089b", 1, 1, "s"},  // 103
    {"fd1094", 1, 1, "s"},  // 104
    {"mcu7751", 1, 1, "s"},  // 105
    {"board16a", 0, 1, "u"},  // 106
    {"objloadslice", 4, 4, "uuss"},  // 107
    {"speech", 3, 10, "s"},  // 108
    {nullptr, 0, 0, nullptr},
};

// The loader calls folder_handler with the folder kind when it is set and handler otherwise, so
// each row needs exactly one of them. The kinds must be ones gcs_cmd_path knows: "savpath" passes
// 5, which selects the save folder, and an unknown kind fails with PATH_KIND. Parameter counts are
// enforced from the syntax table, not from the number here. A keyword found only in the syntax
// table passes the tokeniser and then fails with DISPATCH; one found only here is refused as
// UNKNOWN_COMMAND. "board5704" and "board5521" share a handler. The null keyword ends the search.
const GcsDirective gcs_directive_table[GCS_TABLE_ROWS + 1] = {
    {"game", 1, gcs_cmd_game, nullptr, 0},  // 0
    {"romsize", 1, gcs_cmd_romsize, nullptr, 0},  // 1
    {"romload", 2, gcs_cmd_romload, nullptr, 0},  // 2
    {"defram", 2, gcs_cmd_defram, nullptr, 0},  // 3
    {"end", 0, gcs_cmd_end, nullptr, 0},  // 4
    {"scrsize", 1, gcs_cmd_scrsize, nullptr, 0},  // 5
    {"scrload", 3, gcs_cmd_scrload, nullptr, 0},  // 6
    {"objsize", 1, gcs_cmd_objsize, nullptr, 0},  // 7
    {"objload", 2, gcs_cmd_objload, nullptr, 0},  // 8
    {"objat", 1, gcs_cmd_objat, nullptr, 0},  // 9
    {"objoffs", 16, gcs_cmd_objoffs, nullptr, 0},  // 10
    {"mapram", 2, gcs_cmd_mapram, nullptr, 0},  // 11
    {"define", 2, gcs_cmd_define, nullptr, 0},  // 12
    {"patchcode", 2, gcs_cmd_patchcode, nullptr, 0},  // 13
    {"sound", 1, gcs_cmd_sound, nullptr, 0},  // 14
    {"gamenumber", 1, gcs_cmd_gamenumber, nullptr, 0},  // 15
    {"vertical", 0, gcs_cmd_vertical, nullptr, 0},  // 16
    {"dup", 3, gcs_cmd_dup, nullptr, 0},  // 17
    {"saverom", 3, gcs_cmd_saverom, nullptr, 0},  // 18
    {"pre16", 1, gcs_cmd_pre16, nullptr, 0},  // 19
    {"reversebgpage", 0, gcs_cmd_reversebgpage, nullptr, 0},  // 20
    {"loaddata", 3, gcs_cmd_loaddata, nullptr, 0},  // 21
    {"sfxrange", 2, gcs_cmd_sfxrange, nullptr, 0},  // 22
    {"bgmrange", 2, gcs_cmd_bgmrange, nullptr, 0},  // 23
    {"bgm", 1, gcs_cmd_bgm, nullptr, 0},  // 24
    {"voicerange", 2, gcs_cmd_voicerange, nullptr, 0},  // 25
    {"shortname", 1, gcs_cmd_shortname, nullptr, 0},  // 26
    {"s16a", 0, gcs_cmd_s16a, nullptr, 0},  // 27
    {"board5358", 0, gcs_cmd_board5358, nullptr, 0},  // 28
    {"preboard", 0, gcs_cmd_preboard, nullptr, 0},  // 29
    {"wb3mcu", 0, gcs_cmd_wb3mcu, nullptr, 0},  // 30
    {"i8751", 1, gcs_cmd_i8751, nullptr, 0},  // 31
    {"board5797", 0, gcs_cmd_board5797, nullptr, 0},  // 32
    {"board5521", 0, gcs_cmd_board5521, nullptr, 0},  // 33
    {"b12profile", 1, gcs_cmd_b12profile, nullptr, 0},  // 34
    {"s18controls", 1, gcs_cmd_s18controls, nullptr, 0},  // 35
    {"board18", 1, gcs_cmd_board18, nullptr, 0},  // 36
    {"s18sound", 1, gcs_cmd_s18sound, nullptr, 0},  // 37
    {"board16c", 0, gcs_cmd_board16c, nullptr, 0},  // 38
    {"board5704", 0, gcs_cmd_board5521, nullptr, 0},  // 39
    {"updstream", 0, gcs_cmd_updstream, nullptr, 0},  // 40
    {"viewport", 4, gcs_cmd_viewport, nullptr, 0},  // 41
    {"boardd", 1, gcs_cmd_boardd, nullptr, 0},  // 42
    {"ddata", 1, gcs_cmd_ddata, nullptr, 0},  // 43
    {"boardg", 1, gcs_cmd_boardg, nullptr, 0},  // 44
    {"gdata", 1, gcs_cmd_gdata, nullptr, 0},  // 45
    {"boardz", 1, gcs_cmd_boardz, nullptr, 0},  // 46
    {"zdata", 1, gcs_cmd_zdata, nullptr, 0},  // 47
    {"boarde", 1, gcs_cmd_boarde, nullptr, 0},  // 48
    {"edata", 1, gcs_cmd_edata, nullptr, 0},  // 49
    {"board1", 1, gcs_cmd_board1, nullptr, 0},  // 50
    {"s1data", 1, gcs_cmd_s1data, nullptr, 0},  // 51
    {"boardmp", 1, gcs_cmd_boardmp, nullptr, 0},  // 52
    {"mpbios", 1, gcs_cmd_mpbios, nullptr, 0},  // 53
    {"board24", 1, gcs_cmd_board24, nullptr, 0},  // 54
    {"s24data", 2, gcs_cmd_s24data, nullptr, 0},  // 55
    {"boardc2", 1, gcs_cmd_boardc2, nullptr, 0},  // 56
    {"c2samples", 1, gcs_cmd_c2samples, nullptr, 0},  // 57
    {"yboard", 0, gcs_cmd_yboard, nullptr, 0},  // 58
    {"ysize", 1, gcs_cmd_ysize, nullptr, 0},  // 59
    {"yload", 8, gcs_cmd_yload, nullptr, 0},  // 60
    {"system", 1, gcs_cmd_system, nullptr, 0},  // 61
    {"xboard", 0, gcs_cmd_xboard, nullptr, 0},  // 62
    {"xroad", 0, gcs_cmd_xroad, nullptr, 0},  // 63
    {"outboard", 0, gcs_cmd_outboard, nullptr, 0},  // 64
    {"outdata", 0, gcs_cmd_outdata, nullptr, 0},  // 65
    {"hangboard", 0, gcs_cmd_hangboard, nullptr, 0},  // 66
    {"hangdata", 2, gcs_cmd_hangdata, nullptr, 0},  // 67
    {"fd1089a", 1, gcs_cmd_fd1089a, nullptr, 0},  // 68
    {"fd1089b", 1, gcs_cmd_fd1089b, nullptr, 0},  // 69
    {"fd1094", 1, gcs_cmd_fd1094, nullptr, 0},  // 70
    {"mcu7751", 1, gcs_cmd_mcu7751, nullptr, 0},  // 71
    {"board16a", 0, gcs_cmd_board16a, nullptr, 0},  // 72
    {"objloadslice", 4, gcs_cmd_objloadslice, nullptr, 0},  // 73
    {"objload2", 4, gcs_cmd_objload2, nullptr, 0},  // 74
    {"32bitobj", 0, gcs_cmd_32bitobj, nullptr, 0},  // 75
    {"defmappedram", 3, gcs_cmd_defmappedram, nullptr, 0},  // 76
    {"analogstick", 15, gcs_cmd_analogstick, nullptr, 0},  // 77
    {"grscrload", 14, gcs_cmd_grscrload, nullptr, 0},  // 78
    {"specialfunc", 2, gcs_cmd_specialfunc, nullptr, 0},  // 79
    {"diplist", 18, gcs_cmd_diplist, nullptr, 0},  // 80
    {"dipswitch", 11, gcs_cmd_dipswitch, nullptr, 0},  // 81
    {"commonarea", 2, gcs_cmd_commonarea, nullptr, 0},  // 82
    {"labelgen", 8, gcs_cmd_labelgen, nullptr, 0},  // 83
    {"labeljoy", 8, gcs_cmd_labeljoy, nullptr, 0},  // 84
    {"defaultgcs", 1, gcs_cmd_defaultgcs, nullptr, 0},  // 85
    {"nordtsc", 0, gcs_cmd_nordtsc, nullptr, 0},  // 86
    {"frame", 1, gcs_cmd_frame, nullptr, 0},  // 87
    {"saveextra", 2, gcs_cmd_saveextra, nullptr, 0},  // 88
    {"z80load", 1, gcs_cmd_z80load, nullptr, 0},  // 89
    {"z80data", 2, gcs_cmd_z80data, nullptr, 0},  // 90
    {"z80com", 1, gcs_cmd_z80com, nullptr, 0},  // 91
    {"z80patch", 2, gcs_cmd_z80patch, nullptr, 0},  // 92
    {"ym2151", 0, gcs_cmd_ym2151, nullptr, 0},  // 93
    {"ym2203", 0, gcs_cmd_ym2203, nullptr, 0},  // 94
    {"ym3438", 0, gcs_cmd_ym3438, nullptr, 0},  // 95
    {"specialforshangon", 0, gcs_cmd_specialforshangon, nullptr, 0},  // 96
    {"mouse", 10, gcs_cmd_mouse, nullptr, 0},  // 97
    {"leds", 5, gcs_cmd_leds, nullptr, 0},  // 98
    {"inversedtile", 0, gcs_cmd_inversedtile, nullptr, 0},  // 99
    {"zip", 1, gcs_cmd_zip, nullptr, 0},  // 100
    {"rompath", 1, nullptr, gcs_cmd_path, 1},  // 101
    {"samplespath", 1, nullptr, gcs_cmd_path, 2},  // 102
    {"zippath", 1, nullptr, gcs_cmd_path, 3},  // 103
    {"savpath", 1, nullptr, gcs_cmd_path, 5},  // 104
    {"pcxpath", 1, nullptr, gcs_cmd_path, 6},  // 105
    {"rampath", 1, nullptr, gcs_cmd_path, 7},  // 106
    {"tilehimask", 9, gcs_cmd_tilehimask, nullptr, 0},  // 107
    {"speech", 3, gcs_cmd_speech, nullptr, 0},  // 108
    {nullptr, 0, nullptr, nullptr, 0},
};
