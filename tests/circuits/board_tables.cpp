/*
 * Turns a text file into lines grouped by heading, and each group into trimmed table cells or
 * plain lines. The table readers all go through table_rows, which relies on split and trim, so the
 * cells they compare carry no outer blanks. Values is filled once from such a table and afterwards
 * only looked up.
 */
#include "circuits/board_tables.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace board_tables {

std::string trim(const std::string &s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::string unquote_backticks(const std::string &s) {
    std::string r;
    for (char c : s)
        if (c != '`') r += c;
    return trim(r);
}

// Empty cells are kept, so columns stay in position: "a||b" split at "|" gives "a", "", "b". The
// separator must not be empty, or p would never advance.
std::vector<std::string> split(const std::string &s, const std::string &sep) {
    std::vector<std::string> out;
    std::size_t p = 0;
    for (;;) {
        const std::size_t q = s.find(sep, p);
        out.push_back(trim(s.substr(p, q == std::string::npos ? std::string::npos : q - p)));
        if (q == std::string::npos) return out;
        p = q + sep.size();
    }
}

std::map<std::string, Section> read_sections(const std::string &path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::map<std::string, Section> out;
    std::string line, current;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) {
            current = trim(line.substr(3));
            // Indexing alone creates the entry, so a heading with no lines still appears; a
            // repeated heading keeps adding to the same section.
            out[current];
        } else if (!current.empty()) {
            out[current].push_back(line);
        }
    }
    return out;
}

std::vector<Row> table_rows(const Section &s) {
    std::vector<Row> rows;
    bool header = true;  // the first row of every table names its columns
    for (const std::string &l0 : s) {
        const std::string l = trim(l0);
        if (l.empty() || l[0] != '|') {
            header = true;
            continue;
        }
        // Tested before the header flag, so a separator never uses it up; a row of blank cells is
        // dropped here too.
        if (l.find_first_not_of("|- ") == std::string::npos) continue;  // separator
        if (header) {
            header = false;
            continue;
        }
        // Strips the outer pipes, which would otherwise give an empty cell at each end; the row
        // must therefore end in a pipe.
        Row r = split(l.substr(1, l.size() - 2), "|");
        rows.push_back(r);
    }
    return rows;
}

std::vector<std::string> text_lines(const Section &s) {
    std::vector<std::string> out;
    for (const std::string &l0 : s) {
        const std::string l = trim(l0);
        if (!l.empty() && l[0] != '|') out.push_back(l);
    }
    return out;
}

Values::Values(const Section &value_texts) {
    // Rows: | vk (for example 18k) | "((18) * 1e3)" | ... ; the bare-number row has no suffix.
    for (const Row &r : table_rows(value_texts)) {
        if (r.size() < 2 || r[0].size() < 2 || r[0][0] != 'v') continue;
        // "vk (for example 18k)" gives "k": the characters between the v and the first space.
        const std::string suffix = r[0].substr(1, r[0].find(' ') - 1);
        const std::size_t star = r[1].find("* ");
        const std::size_t close = r[1].find(')', star);
        if (star == std::string::npos || close == std::string::npos) continue;
        // From "((18) * 1e3)" this keeps "1e3", the text between the star and the next closing
        // parenthesis.
        m_mult[suffix] = r[1].substr(star + 2, close - star - 2);
    }
}

std::string Values::text(const std::string &v) const {
    for (const auto &[suffix, mult] : m_mult)
        if (v.size() > suffix.size() && v.compare(v.size() - suffix.size(), suffix.size(), suffix) == 0)
            return "((" + v.substr(0, v.size() - suffix.size()) + ") * " + mult + ")";
    return v;
}

// Cells pair up as 0-1, 2-3 and so on; an odd last cell is ignored, and pairs with a blank ref are
// skipped.
std::vector<std::pair<std::string, std::string>> ref_value_pairs(const Section &s) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const Row &r : table_rows(s))
        for (std::size_t i = 0; i + 1 < r.size(); i += 2)
            if (!r[i].empty()) out.emplace_back(r[i], r[i + 1]);
    return out;
}

}  // namespace board_tables
