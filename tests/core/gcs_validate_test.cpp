// The validator: a table of scripts that each break one rule (expected token and
// line), the closing checks of "end", and complete scripts of every board family
// that must pass.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cctype>
#include <string>
#include <tuple>
#include <vector>

#include "core/gcs/gcs.h"

namespace {

// Runs whole script texts through the reader and the validator and compares the first error's
// token, line and keyword, or the state left behind. Two tables hold the failing scripts:
// rule_cases for lines refused on the spot and closing_cases for faults found only at ".end". Both
// feed tests here and, flattened by gcs_validator_cases, the program-level tests. Passing scripts
// and direct checks of GcsValidatorState cover the other side. Each script is a prefix of good
// lines and one bad line, so the expected line number is computed from the prefix and not written
// down.
struct Result {
    std::string token;  // "" when the whole script passed
    // Stays 0 when the script passes; otherwise it is the line the reader had reached, counted
    // from 1 with comments and blank lines included.
    uint32_t line;
    std::string keyword;
};

// Validates a script text line by line as pass 1 of the loader does.
Result validate(const std::string& text, GcsValidatorState* out = nullptr) {
    GcsScript s;
    // Clears the line number, error token and keyword, which the reader and the validator fill in
    // as they go.
    std::memset(&s, 0, sizeof s);
    s.text = static_cast<char*>(std::malloc(text.size() + 1));
    // Copies one byte more than the text, the terminator of c_str(); length below leaves it out.
    std::memcpy(s.text, text.c_str(), text.size() + 1);
    s.length = static_cast<int32_t>(text.size());
    GcsValidatorState st;
    // The state gathers what earlier lines declared, so it is set up once per script and then
    // carried through all its lines.
    gcs_validator_init(&st);
    GcsLine line;
    Result r{"", 0, ""};
    for (;;) {
        int n = gcs_next_line(&s, &line);
        // A negative n is a fault of the reader, such as a wrong parameter count; a positive one
        // means line is filled and may go to the validator. The order of the tests keeps
        // gcs_validate_line from seeing a line that was not read. Both report through the same
        // script fields, so one branch serves both.
        if (n < 0 || (n > 0 && gcs_validate_line(&st, &s, &line) < 0)) {
            // Takes string copies of the error fields while the script still exists; it is freed
            // before the return.
            r = {s.error_token, s.line_number, s.keyword};
            break;
        }
        if (n == 0) {
            // Reaching the end of the text is a pass only if an accepted ".end" was met. This
            // check belongs to the caller, since the validator sees single lines and cannot know
            // that no more will come.
            if (!st.end_seen) r = {"MISSING_END", s.line_number, s.keyword};
            break;
        }
    }
    // The state is handed out after a failure too. RomsizeOf256MapsEveryBank needs this, because
    // its script has no ".end" and so ends in MISSING_END.
    if (out) *out = st;
    gcs_free_script(&s);
    return r;
}

// Gives an empty string for n of 0 or less. The limit cases use it to reach a maximum, such as 100
// ".dup" lines before the 101st.
std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; i++) r += s;
    return r;
}

int count_lines(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

// Building blocks (every line ends in LF).
const std::string C1 = ".romsize 1\n";  // 64 KB of code for CPU 0
// 192 KB of code, 0x30000 bytes. It is enough for .fd1089a but refused by .fd1089b and .i8751. The
// constants from here down are built from one another, so each must stay below those it uses, or
// it would join strings not yet constructed.
const std::string C3 = ".romsize 3\n";
// 256 KB of code, 0x40000 bytes. Each .romsize adds a CPU, so C4 + C4 is two CPUs with 256 KB
// each, not one with 512 KB.
const std::string C4 = ".romsize 4\n";
// 512 KB of code for one CPU, 0x80000 bytes; also used to exceed boards that stop at 0x40000.
const std::string C8 = ".romsize 8\n";
// Just the I/O bank, enough for the 8-bit boards and for .board16a. Without it .boardd fails with
// UNMAPPED_RANGE.
const std::string IO = ".defram 0xC4 64\n";
// The RAM banks that the larger 68000 boards want to find mapped. The rows named "on a partial
// map" leave some out: .boardmp with only the 0xC4 bank ends in UNMAPPED_RANGE.
const std::string COMMON =
    ".defram 0xFF 64\n.defram 0x10 64\n.defram 0x11 64\n.defram 0x14 64\n.defram 0x20 64\n.defram 0xC4 64\n";
// Adds the two banks that the road boards need on top of COMMON; .hangboard 1 on COMMON alone is
// refused with UNMAPPED_RANGE.
const std::string ROAD = COMMON + ".defram 0xC6 64\n.defram 0xC7 64\n";
const std::string PRE =
    ".defram 0xC7 64\n.defram 0x40 64\n.defram 0x41 64\n.defram 0x44 64\n.defram 0x84 64\n.defram 0xC4 64\n";
// Needed by every script that is to pass ".end", and allowed once: a second .game gives
// DUPLICATE_GAME.
const std::string G = ".game test\n";
// Two CPUs, the road map and the board, in that order. The board line has to come last, because
// .romsize and .defram after it are refused with HANG_ORDER.
const std::string HANG = C4 + C4 + ROAD + ".hangboard 1\n";
// .board16a must stand before .preboard, or the result is PRE_ORDER. Once .preboard is accepted
// the map is closed: a further .romsize gives PRE_CPU, and .defram or .mapram gives PRE_ORDER.
const std::string PRE3 = C4 + PRE + ".board16a 0\n.preboard 3\n";
// Each label brings its own leading blank, so this can be added straight after a keyword or a
// title.
const std::string FLD = repeat(" L", 8);  // eight labels

// One failing script, run as prefix + bad + LF. It holds no line number: the tests expect the
// error on the line after the prefix, so lines can be added to a prefix without touching anything
// else.
struct Case {
    const char* name;
    std::string prefix;  // lines that pass
    std::string bad;     // the line that fails (without LF); "" = the prefix's last line
    // Compared with a std::string on the other side, so the texts are compared and not the
    // pointers.
    const char* token;
};

}  // namespace

namespace {

std::vector<Case> rule_cases() {
    // Validation stops at the first error, so most rows need neither .game nor ".end". Where a bad
    // line breaks several rules, the token also fixes which check comes first: ".hangboard 5"
    // without code or RAM must give HANG_KIND, and ".xboard 17 k" must give PARAM_COUNT, before
    // code size or map are looked at. Reordering checks in the validator can therefore change the
    // expected tokens here.
    return {
        // Gate.
        {"line after end", C1 + G + ".end\n", ".game again", "AFTER_END"},
        {"second end", C1 + G + ".end\n", ".end", "AFTER_END"},
        // Code memory and ROM regions.
        {"romsize after road board", HANG, ".romsize 1", "HANG_ORDER"},
        {"romsize after preboard", PRE3, ".romsize 1", "PRE_CPU"},
        {"romsize after wb3mcu", C4 + ".wb3mcu\n", ".romsize 1", "WB3_CPU"},
        {"romsize after fd1094", C4 + ".fd1094 key\n", ".romsize 1", "FD1094_CPU"},
        {"romsize after fd1089b", C8 + ".fd1089b key\n", ".romsize 1", "FD1089_CPU"},
        {"romsize after i8751", C4 + ".i8751 mcu\n", ".romsize 1", "I8751_CPU"},
        {"romsize 257", "", ".romsize 257", "SIZE_RANGE"},
        {"romsize 0", "", ".romsize 0", "SIZE_RANGE"},
        {"17th romsize", repeat(C1, 16), ".romsize 1", "CPU_LIMIT"},
        {"objsize 16385", "", ".objsize 16385", "SIZE_RANGE"},
        {"second objsize", ".objsize 1\n", ".objsize 1", "DUPLICATE_REGION"},
        {"scrsize 1025", "", ".scrsize 1025", "SIZE_RANGE"},
        {"second scrsize", ".scrsize 1\n", ".scrsize 2", "DUPLICATE_REGION"},
        {"ysize 1024", "", ".ysize 1024", "Y_SIZE"},
        {"second ysize", ".ysize 4096\n", ".ysize 4096", "Y_SIZE"},
        {"romload first", "", ".romload a.bin b.bin", "LOAD_REGION"},
        {"romload after objsize", C1 + ".objsize 1\n", ".romload a b", "LOAD_REGION"},
        {"objload after romsize", C1, ".objload a b", "LOAD_REGION"},
        {"objload2 after scrsize", ".scrsize 1\n", ".objload2 a b c d", "LOAD_REGION"},
        {"scrload after objsize", ".objsize 1\n", ".scrload a b c", "LOAD_REGION"},
        {"yload after romsize", C1, ".yload a b c d e f g h", "LOAD_REGION"},
        {"objat past the ROM", ".objsize 1\n.objat 1024\n", ".objat 1025", "OBJECT_OFFSET"},
        {"objloadslice length 0x101", ".objsize 1\n.objloadslice 0xFFFF00 0x100 a b\n",
         ".objloadslice 0xFFFF00 0x101 a b", "SLICE_RANGE"},
        {"objloadslice length 0", ".objsize 1\n", ".objloadslice 0 0 a b", "SLICE_RANGE"},
        {"patchcode past the code", C1 + ".patchcode 0xFFFF 0\n", ".patchcode 0x10000 0", "ROM_BOUNDS"},
        {"patchcode without code", "", ".patchcode 0 0", "ROM_BOUNDS"},
        {"tilehimask past the tiles", ".scrsize 1\n.tilehimask 255" + repeat(" 0", 8) + "\n",
         ".tilehimask 256" + repeat(" 0", 8), "TILE_BOUNDS"},
        // Memory map.
        {"defram after road board", HANG, ".defram 0x30 64", "HANG_ORDER"},
        {"defram after preboard", PRE3, ".defram 0x30 64", "PRE_ORDER"},
        {"mapram after preboard", PRE3, ".mapram 0x30 0x40", "PRE_ORDER"},
        {"defram size 0", "", ".defram 0x30 0", "SIZE_RANGE"},
        {"defram 65 KB at 0xFF", ".defram 0xFF 64\n", ".defram 0xFF 65", "BANK_RANGE"},
        {"defram CPU index = cpu_count", C1 + ".defram 0x30 64 0\n", ".defram 0x31 64 1", "CPU_INDEX"},
        {"16 dedicated banks", C1 + ".defram 0x30 960 0\n", ".defram 0x50 64 0", "DEDICATED_LIMIT"},
        {"defmappedram source in its own banks", C4, ".defmappedram 0x01 128 0x10000", "MAP_OVERLAP"},
        {"defmappedram source short", C1, ".defmappedram 0x30 128 0x1", "UNMAPPED_RANGE"},
        {"defmappedram source 0", C1, ".defmappedram 0x30 1 0", "UNMAPPED_RANGE"},
        {"defmappedram CPU index", C1, ".defmappedram 0x30 1 0x10 2", "CPU_INDEX"},
        {"mapram onto an unmapped bank", C1, ".mapram 0x30 0x00", "UNMAPPED_RANGE"},
        // Run-time addresses and ranges.
        {"101st dup", C1 + repeat(".dup 0 2 0\n", 100), ".dup 0 2 0", "DUP_LIMIT"},
        {"dup target unmapped", C1, ".dup 0 0x10000 0", "UNMAPPED_RANGE"},
        {"loaddata unmapped", "", ".loaddata 0x100 1 f", "UNMAPPED_RANGE"},
        {"saverom size 0", C1, ".saverom 0 0 f", "SIZE_RANGE"},
        {"saverom past the bank", C1, ".saverom 0 65 f", "UNMAPPED_RANGE"},
        // What a script makes the program write: the check mode refuses it as loading does.
        {"saverom with a folder part", C1, ".saverom 0 1 sub/f", "PATH_NAME"},
        {"saverom over the settings file", C1, ".saverom 0 1 veldrane.INI", "PATH_NAME"},
        {"saverom over the log", C1, ".saverom 0 1 VELDRANEW.LOG", "PATH_NAME"},
        {"saverom writing a script", C1, ".saverom 0 1 evil.GCS", "PATH_NAME"},
        {"rampath above the program", "", ".rampath ..\\up", "PATH_NAME"},
        {"savpath absolute", "", ".savpath /tmp", "PATH_NAME"},
        {"rampath the program's folder", "", ".rampath .", "PATH_NAME"},
        {"pcxpath the program's folder", "", ".pcxpath .\\", "PATH_NAME"},
        {"rampath the program's pictures", "", ".rampath ART", "PATH_NAME"},
        {"savpath the program's pictures in another case", "", ".savpath art/", "PATH_NAME"},
        {"saverom over a game's SRAM", C1, ".saverom 0 1 outrun.RAM", "PATH_NAME"},
        {"saverom over the logo", C1, ".saverom 0 1 vdlogo.pcx", "PATH_NAME"},
        {"saverom over a quicksave", C1, ".saverom 0 1 outrun.saq", "PATH_NAME"},
        {"saverom as a hidden file", C1, ".saverom 0 1 .x.bin.AAAAAA", "PATH_NAME"},
        {"samplespath absolute", "", ".samplespath /etc/sam", "PATH_NAME"},
        {"samplespath above the program", "", ".samplespath ..\\sam", "PATH_NAME"},
        {"defaultgcs with a folder", "", ".defaultgcs ../evil", "PATH_NAME"},
        {"defaultgcs with a drive", "", ".defaultgcs c:evil", "PATH_NAME"},
        {"11th saveextra", C1 + repeat(".saveextra 0 16\n", 10), ".saveextra 0 16", "SAVE_LIMIT"},
        {"saveextra length 0", C1, ".saveextra 0 0", "UNMAPPED_RANGE"},
        {"commonarea past the bank", C1, ".commonarea 0xFFFF 2", "UNMAPPED_RANGE"},
        {"specialfunc 3 before its address", "", ".specialfunc 3 0", "FUNCTION_INDEX"},
        {"specialfunc unmapped", "", ".specialfunc 2 0", "UNMAPPED_RANGE"},
        // 8-bit boards.
        {"boardd 33", IO, ".boardd 33", "D_PROFILE"},
        {"boardd without I/O bank", "", ".boardd 1", "UNMAPPED_RANGE"},
        {"ddata first", "", ".ddata d", "D_DATA_ORDER"},
        {"boardg 7", IO, ".boardg 7", "G_PROFILE"},
        {"gdata first", "", ".gdata d", "G_DATA_ORDER"},
        {"second boardz", IO + ".boardz 1\n", ".boardz 2", "Z_PROFILE"},
        {"boardz 7", IO, ".boardz 7", "Z_PROFILE"},
        {"zdata twice", IO + ".boardz 1\n.zdata d\n", ".zdata d", "Z_DATA_ORDER"},
        {"boarde 12", IO, ".boarde 12", "E_PROFILE"},
        {"edata before boarde", "", ".edata d", "E_DATA_ORDER"},
        {"edata twice", IO + ".boarde 1\n.edata d\n", ".edata d", "E_DUP_DATA"},
        {"board1 33", IO, ".board1 33", "S1_PROFILE"},
        {"s1data before board1", "", ".s1data d", "S1_DATA_ORDER"},
        {"s1data twice", IO + ".board1 1\n.s1data d\n", ".s1data d", "S1_DUP_DATA"},
        // Other 68000 boards.
        {"boardmp 12", COMMON, ".boardmp 12", "MP_PROFILE"},
        {"boardmp on a partial map", IO, ".boardmp 1", "UNMAPPED_RANGE"},
        {"mpbios twice", ".mpbios b\n", ".mpbios b", "MP_DUP_BIOS"},
        {"second board24", COMMON + ".board24 14\n", ".board24 1", "S24_PROFILE"},
        {"board24 15", COMMON, ".board24 15", "S24_PROFILE"},
        {"s24data in capitals", "", ".s24data ROM r", "S24_DATA_KIND"},
        {"s24data disk twice", ".s24data disk d\n", ".s24data disk d", "S24_DATA_KIND"},
        {"s24data rom twice", ".s24data rom r\n", ".s24data rom r", "S24_DUP_DATA"},
        {"boardc2 21", COMMON, ".boardc2 21", "C2_PROFILE"},
        {"c2samples twice", ".c2samples s\n", ".c2samples s", "C2_DUP_SAMPLES"},
        // Road, X and Y boards.
        {"hangboard 5", "", ".hangboard 5", "HANG_KIND"},
        {"hangboard 1 with a second parameter", C4 + C4 + ROAD, ".hangboard 1 x", "PARAM_COUNT"},
        {"hangboard 2 without it", C4 + C4 + ROAD, ".hangboard 2", "PARAM_COUNT"},
        {"hangboard on one CPU", C4 + ROAD, ".hangboard 1", "HANG_CPU"},
        {"hangboard on a partial map", C4 + C4 + COMMON, ".hangboard 1", "UNMAPPED_RANGE"},
        {"hangdata twice", HANG + ".hangdata a b\n", ".hangdata a b", "HANG_DATA"},
        {"outboard 4", "", ".outboard 4", "OUT_KIND"},
        {"outboard 7 one parameter", "", ".outboard 7", "PARAM_COUNT"},
        {"outboard 7 on 0x40000", C4 + C4 + ROAD, ".outboard 7 k", "OUT_CPU"},
        {"outdata without board", "", ".outdata a b", "OUT_DATA"},
        {"outdata count for kind 6", C4 + C4 + ROAD + ".outboard 6\n", ".outdata a b", "OUT_DATA"},
        {"xboard 7", "", ".xboard 7", "X_KIND"},
        {"xboard 11 one parameter", "", ".xboard 11", "PARAM_COUNT"},
        {"xboard 17 two parameters", "", ".xboard 17 k", "PARAM_COUNT"},
        {"xboard code too large", ".romsize 9\n" + C4 + ROAD, ".xboard 8", "X_CPU"},
        {"xroad after outboard", C4 + C4 + ROAD + ".outboard 5\n", ".xroad", "X_DATA"},
        {"yboard 6", "", ".yboard 6", "Y_PROFILE"},
        {"yboard on two CPUs", C8 + C4 + ROAD, ".yboard", "Y_CONFIG"},
        {"yboard 4 with the 4096 KB ROM", C8 + C4 + C4 + ROAD + ".ysize 4096\n.objsize 512\n", ".yboard 4",
         "Y_CONFIG"},
        {"yboard with the wrong sprite ROM", C8 + C4 + C4 + ROAD + ".ysize 4096\n.objsize 1024\n", ".yboard",
         "Y_CONFIG"},
        // System 16A, pre-System 16, System 16B and System 18.
        {"board16a 1", IO, ".board16a 1", "VALUE_RANGE"},
        {"board16a after preboard", PRE3, ".board16a", "PRE_ORDER"},
        {"board16a after board5358", C4 + COMMON + ".board5358\n", ".board16a", "DUPLICATE_BOARD"},
        {"preboard without board16a", C4 + PRE, ".preboard 3", "PRE_ORDER"},
        {"s16a after preboard", PRE3, ".s16a 5", "PRE_CONFLICT"},
        {"preboard 5", C4 + PRE + ".board16a\n", ".preboard 5", "PRE_KIND"},
        {"preboard 1 one parameter", C4 + PRE + ".board16a\n", ".preboard 1", "PARAM_COUNT"},
        {"preboard on 0x80000", C8 + PRE + ".board16a\n", ".preboard 3", "PRE_ROM"},
        {"s16a 12", C4 + PRE + ".board16a\n", ".s16a 12", "PRE_KIND"},
        {"s16a 5 needs board16a 0", C4 + PRE + ".board16a\n", ".s16a 5", "BOARD_SOUND"},
        {"s16a 10 needs board16a without 0", C4 + PRE + ".board16a 0\n", ".s16a 10 k", "BOARD_SOUND"},
        {"second 16B board", C4 + COMMON + ".board5358\n", ".board5797", "DUPLICATE_BOARD"},
        {"board5358 variant 1", C4 + COMMON, ".board5358 1", "BOARD_ROM"},
        {"board5358 variant 0", C4 + COMMON, ".board5358 0", "BOARD_ROM"},
        {"board5358 variant 10", C4 + COMMON, ".board5358 10", "BOARD_ROM"},
        {"board5358 variant 2 without fd1094", ".romsize 6\n" + COMMON, ".board5358 2", "BOARD_ROM"},
        {"board5358 on two CPUs", C4 + C4 + COMMON, ".board5358", "BOARD_ROM"},
        {"board5358 variant 9 with i8751", C4 + COMMON + ".i8751 m\n", ".board5358 9", "BOARD_ROM"},
        {"board5704 on 0x40000", C4 + COMMON, ".board5704", "BOARD_ROM"},
        {"board5797 plain with i8751", C4 + COMMON + ".i8751 m\n", ".board5797", "BOARD_ROM"},
        {"board5521 on 0x80000", C8 + COMMON, ".board5521", "BOARD_ROM"},
        {"board16c on 0x40000", C4 + COMMON + ".defram 0xFC 256\n", ".board16c", "BOARD_ROM"},
        {"board16c with 192 KB from 0xFC", C8 + COMMON + ".defram 0xFC 192\n", ".board16c", "UNMAPPED_RANGE"},
        {"board18 5", "", ".board18 5", "S18_PROFILE"},
        {"board18 without sound Z80", C4 + COMMON, ".board18 1", "S18_CONFIG"},
        {"board18 1 on 0x110000", ".romsize 17\n" + COMMON + ".s18sound s\n", ".board18 1", "S18_CONFIG"},
        {"board18 after board5521", C4 + COMMON + ".board5521\n", ".board18 1", "DUPLICATE_BOARD"},
        {"s18sound after z80load", ".z80load a\n", ".s18sound s", "DUPLICATE_Z80"},
        {"s18controls 4", "", ".s18controls 4", "S18_INPUT"},
        {"second s18controls", ".s18controls 1\n", ".s18controls 2", "S18_INPUT"},
        // Keys and microcontrollers.
        {"second key", C4 + ".fd1094 k\n", ".fd1094 k", "DUPLICATE_KEY"},
        {"fd1094 without code", "", ".fd1094 k", "FD1094_ROM"},
        {"fd1094 above 0x200000", ".romsize 33\n", ".fd1094 k", "FD1094_ROM"},
        {"fd1089a after board16a", C4 + IO + ".board16a\n", ".fd1089a k", "DUPLICATE_KEY"},
        {"fd1089a on 0x40000", C4, ".fd1089a k", "FD1089_ROM"},
        {"fd1089b on 0x30000", C3, ".fd1089b k", "FD1089_ROM"},
        {"second i8751", C4 + ".i8751 m\n", ".i8751 m", "DUPLICATE_MCU"},
        {"i8751 on two CPUs", C4 + C4, ".i8751 m", "I8751_ROM"},
        {"i8751 on 0x30000", C3, ".i8751 m", "I8751_ROM"},
        {"wb3mcu after i8751", C4 + ".i8751 m\n", ".wb3mcu", "WB3_CONFLICT"},
        {"wb3mcu on 0x80000", C8, ".wb3mcu", "WB3_ROM"},
        {"second mcu7751", ".mcu7751 f\n", ".mcu7751 f", "DUPLICATE_MCU"},
        {"second b12profile", ".b12profile 1\n", ".b12profile 1", "DUPLICATE_PROFILE"},
        {"b12profile 10", "", ".b12profile 10", "PROFILE_RANGE"},
        {"second updstream", ".updstream\n", ".updstream", "DUPLICATE_UPD"},
        // Identity and display.
        {"second game", G, ".game x", "DUPLICATE_GAME"},
        {"game of 40 characters", "", ".game " + std::string(40, 'n'), "NAME_LENGTH"},
        {"shortname of 9", "", ".shortname abcdefghi", "NAME_LENGTH"},
        {"shortname with a full stop", "", ".shortname a.gcs", "NAME"},
        {"shortname with a backslash", "", ".shortname a\\b", "NAME"},
        {"shortname ending its settings section", "", ".shortname a]b", "NAME"},
        {"defaultgcs of 60", ".defaultgcs " + std::string(59, 'd') + "\n", ".defaultgcs " + std::string(60, 'd'),
         "NAME_LENGTH"},
        {"system 28", ".system 27\n", ".system 28", "SYSTEM_ID"},
        {"viewport one pixel too wide", ".viewport 0 0 320 224\n", ".viewport 1 0 320 224", "VIEWPORT_RANGE"},
        {"viewport width 0", "", ".viewport 0 0 0 224", "VIEWPORT_RANGE"},
        {"label of 20", ".labelgen" + FLD + "\n", ".labeljoy" + repeat(" L", 7) + " " + std::string(20, 'x'),
         "LABEL_LENGTH"},
        // DIP switches.
        {"11th DIP line", repeat(".dipswitch 0x07 0 T" + FLD + "\n", 10), ".dipswitch 0x07 0 T" + FLD, "DIP_LIMIT"},
        {"diplist mask 0", "", ".diplist 0 T 0 a 1 b 2 c 3 d 4 e 5 f 6 g 7 h", "DIP_MASK"},
        {"diplist value outside mask", "", ".diplist 7 T 0 a 1 b 2 c 3 d 4 e 5 f 6 g 8 h", "DIP_VALUE"},
        {"diplist eighth repeats first", ".diplist 7 T 0 a 1 b 2 c 3 d 4 e 5 f 6 g 7 h\n",
         ".diplist 7 T 0 a 1 b 2 c 3 d 4 e 5 f 6 g 0 h", "DIP_DUPLICATE"},
        {"diplist title of 30", "", ".diplist 7 " + std::string(30, 't') + " 0 a 1 b 2 c 3 d 4 e 5 f 6 g 7 h",
         "LABEL_LENGTH"},
        {"dipswitch shift 8", "", ".dipswitch 1 8 T" + FLD, "VALUE_RANGE"},
        {"dipswitch field 0xF0 shift 4", ".dipswitch 0x70 4 T" + FLD + "\n", ".dipswitch 0xF0 4 T" + FLD, "DIP_INDEX"},
        // Inputs and outputs.
        {"analogstick flag 2", ".analogstick 0 1 0 0 0 0 1 0 0 0 0 1 0 0 0\n", ".analogstick 0 0 0 0 0 0 2 0 0 0 0 0 0 0 0",
         "VALUE_RANGE"},
        {"analogstick unmapped axis", "", ".analogstick 0x100 0 0 0 0 0 0 0 0 0 0 0 0 0 0", "UNMAPPED_RANGE"},
        {"mouse address 0", C1, ".mouse 0 2 4 0 1 2 0 1 2 0", "UNMAPPED_RANGE"},
        {"mouse values out of order", C1 + ".mouse 1 2 4 -5 -5 2 0 1 2 0\n", ".mouse 1 2 4 0 1 2 0 3 2 0",
         "RANGE_ORDER"},
        {"leds flag 2", C1, ".leds 0x10 1 2 4 2", "VALUE_RANGE"},
        // Sound.
        {"sound 4", "", ".sound 4", "VALUE_RANGE"},
        {"frame 0", "", ".frame 0", "VALUE_RANGE"},
        {"frame 9", ".frame 8\n", ".frame 9", "VALUE_RANGE"},
        {"ym2151 level 32", ".ym2151\n.ym2151 31\n", ".ym2151 32", "VALUE_RANGE"},
        {"sfxrange backwards", ".sfxrange 4 4\n", ".sfxrange 5 4", "RANGE_ORDER"},
        {"voicerange backwards", "", ".voicerange 5 4", "RANGE_ORDER"},
        {"z80data size 0", "", ".z80data 0 f", "SIZE_RANGE"},
        {"z80data above 16 MB", "", ".z80data 0x1000001 f", "SIZE_RANGE"},
        {"z80patch first", "", ".z80patch 0 0", "Z80_ORDER"},
        {"z80com method 5", "", ".z80com 5", "VALUE_RANGE"},
        {"z80com method 1 one parameter", "", ".z80com 1", "PARAM_COUNT"},
        {"z80com 0x84 needs four", "", ".z80com 0x84 0 1", "PARAM_COUNT"},
        {"z80com length 0", C1, ".z80com 4 0 0x100 0", "VALUE_RANGE"},
        {"z80com past the Z80 space", C1, ".z80com 4 0xFFF0 0x100 0x11", "UNMAPPED_RANGE"},
        {"z80com 68000 range unmapped", C1, ".z80com 4 0 0xFFF0 0x11", "UNMAPPED_RANGE"},
        {"speech chip in capitals", "", ".speech UPD7759 8k s", "SPEECH_TYPE"},
        {"speech rate with capital K", "", ".speech upd7759 8K s", "SPEECH_RATE"},
        // Road graphics.
        {"grscrload pitch 1024 for 256", "", ".grscrload f 256 1024 128 0 0 0x100 0 0 0 0 0 0 0", "ROAD_WIDTH"},
        {"grscrload pitch 320", "", ".grscrload f 320 320 0 0 0 0x100 0 0 0 0 0 0 0", "ROAD_WIDTH"},
        {"grscrload before pal", C1, ".grscrload f 256 512 128 0 0 0x100 0 0 0 0 0 0 0", "UNMAPPED_RANGE"},
        {"grscrload table too short", C1, ".grscrload f 256 512 128 0 0 0xFF00 0 0 0 0 0 0 0", "UNMAPPED_RANGE"},
        {"grscrload offset past table", C1 + ".defram 0x84 64\n.define pal 0x84\n",
         ".grscrload f 256 512 128 0 0 0xFF00 0 0 0x100 0 0 0 0", "UNMAPPED_RANGE"},
        // define.
        {"define in capitals", "", ".define TXT 0xC4", "DEFINE_NAME"},
        {"define unknown", "", ".define colour 1", "DEFINE_NAME"},
        {"define xres 0", "", ".define xres 0", "VALUE_RANGE"},
        {"define xres 2049", ".define xres 2048\n", ".define xres 2049", "VALUE_RANGE"},
        {"define txt on a partial bank", ".defram 0xC4 32\n", ".define txt 0xC4", "UNMAPPED_RANGE"},
        {"define bank 256", "", ".define vid 256", "VALUE_RANGE"},
        {"define register unmapped", ".define regbs 0\n", ".define regbs 0x100", "UNMAPPED_RANGE"},
        {"define register word at bank end", C1, ".define reghsfg 0xFFFF", "UNMAPPED_RANGE"},
        {"define s16bvideo on board5521", C4 + COMMON + ".board5521\n", ".define s16bvideo 1", "VIDEO_BOARD"},
        {"define s16bvideo without board", "", ".define s16bvideo 1", "VIDEO_BOARD"},
        {"define s16bvideo 2", C4 + COMMON + ".board5797\n", ".define s16bvideo 2", "VALUE_RANGE"},
        {"define txtoffset past 0xF000", ".define txtoffset 0xF000\n", ".define txtoffset 0xF001", "VALUE_RANGE"},
    };
}

}  // namespace

TEST(GcsValidate, EachRuleReportsItsTokenAndLine) {
    for (const Case& c : rule_cases()) {
        // The LF is added here because the bad line is stored without one.
        Result r = validate(c.prefix + c.bad + "\n");
        EXPECT_EQ(r.token, c.token) << c.name;
        // This also proves the prefix was accepted, since an error inside it would carry a smaller
        // number. The cast avoids comparing signed with unsigned.
        EXPECT_EQ(r.line, static_cast<uint32_t>(count_lines(c.prefix) + 1)) << c.name;
    }
}

namespace {

std::vector<Case> closing_cases() {
    // Several rows share a token because one closing check covers several needs. HANG_CONFIG is
    // expected for a board without data, for data without a board, and for both without a sound
    // Z80. Sizes are judged here too: "boardd on 0x20000" has board, data and I/O bank, but
    // ".romsize 2" makes 2 x 64 KB of code and the result is D_CONFIG.
    return {
        {"boardd without data", C1 + IO + ".boardd 1\n" + G, ".end", "D_CONFIG"},
        {"boardd on 0x20000", ".romsize 2\n" + IO + ".boardd 1\n.ddata d\n" + G, ".end", "D_CONFIG"},
        {"boardg and boardz", C1 + IO + ".boardg 1\n.gdata d\n.boardz 1\n.zdata d\n" + G, ".end", "G_CONFIG"},
        {"boardz with a sound Z80", C1 + IO + ".boardz 1\n.zdata d\n.z80load a\n" + G, ".end", "Z_CONFIG"},
        {"boarde without data", C1 + IO + ".boarde 1\n" + G, ".end", "E_CONFIG"},
        {"board1 with boardmp", ".romsize 64\n" + COMMON + ".board1 1\n.s1data d\n.boardmp 1\n" + G, ".end",
         "S1_CONFIG"},
        {"boardmp without bios", ".romsize 64\n" + COMMON + ".boardmp 1\n" + G, ".end", "MP_CONFIG"},
        {"mpbios without boardmp", ".mpbios b\n" + C1 + G, ".end", "MP_BIOS_BOARD"},
        {"board24 7 with a disk", C4 + COMMON + ".board24 7\n.s24data rom r\n.s24data disk d\n" + G, ".end",
         "S24_REGIONS"},
        {"board24 2 without fd1094", C4 + COMMON + ".board24 2\n.s24data disk d\n" + G, ".end", "S24_REGIONS"},
        {"board24 1 without rom", C4 + COMMON + ".board24 1\n.s24data disk d\n" + G, ".end", "S24_REGIONS"},
        {"board24 on 0x80000", C8 + COMMON + ".board24 7\n.s24data rom r\n" + G, ".end", "S24_CONFIG"},
        {"s24data without board24", ".s24data rom r\n" + C1 + G, ".end", "S24_DATA_BOARD"},
        {"boardc2 with a sound Z80", C4 + COMMON + ".boardc2 1\n.z80load a\n" + G, ".end", "C2_CONFIG"},
        {"c2samples without boardc2", ".c2samples s\n" + G, ".end", "C2_SAMPLES_BOARD"},
        {"ysize without yboard", ".ysize 4096\n" + G, ".end", "Y_CONFIG"},
        {"road board without data", HANG + ".z80load a\n" + G, ".end", "HANG_CONFIG"},
        {"road data without board", ".hangdata a b\n" + G, ".end", "HANG_CONFIG"},
        {"road board without sound Z80", HANG + ".hangdata a b\n" + G, ".end", "HANG_CONFIG"},
        {"s18controls without board18", ".s18controls 1\n" + G, ".end", "S18_INPUT_BOARD"},
        {"fd1094 code above 0x100000", ".romsize 32\n.fd1094 k\n" + G, ".end", "FD1094_ROM"},
        {"i8751 with fd1094", C4 + ".fd1094 k\n.i8751 m\n" + G, ".end", "MCU_FD_BOARD"},
        {"s18sound without board18", ".s18sound s\n" + G, ".end", "S18_SOUND_BOARD"},
        {"board18 without s18sound", C4 + COMMON + ".z80load a\n.board18 1\n" + G, ".end", "S18_CONFIG"},
        {"board16c then fd1094", C8 + COMMON + ".defram 0xFC 256\n.board16c\n.fd1094 k\n" + G, ".end",
         "BOARD16C_CONFIG"},
        {"no game line", C1, ".end", "MISSING_GAME"},
        {"board5521 without b12profile", C4 + COMMON + ".board5521\n" + G, ".end", "PROFILE_BOARD"},
        {"b12profile 4 without updstream",
         C4 + COMMON + ".board5797\n.b12profile 4\n.z80load a\n.speech upd7759 8k s\n" + G, ".end",
         "PROFILE_BOARD"},
        {"b12profile 3 alone", C4 + COMMON + ".board5797\n.b12profile 3\n" + G, ".end", "PROFILE_BOARD"},
        {"fd1089a without board5358 5", C3 + ".fd1089a k\n" + G, ".end", "FD1089_BOARD"},
        {"fd1089b without a board", C8 + ".fd1089b k\n" + G, ".end", "FD1089_BOARD"},
        {"updstream without a board", ".updstream\n" + G, ".end", "UPDSTREAM_BOARD"},
        {"i8751 without a board", C4 + ".i8751 m\n" + G, ".end", "I8751_BOARD"},
        {"wb3mcu without a board", C4 + ".wb3mcu\n" + G, ".end", "WB3_BOARD"},
        {"board16a without the uPD7751", C4 + IO + ".board16a\n.z80load a\n" + G, ".end", "BOARD_SOUND"},
        {"board16a 0 with mcu7751", C4 + IO + ".board16a 0\n.z80load a\n.mcu7751 f\n" + G, ".end", "BOARD_SOUND"},
        {"board16a without sound Z80", C4 + IO + ".board16a 0\n" + G, ".end", "BOARD_SOUND"},
    };
}

// Works out the keyword an error should name. It starts at index 1 to drop the full stop, ends at
// the first blank and uses small letters, as the reader stores keywords: ".s24data ROM r" gives
// "s24data" and ".end" gives "end". Only a blank ends the word, so a tab after a keyword in the
// tables would end up in it.
std::string keyword_of(const std::string& line) {
    std::string k;
    for (size_t i = 1; i < line.size() && line[i] != ' '; i++) k += static_cast<char>(std::tolower(line[i]));
    return k;
}

}  // namespace

// Every case as (name, script, token, line, keyword), for the program-level tests.
std::vector<std::tuple<std::string, std::string, std::string, uint32_t, std::string>> gcs_validator_cases() {
    // tests/core/gcs_cli_test.cpp declares this function by hand with the same tuple type, so the
    // two must change together. Four of the five members are strings, and the compiler would not
    // notice if two of them changed places.
    std::vector<std::tuple<std::string, std::string, std::string, uint32_t, std::string>> all;
    // The braces build a list that holds both tables and lives until the loop ends, so the
    // references into it stay valid. emplace_back makes its own strings, and nothing in the result
    // points back into the tables. Script and line number are formed just as in the two table
    // tests of this file, which keeps both levels in agreement.
    for (const auto& list : {rule_cases(), closing_cases()})
        for (const Case& c : list)
            all.emplace_back(c.name, c.prefix + c.bad + "\n", c.token, count_lines(c.prefix) + 1, keyword_of(c.bad));
    return all;
}

// Same scheme as the rule test, with the keyword checked as well: a fault that an earlier line
// caused is still reported against "end", on the line where the check runs.
TEST(GcsValidate, ClosingChecksAtEnd) {
    for (const Case& c : closing_cases()) {
        Result r = validate(c.prefix + c.bad + "\n");
        EXPECT_EQ(r.token, c.token) << c.name;
        EXPECT_EQ(r.line, static_cast<uint32_t>(count_lines(c.prefix) + 1)) << c.name;
        EXPECT_EQ(r.keyword, "end") << c.name;
    }
}

TEST(GcsValidate, MissingEndNamesTheLastLineAndNoKeyword) {
    Result r = validate(C1 + G + "* trailing comment\n");
    EXPECT_EQ(r.token, "MISSING_END");
    EXPECT_EQ(r.line, 3u);
    EXPECT_EQ(r.keyword, "");
}

// The counterpart of the failing tables: a rule made too strict shows up here. Several scripts sit
// exactly on a limit. In the last one, .z80com starts at 0xFF01 with length 0xFF, which ends at
// 0x10000, the end of the Z80 space, and .objloadslice at 0xFFFF00 with length 0x100 ends at 16
// MB.
TEST(GcsValidate, CompleteScriptsOfEveryFamilyPass) {
    // The order within a script matters: code and RAM come before the board, and .ddata, .edata
    // and their like come after theirs. Compare sizes with the failing rows when changing one:
    // .outboard 7 passes here with ".romsize 6" for the first CPU but is refused with OUT_CPU on
    // 0x40000, and .yboard 4 wants ".ysize 12288" where the plain .yboard takes 4096.
    const struct {
        const char* name;
        std::string text;
    } scripts[] = {
        {"no board at all", C1 + ".defram 0x30 64\n" + G + ".end\n"},
        {"game-data-packet board", C1 + IO + ".boardd 3\n.ddata d\n" + G + ".end\n"},
        {"System E", C1 + IO + ".boarde 1\n.edata d\n" + G + ".end\n"},
        {"System 1/2", C1 + IO + ".board1 5\n.s1data d\n" + G + ".end\n"},
        {"Mega-Play", ".romsize 64\n" + COMMON + ".boardmp 11\n.mpbios b\n" + G + ".end\n"},
        {"System 24 kind 1", C4 + COMMON + ".board24 1\n.s24data rom r\n.s24data disk d\n" + G + ".end\n"},
        {"System 24 kind 2", C4 + COMMON + ".fd1094 k\n.board24 2\n.s24data disk d\n" + G + ".end\n"},
        {"System C2", ".romsize 32\n" + COMMON + ".boardc2 20\n.c2samples s\n" + G + ".end\n"},
        {"Hang-On", HANG + ".hangdata a b\n.z80load a\n" + G + ".end\n"},
        {"Out Run kind 7", ".romsize 6\n" + C4 + ROAD + ".outboard 7 k\n.outdata a b\n.z80load a\n" + G + ".end\n"},
        {"X-board kind 17", C8 + C8 + ROAD + ".xboard 17\n.xroad\n.z80load a\n" + G + ".end\n"},
        {"Y-board", C8 + C4 + C4 + ROAD + ".ysize 4096\n.objsize 512\n.z80load a\n.yboard\n" + G + ".end\n"},
        {"Y-board 4", C8 + C4 + C4 + ROAD + ".ysize 12288\n.objsize 512\n.z80load a\n.yboard 4\n" + G + ".end\n"},
        {"System 16A with uPD7751", C4 + IO + ".board16a\n.z80load a\n.mcu7751 f\n.speech upd7751 6k a b\n" + G +
                                        ".end\n"},
        {"System 16A variant", C4 + IO + ".board16a 0\n.z80load a\n" + G + ".end\n"},
        {"pre-System 16 kind 8", C4 + PRE + ".board16a 0\n.s16a 8\n.z80load a\n" + G + ".end\n"},
        {"board5358 no variant", C4 + COMMON + ".board5358\n" + G + ".end\n"},
        {"board5358 variant 5 with fd1089a", C3 + ".fd1089a k\n" + COMMON + ".board5358 5\n" + G + ".end\n"},
        {"board5358 variant 8 with i8751", C4 + ".i8751 m\n" + COMMON + ".board5358 8\n" + G + ".end\n"},
        {"board5358 variant 6", ".romsize 2\n.fd1094 k\n" + COMMON + ".board5358 6\n.b12profile 3\n.z80load a\n" + G +
                                    ".end\n"},
        {"board5797 on 0x40000", C4 + COMMON + ".board5797\n" + G + ".end\n"},
        {"board5704 with wb3mcu", C4 + ".wb3mcu\n" + COMMON + ".board5704\n.z80load a\n" + G + ".end\n"},
        {"board5521 profile 2",
         C4 + COMMON + ".board5521\n.b12profile 2\n.updstream\n.z80load a\n.speech uPD7759 8k s\n" + G + ".end\n"},
        {"board16c", C8 + COMMON + ".defram 0xFC 256\n.board16c\n" + G + ".end\n"},
        {"System 18 profile 3 with FD1094",
         ".romsize 32\n.fd1094 k\n" + COMMON + ".s18sound s\n.board18 3\n.s18controls 2\n" + G + ".end\n"},
        {"System 18 profile 2 with i8751 and FD1094",
         C4 + ".fd1094 k\n.i8751 m\n" + COMMON + ".s18sound s\n.board18 2\n" + G + ".end\n"},
        {"identity, display, inputs, sound",
         C1 + IO + ".defram 0x84 64\n.define pal 0x84\n.define txt 0xC4\n.define regbs 0\n.define xres 2048\n" +
             ".shortname abcdefgh\n.viewport 0 0 320 224\n.labelgen" + FLD + "\n" +
             ".diplist 7 Lives 0 a 1 b 2 c 3 d 4 e 5 f 6 g 7 h\n" +
             ".dipswitch 0x70 4 T" + FLD + "\n.analogstick 0 0 0 0 0 0 1 0 0 0 0x10 1 -1 -2 -3\n" +
             ".mouse 1 2 4 -5 -5 2 0 1 2 0\n.leds 0x10 1 2 4 1\n.z80load a\n.z80patch 0xFFFF 0\n" +
             ".z80com 0x84 0xFF01 0xFF00 0xFF\n.grscrload f 256 512 128 0 0 0x100 0 0x10 0xFEFF 0xFFFE 0 0 0\n" +
             ".objsize 1\n.objat 1024\n.objloadslice 0xFFFF00 0x100 a b\n" + G + ".end\n"},
    };
    for (const auto& s : scripts) {
        GcsValidatorState st;
        Result r = validate(s.text, &st);
        // The line is printed because these scripts are long; together with the token it points to
        // the line that was refused.
        EXPECT_EQ(r.token, "") << s.name << " line " << r.line;
        // The flag is set only once ".end" has been accepted, after all the closing checks.
        EXPECT_EQ(st.end_seen, 1u) << s.name;
    }
}

// Follows one script through the state: two CPUs, RAM owned by the second one, a mirror and the
// palette bank.
TEST(GcsValidate, StateFollowsTheLines) {
    GcsValidatorState st;
    // The sizes are chosen so that no two steps hide each other: 96 KB is one and a half banks,
    // and the .mapram goes onto a bank that already has 64 KB of its own, which shows whether the
    // old extent is replaced.
    Result r = validate(".romsize 2\n.romsize 1\n.defram 0xFE 96 1\n.defram 0x40 64\n.mapram 0x40 0xFE\n.define pal 0x40\n" + G + ".end\n",
             &st);
    EXPECT_EQ(r.token, "");
    EXPECT_EQ(st.cpu_count, 2u);
    // 2 x 64 KB, filed under the first CPU; the next .romsize goes to index 1 and leaves this
    // entry alone.
    EXPECT_EQ(st.cpu_code_size[0], 0x20000u);
    EXPECT_EQ(st.cpu_code_size[1], 0x10000u);
    // The size from the latest .romsize only, not the 0x30000 of both together.
    EXPECT_EQ(st.code_size, 0x10000u);
    // The later romsize maps over the earlier one from bank 0; bank 1 keeps its extent.
    EXPECT_EQ(st.bank_extent[0], 0x10000u);
    // What remains of the first .romsize from bank 1 on: 0x20000 less the 0x10000 of bank 0.
    EXPECT_EQ(st.bank_extent[1], 0x10000u);
    // An extent is the number of bytes from the start of the bank to the end of its block, so the
    // first bank of the block shows all 96 KB.
    EXPECT_EQ(st.bank_extent[0xFE], 96u * 1024);
    // One bank further into the same block: 96 - 64 = 32 KB left.
    EXPECT_EQ(st.bank_extent[0xFF], 32u * 1024);
    // .mapram gives bank 0x40 the extent of its source bank 0xFE, in place of the 64 KB it had
    // from .defram.
    EXPECT_EQ(st.bank_extent[0x40], 96u * 1024);
    // 96 KB takes up two 64 KB banks, the second only in part, and they count for CPU 1, the third
    // parameter of that .defram. The code of CPU 1 is not included.
    EXPECT_EQ(st.dedicated_banks[1], 2u);
    EXPECT_EQ(st.palette_bank, 0x40);
    // No .objsize or .scrsize follows the .romsize lines, so load lines would still go to code;
    // the RAM and define lines leave this alone.
    EXPECT_EQ(st.load_region, 1u);
}

// 256 x 64 KB fills the whole 16 MB map, so bank 0 sees 0x1000000 bytes and bank 255 only its own
// 0x10000. One more, ".romsize 257", is refused in the rule table. The result is ignored on
// purpose: without ".end" it is MISSING_END, but the state is handed out all the same.
TEST(GcsValidate, RomsizeOf256MapsEveryBank) {
    GcsValidatorState st;
    validate(".romsize 256\n", &st);
    EXPECT_EQ(st.bank_extent[0], 0x1000000u);
    EXPECT_EQ(st.bank_extent[255], 0x10000u);
}

// The data-without-board checks of "end" cannot be reached through lines (every
// data line needs its board first, and preboard needs board16a); they still guard
// a state built another way.
TEST(GcsValidate, ClosingChecksOnAStateBuiltDirectly) {
    struct {
        // A pointer to a member, so that one loop can set a different field of the state in each
        // round.
        uint32_t GcsValidatorState::*field;
        const char* token;
    } cases[] = {
        {&GcsValidatorState::d_data, "D_DATA_BOARD"},   {&GcsValidatorState::g_data, "G_DATA_BOARD"},
        {&GcsValidatorState::z_data, "Z_DATA_BOARD"},   {&GcsValidatorState::e_data, "E_DATA_BOARD"},
        {&GcsValidatorState::s1_data, "S1_DATA_BOARD"}, {&GcsValidatorState::pre_kind, "PRE_BOARD"},
    };
    // No text is needed, because no line is read from this script; it only receives the error. It
    // is shared by all rounds, and each failure writes its own token over the last.
    GcsScript script;
    std::memset(&script, 0, sizeof script);
    GcsLine end;
    // Zeroing gives the line no parameters, as ".end" requires.
    std::memset(&end, 0, sizeof end);
    std::strcpy(end.keyword, "end");
    // Keyword and row are filled in together, as the reader would leave them. The row is looked
    // up, so the test survives a change in the order of the table.
    end.syntax_row = gcs_find_syntax_row("end");
    for (const auto& c : cases) {
        GcsValidatorState st;
        // A fresh state each round keeps the fields set earlier from causing the error.
        gcs_validator_init(&st);
        // Without this the state would also lack its .game line, a fault of its own at ".end".
        st.game_seen = 1;
        // The member access binds first, so this reads as st.*(c.field).
        st.*c.field = 1;
        EXPECT_EQ(gcs_validate_line(&st, &script, &end), -1) << c.token;
        EXPECT_STREQ(script.error_token, c.token);
        // An ".end" that fails its checks does not count as seen, so a caller testing end_seen
        // cannot take the script as complete.
        EXPECT_EQ(st.end_seen, 0u);
    }
}
