// Command-line parser: results, stored values and the exact error texts.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/exit.h"
#include "core/config/options.h"
#include "core/config/settings.h"

namespace {

// Carries the exit code out of the parser as an exception, so a test can observe an exit without
// ending the process.
struct Exited {
    int code;
};
[[noreturn]] void throw_exit(int code) { throw Exited{code}; }

// The parser's return value with what it printed; the stored values are read from the global
// Settings, which reflect the latest parse only.
struct Parsed {
    int32_t result;
    std::string out;
};

// Runs opt_parse on "veldrane" followed by args, with fresh settings.
Parsed parse(const std::vector<std::string>& args) {
    settings_init();
    // Owns the argument text while argv points into it. All strings are added before any pointer
    // is taken, because growing the vector could move them.
    std::vector<std::string> storage = {"VELDRANE"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    testing::internal::CaptureStdout();
    // argv has no terminating null pointer, so the count is the parser's only bound. If the exit
    // hook throws here, the capture stays open and the caller must collect it.
    int32_t r = opt_parse(static_cast<int32_t>(argv.size()), argv.data());
    return {r, testing::internal::GetCapturedStdout()};
}

}  // namespace

// The set drops duplicates, so a repeated name among 42 rows would leave 41.
TEST(Options, TableHas42DistinctRows) {
    std::set<std::string> names;
    for (const OptRow& r : opt_table) names.insert(r.name);
    EXPECT_EQ(names.size(), 42u);
    EXPECT_STREQ(opt_table[0].name, "-regspeed");
    EXPECT_STREQ(opt_table[41].name, "-centery");
}

// Three kinds of failure, all returning 1: an unknown option is reported and parsing goes on,
// while a missing or out-of-range value stops it. A value that is empty or starts with a dash
// counts as missing, so "-show -1" gets the "needs" text. The -show value is hexadecimal: 1000000
// is 16777216, one past the limit.
TEST(Options, ErrorTexts) {
    struct Case {
        std::vector<std::string> args;
        const char* out;
    } cases[] = {
        {{"x", "-r", "8000"}, "Bad value for -r, only from 11025 to 44100."},
        {{"x", "-r", "44101"}, "Bad value for -r, only from 11025 to 44100."},
        {{"-r22050"}, "Unknow parameter : '-r22050'\n"},
        {{"-foo", "-BAR"}, "Unknow parameter : '-foo'\nUnknow parameter : '-bar'\n"},
        {{"-regspeed"}, "Error, -regspeed needs 1 arguments."},
        {{"-regspeed", "499"}, "Bad value for -regspeed, only from 500 to 2147483647."},
        {{"-show", "-1"}, "Error, -show needs 1 arguments."},
        {{"-show", "1000000"}, "Bad value for -show, only from 0 to 16777215."},
        {{"-soundcard", "-1"}, "Error, -soundcard needs 1 arguments."},
        {{"-frame", ""}, "Error, -frame needs 1 arguments."},
        {{"-int", "0"}, "Bad value for -int, only from 1 to 500."},
        {{"-centery", "33"}, "Bad value for -centery, only from 0 to 32."},
        // An error that stops the parse comes after the unknown ones already shown.
        {{"-zz", "-joytype", "13", "-yy"},
         "Unknow parameter : '-zz'\nBad value for -joytype, only from 0 to 12."},
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.args);
        EXPECT_EQ(p.result, 1) << c.args[0];
        EXPECT_EQ(p.out, c.out) << c.args[0];
    }
}

// Option names match in any case and the game name is stored in lower case. The frame rate of 60
// is the default, as -int isn't given.
TEST(Options, AcceptedValues) {
    Parsed p = parse({"OutRun", "-R", "22050", "-regspeed", "20000", "-SHOW", "1c0000", "-centery", "32"});
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.out, "");
    EXPECT_STREQ(Settings.gcs_name, "outrun");
    EXPECT_EQ(Settings.sample_rate, 22050);
    EXPECT_EQ(Settings.cycles_per_frame, 20000);
    EXPECT_EQ(Settings.cycles_given, 1);
    EXPECT_EQ(Settings.show_address, 0x1C0000u);
    EXPECT_EQ(Settings.centery, 32);
    EXPECT_EQ(Settings.frame_rate, 60);

    // Settings start afresh here, so the empty game name below can't be left over from the first
    // parse. The address is accepted with a 0x prefix as well as without.
    p = parse({"-show", "0x1F", "-int", "50", "-soundcard", "0", "-nojoy", "-old2151", "-notitle"});
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(Settings.show_address, 0x1Fu);
    EXPECT_EQ(Settings.frame_rate, 50);
    EXPECT_EQ(Settings.soundcard, 0);
    EXPECT_EQ(Settings.joystick_mode, 0);
    EXPECT_EQ(Settings.old2151, 1);
    EXPECT_EQ(Settings.notitle, 1);
    EXPECT_STREQ(Settings.gcs_name, "");  // an option first: the name stays the settings' one
}

// These options skip the check for a leading dash that makes other options report a missing value.
TEST(Options, ResolutionAndGammaTakeTheNextArgumentUntested) {
    Parsed p = parse({"-rx", "400", "-ry", "300", "-gamma", "2.2"});
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(Settings.video_width, 400);
    EXPECT_EQ(Settings.video_height, 300);
    EXPECT_EQ(Settings.rx_given, 1);
    EXPECT_EQ(Settings.ry_given, 1);
    EXPECT_DOUBLE_EQ(Settings.gamma, 2.2);

    // -400 is stored, then visited as an option of its own.
    p = parse({"-rx", "-400"});
    // The failure comes from -400 being an unknown option, not from -rx rejecting it.
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(Settings.video_width, -400);
    EXPECT_EQ(p.out, "Unknow parameter : '-400'\n");

    // Text that isn't a number, non-finite values and values outside float range, such as 1e300,
    // all leave gamma at 1.0.
    for (const char* g : {"abc", "nan", "-inf", "1e300", "-4e38"}) {
        p = parse({"-gamma", g});
        EXPECT_EQ(p.result, g[0] == '-' ? 1 : 0);  // "-inf" is then visited as an option
        EXPECT_DOUBLE_EQ(Settings.gamma, 1.0) << g;
    }

    // As the last argument they have nothing to take.
    p = parse({"-ry"});
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(Settings.ry_given, 0);
    EXPECT_EQ(Settings.video_height, 240);
}

// -arcade comes last, so it has to undo what the earlier options stored: the width goes from 640
// back to 320.
TEST(Options, ArcadeResetsTheDisplay) {
    Parsed p = parse({"-rx", "640", "-scanlines2", "-eagle", "-arcade"});
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(Settings.arcade, 1);
    EXPECT_EQ(Settings.video_width, 320);
    EXPECT_EQ(Settings.video_height, 240);
    EXPECT_EQ(Settings.scanlines, 0);
    EXPECT_EQ(Settings.eagle, 0);
}

TEST(Options, HelpPrintsUsageAndExitsZero) {
    emu_exit_init();
    emu_exit_hook = throw_exit;
    // A value no exit is expected to give, so the check on code fails if the hook is never called.
    int code = -99;
    std::string out;
    try {
        parse({"-?"});
    } catch (const Exited& e) {
        code = e.code;
        // The throw skips the end of parse(), so the capture it started must be closed here.
        out = testing::internal::GetCapturedStdout();
    }
    // The hook is global; left set, it would make an exit in a later test throw.
    emu_exit_hook = nullptr;
    EXPECT_EQ(code, 0);
    // rfind with position 0 can only match at the very start, which makes this a prefix test.
    EXPECT_EQ(out.rfind("Syntax : VELDRANE [gcs file name] (options...)\n\noptions:\n", 0), 0u);
    EXPECT_NE(out.find("-arcade      : arcade 320x240 video mode \n"), std::string::npos);
    const std::string last = "(def.4) \n-?/-help     : show this message\n";
    // Must stop the test on failure: with shorter output the unsigned subtraction below would wrap
    // around.
    ASSERT_GE(out.size(), last.size());
    EXPECT_EQ(out.substr(out.size() - last.size()), last);
}
