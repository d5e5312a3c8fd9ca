// The two directive tables against a separately kept transcription
// (tests/tools/gcs_directives.csv): keyword, parameter range, type letters,
// dispatch position, nominal count and folder kind of all 109 directives.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/gcs/gcs.h"
#include "core/gcs/gcs_cmd.h"

namespace {

struct CsvRow {
    int syntax_row;
    std::string keyword;
    int min, max;
    std::string types;
    int dispatch_row;
    int count;
    int folder_kind;
};

std::vector<CsvRow> load_csv() {
    std::ifstream f(std::string(VLD_SOURCE_DIR) + "/tests/tools/gcs_directives.csv");
    std::vector<CsvRow> rows;
    std::string line;
    std::getline(f, line);  // header
    while (std::getline(f, line)) {
        std::vector<std::string> c;
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, ',')) c.push_back(cell);
        if (c.size() == 7) c.insert(c.begin() + 4, "");  // empty type string at the end of a split
        if (c.size() != 8) continue;
        rows.push_back({std::stoi(c[0]), c[1], std::stoi(c[2]), std::stoi(c[3]), c[4], std::stoi(c[5]),
                        std::stoi(c[6]), std::stoi(c[7])});
    }
    return rows;
}

}  // namespace

TEST(GcsTables, MatchTheTranscription) {
    std::vector<CsvRow> rows = load_csv();
    ASSERT_EQ(rows.size(), 109u);
    std::set<int> dispatch_rows;
    for (const CsvRow& r : rows) {
        SCOPED_TRACE(r.keyword);
        ASSERT_LT(r.syntax_row, GCS_TABLE_ROWS);
        const GcsSyntaxRow& s = gcs_syntax_table[r.syntax_row];
        EXPECT_EQ(s.keyword, r.keyword);
        EXPECT_EQ(s.min_params, r.min);
        EXPECT_EQ(s.max_params, r.max);
        EXPECT_EQ(s.types, r.types);
        ASSERT_LT(r.dispatch_row, GCS_TABLE_ROWS);
        const GcsDirective& d = gcs_directive_table[r.dispatch_row];
        EXPECT_EQ(d.keyword, r.keyword);
        EXPECT_EQ(d.count, r.count);
        EXPECT_EQ(d.folder_kind, r.folder_kind);
        // A folder row has only the folder handler, every other row only a plain one.
        EXPECT_EQ(d.folder_handler != nullptr, r.folder_kind != 0);
        EXPECT_EQ(d.handler != nullptr, r.folder_kind == 0);
        dispatch_rows.insert(r.dispatch_row);
    }
    EXPECT_EQ(dispatch_rows.size(), 109u);  // a permutation
    EXPECT_EQ(gcs_syntax_table[GCS_TABLE_ROWS].keyword, nullptr);
    EXPECT_EQ(gcs_directive_table[GCS_TABLE_ROWS].keyword, nullptr);
}

TEST(GcsTables, ShapeOfEveryRow) {
    std::set<std::string> seen;
    for (int i = 0; i < GCS_TABLE_ROWS; i++) {
        const GcsSyntaxRow& s = gcs_syntax_table[i];
        SCOPED_TRACE(s.keyword);
        EXPECT_TRUE(seen.insert(s.keyword).second);
        EXPECT_LT(std::strlen(s.keyword), 32u);
        EXPECT_LE(s.min_params, s.max_params);
        EXPECT_LE(s.max_params, GCS_MAX_PARAMS);
        EXPECT_EQ(std::strlen(s.types) == 0, s.max_params == 0);
        EXPECT_EQ(std::strspn(s.types, "suibwa"), std::strlen(s.types));
        EXPECT_GE(gcs_find_directive_row(s.keyword), 0);
    }
    // board5704 shares the board5521 handler; the folder rows share gcs_cmd_path.
    EXPECT_EQ(gcs_directive_table[gcs_find_directive_row("board5704")].handler, &gcs_cmd_board5521);
}
