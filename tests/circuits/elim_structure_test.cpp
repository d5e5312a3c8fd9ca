// The Eliminator and Zektor descriptions statement by statement against the transcribed
// tables (tests/circuits/data/zektor_statements.md), and both boards through the resolver.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "circuits/ca3080.h"
#include "circuits/elim.h"
#include "netlist/runtime/machine.h"

namespace {

// These tests expand a Markdown file's tables into an ordered list of statements and compare it
// with what the builder records when a circuit procedure runs. read_tables splits the file by
// heading, zektor_expected turns rows into statements and puts them in order, and elim_expected
// edits a copy of that list. recorded runs the real procedure in a fresh machine and keeps the
// statements made under its own source name. expect_same then compares by index, so order matters
// as much as content. Both sides hold texts without enclosing quotes, so quoting is checked
// separately through raw_params.
struct Stmt {
    std::string kind;               // as recorded: NET_REGISTER_DEV, NET_C, ...
    std::vector<std::string> args;  // texts with one pair of enclosing quotes removed
};

// Takes off one enclosing pair. The length test keeps a lone quote character intact and stops
// size() - 2 from wrapping around.
std::string strip_quotes(const std::string &s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
}

// Collects the texts between double quotes in order and drops whatever stands outside them, so a
// cell may mix prose with quoted arguments. There is no escape handling, and an empty pair gives
// an empty string.
std::vector<std::string> quoted(const std::string &cell) {
    std::vector<std::string> r;
    // The iterators keep a pointer to this regex, so it must be a named object that outlives the
    // loop.
    std::regex q("\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(cell.begin(), cell.end(), q); it != std::sregex_iterator(); ++it)
        r.push_back((*it)[1]);
    return r;
}

// The separator is a comma with one space. An empty text gives one empty element, not an empty
// list.
std::vector<std::string> split_list(const std::string &s) {  // "R1, R2, R3"
    std::vector<std::string> r;
    for (std::size_t p = 0;;) {
        std::size_t q = s.find(", ", p);
        r.push_back(s.substr(p, q == std::string::npos ? std::string::npos : q - p));
        if (q == std::string::npos) return r;
        p = q + 2;
    }
}

// Gives the numeric part for sorting, so that R2 comes before R10, which a text comparison would
// reverse. A name without a digit makes substr throw.
int designator_number(const std::string &d) { return std::stoi(d.substr(d.find_first_of("0123456789"))); }

// One statement row of a table: "SUBMODEL: namespace push" and friends become the kinds the
// builder records; a device type becomes NET_REGISTER_DEV with the type first.
Stmt row_statement(const std::string &kind, const std::string &argcell) {
    std::vector<std::string> a = quoted(argcell);
    if (kind == "SUBMODEL: namespace push") return {"NAMESPACE_PUSH", a};
    if (kind == "SUBMODEL: include") return {"INCLUDE", a};
    if (kind == "SUBMODEL: namespace pop") return {"NAMESPACE_POP", {}};
    if (kind == "LOCAL_SOURCE") return {"LOCAL_SOURCE", {a.at(0)}};
    static const std::set<std::string> plain = {"NET_C", "ALIAS", "PARAM", "HINT", "NET_MODEL", "OPTIMIZE_FRONTIER"};
    // For these kinds the quoted texts are the whole argument list. Any other kind is taken as a
    // device type and goes in front: CLOCK with two quoted texts becomes NET_REGISTER_DEV with
    // three arguments.
    if (plain.count(kind)) return {kind, a};
    a.insert(a.begin(), kind);
    return {"NET_REGISTER_DEV", a};
}

struct Tables {
    std::map<std::string, std::vector<std::string>> sections;  // heading -> lines
    std::vector<std::vector<std::string>> rows(const std::string &section) const {
        std::vector<std::vector<std::string>> out;
        const std::vector<std::string> &lines = sections.at(section);
        for (std::size_t li = 0; li < lines.size(); ++li) {
            const std::string &l = lines[li];
            // rfind with position 0 is a prefix test. Prose, blank lines and the ruler under a
            // header drop out here, so a section may hold text around its tables.
            if (l.size() < 2 || l[0] != '|' || l.rfind("|---", 0) == 0) continue;
            // A header is known by the ruler on the line after it. Several tables in one section
            // therefore run together into one list of rows.
            if (li + 1 < lines.size() && lines[li + 1].rfind("|---", 0) == 0) continue;  // a header row
            std::vector<std::string> cells;
            std::size_t p = 1;
            while (p < l.size()) {
                // In "| a | b |" the first search from 1 finds the separator at 3 and gives " a";
                // the next starts at 6, finds none and falls back to the closing bar at 8, giving
                // "b ". Searching for the bar with its spaces leaves a bare | inside a cell alone.
                std::size_t q = l.find(" | ", p);
                if (q == std::string::npos) q = l.rfind('|');
                std::string c = l.substr(p, q - p);
                // A cell of blanks becomes empty: the first erase removes everything, and npos + 1
                // then wraps to 0, a valid position in an empty string.
                c.erase(0, c.find_first_not_of(' '));
                c.erase(c.find_last_not_of(' ') + 1);
                cells.push_back(c);
                p = q + (l.compare(q, 3, " | ") == 0 ? 3 : 1);
                if (q == l.size() - 1) break;
            }
            out.push_back(cells);
        }
        return out;
    }
};

// Lines before the first "## " heading are dropped. If the file cannot be opened the map stays
// empty, and the first rows() call throws from sections.at.
Tables read_tables() {
    std::ifstream in(std::string(VLD_SOURCE_DIR) + "/tests/circuits/data/zektor_statements.md");
    Tables t;
    std::string line, cur;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) cur = line.substr(3);
        else if (!cur.empty()) t.sections[cur].push_back(line);
    }
    return t;
}

// The Zektor board's 738 statements, expanded from the tables.
std::vector<Stmt> zektor_expected(const Tables &t) {
    // Keyed by statement number, so rows may stand in any order in the file and the part list
    // built below can be slotted in among them.
    std::map<int, Stmt> seq;
    for (const auto &r : t.rows("sequence")) seq[std::stoi(r.at(0))] = row_statement(r.at(1), r.at(2));
    std::vector<Stmt> parts;
    // A table row groups the designators that share one value. This ungroups them and sorts by
    // number, because the comparison expects registration in designator order, not in value order.
    auto value_table = [&](const char *section, const char *type) {
        std::vector<std::pair<std::string, std::string>> devs;
        for (const auto &r : t.rows(section)) {
            std::string text = quoted(r.at(1)).at(0);
            for (const std::string &d : split_list(r.at(2)))
                devs.push_back({d, text});
        }
        std::sort(devs.begin(), devs.end(), [](auto &a, auto &b) { return designator_number(a.first) < designator_number(b.first); });
        for (auto &d : devs) parts.push_back({"NET_REGISTER_DEV", {type, d.first, d.second}});
    };
    value_table("resistors", "RES");
    value_table("capacitors", "CAP");
    std::vector<std::pair<std::string, Stmt>> semis;
    for (const auto &r : t.rows("semiconductors")) {
        // Drops the first and last characters, the marks that enclose the type in its cell.
        std::string type = r.at(0).substr(1, r.at(0).size() - 2);
        std::string model = quoted(r.at(1)).at(0);
        for (const std::string &d : split_list(r.at(2)))
            semis.push_back({type, {"NET_REGISTER_DEV", {type, d, model}}});
    }
    // Diodes go first, then the transistors, each group by number. The type must be compared
    // before the number, or D and Q parts with nearby numbers would interleave.
    std::stable_sort(semis.begin(), semis.end(), [](auto &a, auto &b) {
        if (a.first != b.first) return a.first == "DIODE";
        return designator_number(a.second.args[1]) < designator_number(b.second.args[1]);
    });
    for (auto &s : semis) parts.push_back(s.second);
    EXPECT_EQ(parts.size(), 211u);
    // The 211 parts (137 resistors, 56 capacitors, 8 diodes, 10 transistors) take numbers 47 to
    // 257. The sequence table has to supply 1 to 46 and everything from 258 on.
    for (std::size_t i = 0; i < parts.size(); ++i) seq[47 + static_cast<int>(i)] = parts[i];
    std::vector<Stmt> out;
    for (auto &[n, s] : seq) {
        // If number 5 were absent, 6 would arrive while out holds 4 entries, and 6 != 5 reports
        // the gap. EXPECT is used because ASSERT needs a function that returns void.
        EXPECT_EQ(n, static_cast<int>(out.size()) + 1) << "gap in the numbering before " << n;
        out.push_back(s);
    }
    return out;
}

std::string value_text(const std::string &v) {  // "12 kΩ" -> "((12) * 1e3)"
    std::string num = v.substr(0, v.find(' '));
    std::string unit = v.substr(v.find(' ') + 1);
    // Prefix tests, so text after the unit does no harm. A unit that is neither kΩ nor MΩ gets
    // 1e-6, so the table must not use plain ohms. The result is compared as text: "12" and "12.0"
    // would differ.
    const char *mult = unit.rfind("kΩ", 0) == 0 ? "1e3" : unit.rfind("MΩ", 0) == 0 ? "1e6" : "1e-6";
    return "((" + num + ") * " + mult + ")";
}

// The Eliminator: the Zektor list with the changed values and with R79 and its two joins.
std::vector<Stmt> elim_expected(const Tables &t, std::vector<Stmt> z) {
    for (const auto &r : t.rows("eliminator")) {
        const std::string &dsg = r.at(0);
        // "none" in the Zektor column marks a part that has to be inserted; other rows change a
        // value in place.
        if (r.at(1) == "none") {
            std::vector<std::string> q = quoted(r.at(2));  // the two joins, then the anchor
            std::string val = value_text(r.at(2).substr(0, r.at(2).find(',')));
            std::smatch m;
            // The two captured names are the neighbours between which the new part is registered.
            // The first finds the place, the second confirms it after the insertion.
            std::regex_search(r.at(2), m, std::regex("between (\\w+) and (\\w+)"));
            auto at = std::find_if(z.begin(), z.end(), [&](const Stmt &s) {
                return s.kind == "NET_REGISTER_DEV" && s.args.size() > 1 && s.args[1] == m[1].str();
            });
            EXPECT_NE(at, z.end());
            // insert may move the vector's storage, so its return value replaces the old iterator;
            // at + 1 is then the device that followed the first neighbour. The anchor is looked up
            // only afterwards for the same reason.
            at = z.insert(at + 1, Stmt{"NET_REGISTER_DEV", {"RES", dsg, val}});
            EXPECT_EQ((at + 1)->args.at(1), m[2].str());
            auto anchor = std::find_if(z.begin(), z.end(), [&](const Stmt &s) { return s.kind == "NET_C" && s.args.at(0) == q.at(2); });
            EXPECT_NE(anchor, z.end());
            z.insert(anchor + 1, {Stmt{"NET_C", {q.at(0)}}, Stmt{"NET_C", {q.at(1)}}});
            continue;
        }
        // A cell such as "12 kΩ (60)" gives n = 60 and so z[59]. These are Zektor numbers, and an
        // insertion shifts later entries, so the designator check below catches a row applied to
        // the wrong statement.
        int n = std::stoi(r.at(1).substr(r.at(1).find('(') + 1));
        Stmt &s = z.at(n - 1);
        EXPECT_EQ(s.args.at(1), dsg);
        // The old value is checked before it is overwritten, which ties the row to the Zektor list
        // as well as to the new value.
        EXPECT_EQ(s.args.at(2), value_text(r.at(1).substr(0, r.at(1).find(" ("))));
        s.args.at(2) = value_text(r.at(2));
    }
    return z;
}

// What a procedure recorded under its own source name, with quotes removed from the texts.
std::vector<Stmt> recorded(void (*proc)(netlist::builder &), const char *name, std::vector<std::string> *raw_params = nullptr) {
    netlist::machine m("t", nullptr, nullptr);
    m.setup().local_source(name, proc);
    m.setup().include(name);
    std::vector<Stmt> out;
    for (const auto &s : m.setup().recorded().statements) {
        // Statements made inside included models carry the model's source name and are skipped.
        // Positions count from 1 within one source, which is why they can be compared with the
        // size of the filtered list.
        if (s.source != name) continue;
        EXPECT_EQ(s.position, static_cast<int>(out.size()) + 1);
        Stmt st{s.kind, {}};
        for (std::size_t i = 0; i < s.args.size(); ++i) {
            st.args.push_back(strip_quotes(s.args[i]));
            // Arguments 0 and 1 are the type and the name, so parameters start at 2. They are kept
            // with their quotes, which the comparison list has lost.
            if (raw_params && s.kind == "NET_REGISTER_DEV" && i >= 2) raw_params->push_back(s.args[0] + " " + s.args[i]);
        }
        out.push_back(st);
    }
    return out;
}

void expect_same(const std::vector<Stmt> &got, const std::vector<Stmt> &want) {
    // Ends this function on a length mismatch, so the loop cannot index past got. Within the loop
    // EXPECT reports each differing statement.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].kind, want[i].kind) << "statement " << i + 1;
        EXPECT_EQ(got[i].args, want[i].args) << "statement " << i + 1;
    }
}

TEST(ElimStructure, ZektorIsItsTableStatementByStatement) {
    Tables t = read_tables();
    std::vector<Stmt> want = zektor_expected(t);
    ASSERT_EQ(want.size(), 738u);
    std::vector<std::string> params;
    expect_same(recorded(&circuit_zektor, "zektor", &params), want);
    // Model names and function texts travel inside double quotes; values and counts bare.
    for (const std::string &p : params) {
        // Splits at the first space. The type has none, while a text such as "((12) * 1e3)" does.
        std::string type = p.substr(0, p.find(' ')), text = p.substr(p.find(' ') + 1);
        bool quoted_text = text.front() == '"';
        bool is_model_or_func = type == "DIODE" || type == "QBJT_EB" || text.find("A0") != std::string::npos;
        EXPECT_EQ(quoted_text, is_model_or_func) << p;
    }
}

TEST(ElimStructure, EliminatorIsZektorWithItsPartChanges) {
    Tables t = read_tables();
    std::vector<Stmt> want = elim_expected(t, zektor_expected(t));
    // 738 plus the added resistor and its two joins.
    ASSERT_EQ(want.size(), 741u);
    expect_same(recorded(&circuit_elim, "elim", nullptr), want);
}

TEST(ElimStructure, KindCountsPerStretch) {
    std::vector<Stmt> z = recorded(&circuit_zektor, "zektor", nullptr);
    ASSERT_EQ(z.size(), 738u);
    // Bounds are statement numbers, counted from 1 and inclusive, hence z[i - 1]. Device types
    // outside the listed set are lumped together as IC.
    auto count = [&](int from, int to) {
        std::map<std::string, int> c;
        for (int i = from; i <= to; ++i) {
            const Stmt &s = z[i - 1];
            std::string k = s.kind;
            if (k == "NET_REGISTER_DEV") {
                const std::string &type = s.args[0];
                static const std::set<std::string> own = {"RES", "CAP", "DIODE", "QBJT_EB", "CLOCK", "AFUNC", "VARCLOCK"};
                k = own.count(type) ? type : "IC";
            }
            ++c[k];
        }
        return c;
    };
    using M = std::map<std::string, int>;
    // Starts at 47, the first part. The counts add up to 309, the length of 47 to 355. Map
    // equality also fails on a kind that is not listed.
    EXPECT_EQ(count(258 - 211, 355), (M{{"RES", 137}, {"CAP", 56}, {"DIODE", 8}, {"QBJT_EB", 10}, {"IC", 21}, {"NAMESPACE_PUSH", 8},
                                       {"INCLUDE", 8}, {"NAMESPACE_POP", 8}, {"PARAM", 1}, {"NET_C", 52}}));
    EXPECT_EQ(count(356, 539), (M{{"NET_C", 154}, {"ALIAS", 11}, {"HINT", 10}, {"CLOCK", 6}, {"AFUNC", 2}, {"VARCLOCK", 1}}));
    EXPECT_EQ(count(540, 738), (M{{"NET_C", 184}, {"DIODE", 6}, {"VARCLOCK", 2}, {"AFUNC", 2}, {"ALIAS", 1}, {"OPTIMIZE_FRONTIER", 4}}));
}

TEST(ElimStructure, AmplifierModelIsItsTable) {
    Tables t = read_tables();
    std::vector<Stmt> want;
    // The number column is not used here; the rows must already stand in registration order.
    for (const auto &r : t.rows("ca3080")) want.push_back(row_statement(r.at(1), r.at(2)));
    ASSERT_EQ(want.size(), 17u);
    expect_same(recorded(&circuit_model_ca3080_fast_dip, "_CA3080_FAST_DIP", nullptr), want);
}

struct log_lines {
    std::vector<std::pair<netlist::log_level, std::string>> v;
    static void fn(void *c, netlist::log_level l, std::string_view t) { static_cast<log_lines *>(c)->v.push_back({l, std::string(t)}); }
};

// Both boards resolve with no error; the absent designators stay absent; the CMOS family is
// the board's own; the wrapper finds every name it binds.
TEST(ElimStructure, BothBoardsPrepare) {
    for (auto [name, proc] : {std::pair{"elim", &circuit_elim}, std::pair{"zektor", &circuit_zektor}}) {
        SCOPED_TRACE(name);
        // Declared before the machine, so it outlives the machine that holds its address.
        log_lines log;
        netlist::machine m("gv", &log_lines::fn, &log);
        m.setup().local_source(name, proc);
        m.setup().include(name);
        m.setup().register_dev("RES", "GVOUT_LOAD", {"1e9"});  // stands in for the wrapper's output device
        m.setup().net_c("GVOUT_LOAD.1, OUTPUT");
        m.setup().net_c("GVOUT_LOAD.2, GND");
        ASSERT_NO_THROW(m.prepare());
        int errors = 0;
        // Relies on the log levels being ordered by severity: a level at or above error adds 1.
        for (auto &[l, text] : log.v) errors += l >= netlist::log_level::error;
        EXPECT_EQ(errors, 0);
        // The log line is the evidence that the board's own CD4XXX definition replaced an existing
        // one, with its ORL value included.
        EXPECT_TRUE(std::any_of(log.v.begin(), log.v.end(), [](auto &x) {
            return x.second.rfind("Model already exists, overwriting CD4XXX with FAMILY(", 0) == 0 && x.second.find("ORL=384") != std::string::npos;
        }));
        const auto &devs = m.setup().recorded().device_index;
        for (const char *absent : {"R11", "R12", "R13", "R24", "C22", "C31", "C62", "C70", "U2", "U25", "U30", "Q1"})
            EXPECT_EQ(devs.count(absent), 0u) << absent;
        EXPECT_EQ(devs.count("R79"), std::string(name) == "elim" ? 1u : 0u);
        for (int b = 1; b <= 7; ++b) EXPECT_NO_THROW(m.find_param("I_LO_D" + std::to_string(b) + ".IN"));
        for (int b = 0; b <= 7; ++b) EXPECT_NO_THROW(m.find_param("I_HI_D" + std::to_string(b) + ".IN"));
        // The LO latch has no bit 0 input. The lookup must throw for it, which also shows that the
        // lookups above do not succeed for just any name.
        EXPECT_THROW(m.find_param("I_LO_D0.IN"), netlist::nl_exception);
        for (int r = 1; r <= 3; ++r)
            EXPECT_NE(netlist::param_cast<double>(m.find_param("R_PSG_" + std::to_string(r) + ".R")), nullptr);
    }
}

}  // namespace
