// Reading the transcribed board tables (tests/circuits/data/*.md): sections under "## "
// headings, markdown table rows, and the value short forms ("18k", "0.01µ") turned into
// the texts the descriptions pass, by the conventions of the file's own "value texts" table.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace board_tables {

using Section = std::vector<std::string>;  // the lines under one heading
using Row = std::vector<std::string>;      // trimmed cells

std::map<std::string, Section> read_sections(const std::string &path);
// Data rows of every table in a section (header and separator rows dropped).
std::vector<Row> table_rows(const Section &s);
// Lines of a section that are neither table rows nor blank.
std::vector<std::string> text_lines(const Section &s);
std::string trim(const std::string &s);
std::string unquote_backticks(const std::string &s);
std::vector<std::string> split(const std::string &s, const std::string &sep);

// Value short forms from a "value texts" table: "18k" -> "((18) * 1e3)", bare numbers as written.
class Values {
 public:
    explicit Values(const Section &value_texts);
    std::string text(const std::string &short_form) const;

 private:
    std::map<std::string, std::string> m_mult;  // suffix -> multiplier text
};

// A "Ref | Value | Ref | Value ..." table read row by row into (ref, value) pairs.
std::vector<std::pair<std::string, std::string>> ref_value_pairs(const Section &s);

}  // namespace board_tables
