// Script reading and tokenising: file and line limits, control characters,
// remarks, annotations, the number grammars and the line numbers of errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "core/exit.h"
#include "core/gcs/gcs.h"

namespace {

// Drives the script reader and the two number parsers with short texts and compares the error
// token, line number and keyword they report. Most tests go through read_all, which builds a
// script in memory with script_of, calls gcs_next_line until it returns 0 or less, and frees the
// script; only the size test reads real files. A parser that ends the run is caught by pointing
// emu_exit_hook at throw_exit, so the exit code travels back as an Exited. That hook and the gcs
// globals outlive a test, so the test that sets them must put them back.
struct Exited {
    int code;
};
// Must not return, since the caller expects the run to be over; throwing unwinds through the
// parser to the catch in the test.
[[noreturn]] void throw_exit(int code) { throw Exited{code}; }

// The text goes into a malloc block that the script owns until gcs_free_script, so each caller
// must free the script. Fields not set here start as zero, line number and error token included.
GcsScript script_of(const std::string& text) {
    GcsScript s;
    std::memset(&s, 0, sizeof s);
    s.text = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(s.text, text.data(), text.size());
    // The terminator lies beyond length and is not part of the script, while a NUL inside the text
    // is, as in the 6 bytes of ".end", NUL, LF.
    s.text[text.size()] = 0;
    s.length = static_cast<int32_t>(text.size());
    return s;
}

// Outcome of reading every line of a text: the first error token (or "" when
// all lines read), its line number and the keyword the script held.
struct Outcome {
    std::string token;
    uint32_t line;
    std::string keyword;
    int lines;  // directive lines returned
};

// Stops at the first error, so lines counts only the directives before it. If last is given it
// receives a copy of each directive in turn and ends up with the final one; it stays untouched
// when none is read.
Outcome read_all(const std::string& text, GcsLine* last = nullptr) {
    GcsScript s = script_of(text);
    GcsLine line;
    Outcome o{"", 0, "", 0};
    for (;;) {
        int r = gcs_next_line(&s, &line);
        if (r == 0) break;
        // The error fields are copied into strings here, before the script is freed below.
        if (r < 0) {
            o.token = s.error_token;
            o.line = s.line_number;
            o.keyword = s.keyword;
            break;
        }
        o.lines++;
        if (last) *last = line;
    }
    gcs_free_script(&s);
    return o;
}

std::string temp_path(const char* name) { return std::string(VLD_TEST_BINARY_DIR) + "/" + name; }

// Binary mode keeps each LF one byte, so the size on disk is data.size(); the stream closes on
// return, before the reader opens the file.
void write_file(const std::string& path, const std::string& data) {
    std::ofstream f(path, std::ios::binary);
    f << data;
}

}  // namespace

TEST(GcsReader, FileSizeLimit) {
    std::string path = temp_path("gcs_size.gcs");
    GcsScript s;
    // 262,144 bytes: one comment line after another.
    std::string text;
    while (text.size() < GCS_MAX_FILE_SIZE) text += std::string(99, '*') + "\n";
    // The loop overshoots: 2,622 lines of 100 bytes make 262,200. The cut to 262,144 leaves a last
    // line of 44 stars, whose final byte then becomes the LF.
    text.resize(GCS_MAX_FILE_SIZE);
    text.back() = '\n';
    write_file(path, text);
    ASSERT_EQ(gcs_read_file(&s, path.c_str()), 0);
    EXPECT_EQ(s.length, static_cast<int32_t>(GCS_MAX_FILE_SIZE));
    gcs_free_script(&s);

    // One byte over the limit is refused and leaves text null, so there is nothing to free here.
    write_file(path, text + "*");
    EXPECT_EQ(gcs_read_file(&s, path.c_str()), -1);
    EXPECT_STREQ(s.error_token, "FILE_SIZE");
    EXPECT_EQ(s.text, nullptr);

    // An empty file is a valid script with no lines: reading succeeds and the first gcs_next_line
    // already reports the end.
    write_file(path, "");
    ASSERT_EQ(gcs_read_file(&s, path.c_str()), 0);
    GcsLine line;
    EXPECT_EQ(gcs_next_line(&s, &line), 0);
    gcs_free_script(&s);

    EXPECT_EQ(gcs_read_file(&s, temp_path("no_such_script.gcs").c_str()), -1);
    EXPECT_STREQ(s.error_token, "OPEN");
    // A folder is no script.
    EXPECT_EQ(gcs_read_file(&s, VLD_TEST_BINARY_DIR), -1);
    EXPECT_STREQ(s.error_token, "OPEN");
}

// The limit is 1023 bytes without the LF: ".end" and 1019 blanks pass, while one more blank or a
// CR makes 1024 and fails.
TEST(GcsReader, LineLimitsAndCharacters) {
    std::string dot_end = ".end";
    struct Case {
        const char* name;
        std::string text;
        const char* token;  // "" = reads cleanly
        uint32_t line;
    } cases[] = {
        {"1023 bytes", dot_end + std::string(1019, ' ') + "\n", "", 0},
        {"1024 bytes", dot_end + std::string(1020, ' ') + "\n", "LINE_LENGTH", 1},
        {"1023 bytes last line without LF", dot_end + std::string(1019, ' '), "", 0},
        {"CR counts toward the limit", dot_end + std::string(1019, ' ') + "\r\n", "LINE_LENGTH", 1},
        {"CR is a blank", ".end\r\n", "", 0},
        {"TAB is a blank", "\t.game\tx\t\n", "", 0},
        {"escape in a comment", "* a \x1b b\n", "CONTROL_CHAR", 1},
        {"NUL in a directive", std::string(".end\0\n", 6), "CONTROL_CHAR", 1},
        {"high bytes are ordinary", ".game \x7f\xff\xe9\n", "", 0},
        {"line numbers count every line", "* c\n\n!REM T\n   \n.bogus\n", "UNKNOWN_COMMAND", 5},
        {"no leading full stop", "game x\n", "DIRECTIVE", 1},
        {"!REM glued to a word", "!REMARK\n", "DIRECTIVE", 1},
        {"lone full stop", ".\n", "COMMAND_LENGTH", 1},
        {"keyword of 32 characters", "." + std::string(32, 'a') + "\n", "COMMAND_LENGTH", 1},
        {"keyword of 31 characters", "." + std::string(31, 'a') + "\n", "UNKNOWN_COMMAND", 1},
        {"star glued to keyword", ".end*\n", "UNKNOWN_COMMAND", 1},
        {"star after blank is a comment", ".end *x\n", "", 0},
        {"capital keyword", ".END\n", "", 0},
        {"token of 63", ".game " + std::string(63, 'a') + "\n", "", 0},
        {"token of 64", ".game " + std::string(64, 'a') + "\n", "TOKEN_LENGTH", 1},
        {"annotation closes the list", ".game x (the (real) name)\n", "", 0},
        {"annotation then comment", ".game x (name)  * c\n", "", 0},
        {"annotation then parameter", ".game x (name) y\n", "ANNOTATION", 1},
        {"annotation unclosed", ".game x (name\n", "ANNOTATION", 1},
        {"star and paren inside a token", ".romload a*b c(d\n", "", 0},
        {"too few parameters", ".romload a\n", "PARAM_COUNT", 1},
        {"too many parameters", ".game a b\n", "PARAM_COUNT", 1},
        {"remark of 79", "!REM " + std::string(79, 'T') + "\n", "", 0},
        {"remark of 80", "!REM " + std::string(80, 'T') + "\n", "REMARK_LENGTH", 1},
    };
    for (const Case& c : cases) {
        Outcome o = read_all(c.text);
        EXPECT_EQ(o.token, c.token) << c.name;
        // The line is compared only for failing rows; in clean ones it is just a placeholder.
        if (*c.token) {
            EXPECT_EQ(o.line, c.line) << c.name;
        }
    }
}

// A line far too long for its directive must end in an ordinary count error, while bgm fills 32
// parameters and passes.
TEST(GcsReader, ThirtyThreeTokensBeforeTheRowMaximum) {
    std::string line = ".game";
    for (int i = 0; i < 33; i++) line += " p";
    Outcome o = read_all(line + "\n");
    EXPECT_EQ(o.token, "PARAM_COUNT");
    // bgm takes 1 to 32 bytes: 32 pass.
    line = ".bgm";
    for (int i = 0; i < 32; i++) line += " 1";
    EXPECT_EQ(read_all(line + "\n").token, "");
}

TEST(GcsReader, KeywordAndParametersOfALine) {
    GcsLine line;
    Outcome o = read_all("* comment\n.DefRam 0xC4 64 0  (work RAM)\n", &line);
    ASSERT_EQ(o.lines, 1);
    EXPECT_STREQ(line.keyword, "defram");
    EXPECT_EQ(line.param_count, 3);
    EXPECT_STREQ(line.params[0], "0xC4");
    EXPECT_EQ(line.values[0], 0xC4u);
    EXPECT_EQ(line.values[1], 64u);
    EXPECT_EQ(line.line_number, 2u);
    EXPECT_EQ(gcs_syntax_table[line.syntax_row].keyword, std::string("defram"));
    // Text parameters keep their case; their values stay 0.
    read_all(".game SpaceHarrier\n", &line);
    EXPECT_STREQ(line.params[0], "SpaceHarrier");
    // The GcsLine inside read_all starts uninitialised, so this 0 has to come from the reader.
    EXPECT_EQ(line.values[0], 0u);
}

// The title is the first word after !REM, and each later remark replaces it.
TEST(GcsReader, RemarksKeepTheLastTitleWord) {
    GcsScript s = script_of("!REM First title\n!REM Space_Harrier ignored words\n.end\n!REM\n");
    GcsLine line;
    ASSERT_EQ(gcs_next_line(&s, &line), 1);
    EXPECT_STREQ(s.remark, "Space_Harrier");
    // This call runs over the final remark before it meets the end, which is why the title changes
    // although no directive is returned.
    EXPECT_EQ(gcs_next_line(&s, &line), 0);
    EXPECT_STREQ(s.remark, "");  // "!REM" alone stores an empty title
    gcs_rewind(&s);
    EXPECT_EQ(s.line_number, 0u);
    ASSERT_EQ(gcs_next_line(&s, &line), 1);
    EXPECT_EQ(line.line_number, 3u);
    gcs_free_script(&s);
}

TEST(GcsReader, ErrorKeywordOnlyOnceRecognised) {
    Outcome o = read_all(".game a b\n");
    EXPECT_EQ(o.keyword, "game");
    o = read_all(".nosuch 1\n");
    EXPECT_EQ(o.keyword, "nosuch");
    o = read_all("." + std::string(40, 'k') + "\n");
    EXPECT_EQ(o.keyword, "");
    o = read_all("x\n");
    EXPECT_EQ(o.keyword, "");
}

// Text that is no number or does not fit 32 bits gives NUMBER; a good number too wide for its type
// letter gives VALUE_RANGE, so 0x100 fails as a byte.
TEST(GcsReader, TypedParameterBounds) {
    struct Case {
        const char* line;
        const char* token;
    } cases[] = {
        {".romsize 4294967295", ""},  // u: the whole 32-bit range (the rule checks the size later)
        {".romsize 0xFFFFFFFF", ""},
        {".romsize 4294967296", "NUMBER"},
        {".romsize -1", "NUMBER"},
        {".romsize 0x", "NUMBER"},
        {".romsize 12a", "NUMBER"},
        {".romsize +", "NUMBER"},
        {".romsize +7", ""},
        {".mouse 1 1 1 -2147483648 0 0 0 0 0 0", ""},  // i
        {".mouse 1 1 1 2147483648 0 0 0 0 0 0", "NUMBER"},
        {".mouse 1 1 1 -2147483649 0 0 0 0 0 0", "NUMBER"},
        {".sound 0xFF", ""},  // b
        {".sound 0x100", "VALUE_RANGE"},
        {".z80patch 0xFFFF 0", ""},  // w
        {".z80patch 0x10000 0", "VALUE_RANGE"},
        {".loaddata 0xFFFFFF 1 f", ""},  // a
        {".loaddata 0x1000000 1 f", "VALUE_RANGE"},
        {".bgm 1 2 300", "VALUE_RANGE"},  // the last letter repeats
    };
    for (const Case& c : cases) EXPECT_EQ(read_all(std::string(c.line) + "\n").token, c.token) << c.line;
}

// Signed results are compared as their 32-bit pattern: -5 is 0xFFFFFFFB.
TEST(GcsNumbers, CheckedGrammar) {
    struct Case {
        int is_signed;
        const char* text;
        int ok;
        uint32_t value;
    } cases[] = {
        {0, "0", 1, 0},
        {0, "010", 1, 10},  // a leading zero is an ordinary digit
        {0, "0x1f", 1, 0x1F},
        {0, "0XaB", 1, 0xAB},
        {0, "4294967295", 1, 0xFFFFFFFF},
        {0, "4294967296", 0, 0},
        {0, "0x100000000", 0, 0},
        {0, "-1", 0, 0},
        {0, "+5", 1, 5},
        {0, "", 0, 0},
        {0, "0x", 0, 0},
        {0, "1f", 0, 0},
        {0, "1 ", 0, 0},
        {1, "-2147483648", 1, 0x80000000},
        {1, "-0x80000000", 1, 0x80000000},
        {1, "-2147483649", 0, 0},
        {1, "2147483647", 1, 0x7FFFFFFF},
        {1, "2147483648", 0, 0},
        {1, "-", 0, 0},
        {1, "-+1", 0, 0},
        {1, "+-1", 0, 0},
        {1, "-5", 1, 0xFFFFFFFB},
    };
    for (const Case& c : cases) {
        // No row expects 12345, so a number accepted but never stored shows up.
        uint32_t v = 12345;
        EXPECT_EQ(gcs_parse_checked_number(c.is_signed, c.text, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

// This parser takes signed and unsigned texts alike, from -2147483648 to 4294967295, and has no
// failure result: bad text leaves through the exit hook.
TEST(GcsNumbers, HandlerGrammarEndsTheRunOnBadText) {
    EXPECT_EQ(gcs_parse_number("-1"), 0xFFFFFFFFu);
    EXPECT_EQ(gcs_parse_number("4294967295"), 0xFFFFFFFFu);
    EXPECT_EQ(gcs_parse_number("+0x10"), 16u);
    gcs_init();
    gcs_check_mode = 1;  // no panel
    emu_exit_hook = throw_exit;
    for (const char* bad : {"", "x", "4294967296", "-2147483649", "0x", "12 "}) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // If the parser returns instead of exiting, this stays -100 and the check for 2 fails.
        int code = -100;
        try {
            gcs_parse_number(bad);
        } catch (const Exited& e) {
            code = e.code;
        }
        testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 2) << bad;
        // No script line is being handled, so the message shows "?" for the file, 0 for the line
        // and no keyword.
        EXPECT_EQ(err, "GCS ?:0 .: NUMBER\n") << bad;
    }
    // A hook left in place would throw into later tests of the same process.
    emu_exit_hook = nullptr;
    gcs_init();
}
