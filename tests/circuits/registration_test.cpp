// Each board's description against the statement sequence this test derives from the
// transcribed parts and wiring tables (tests/circuits/data) by its own reading of them and
// the board's registration order: every statement, its kind, its exact texts, in order,
// including the statements the local models make inside their submodel instances.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "circuits/board_tables.h"
#include "circuits/circuits.h"
#include "netlist/setup/builder.h"

using namespace board_tables;

namespace {

// The tests build, from Markdown tables, the sequence of statements a circuit procedure should
// record, and compare it with what a builder really records. Both sides are flattened to lines of
// source, kind and arguments, so one string comparison covers them together, quotes included.
// spacewar_expected and frogs_expected walk their tables in registration order and append to a
// Seq, with Models supplying the lines for submodel instances. recorded produces the other side,
// and expect_same stops at the first difference. Fixed counts and sample statements then check the
// totals independently of the tables.
const std::string k_data = std::string(VLD_SOURCE_DIR) + "/tests/circuits/data/";

// "source: KIND(arg | arg)", the unit of comparison.
struct Seq {
    std::vector<std::string> lines;
    std::string source;
    // Uses the source current at the time of the call. With source "frogs", NET_C and one argument
    // "a, b" give "frogs: NET_C(a, b)"; an empty argument list gives "KIND()".
    void add(const std::string &kind, const std::vector<std::string> &args) {
        std::string s = source + ": " + kind + "(";
        for (std::size_t i = 0; i < args.size(); i++) s += (i ? " | " : "") + args[i];
        lines.push_back(s + ")");
    }
    // A device statement has its type and name first and then its parameters, already in the exact
    // spelling the procedure uses, quotes included.
    void dev(const std::string &type, const std::string &name, std::vector<std::string> params = {}) {
        std::vector<std::string> a = {type, name};
        a.insert(a.end(), params.begin(), params.end());
        add("NET_REGISTER_DEV", a);
    }
    // "SOLVER name freq" and "PARAM name value" lines.
    void solver(const board_tables::Section &sec) {
        for (const std::string &l : board_tables::text_lines(sec)) {
            const auto w = board_tables::split(l, " ");
            // A first word other than SOLVER is taken as a PARAM line. File order is kept.
            if (w[0] == "SOLVER") dev("SOLVER", w[1], {w[2]});
            else add("PARAM", {w[1], w[2]});
        }
    }
    // The rows of one kind of an inputs-and-supplies table (name, kind, parameter text).
    void inputs(const std::vector<board_tables::Row> &rows, const char *kind) {
        // Called once per kind, because the boards register other statements between their TTL and
        // analog inputs. Within a kind the table order stands.
        for (const board_tables::Row &r : rows)
            if (board_tables::unquote_backticks(r[1]) == kind) dev(kind, board_tables::unquote_backticks(r[0]), {r[2]});
    }
};

// Adds quotes, for texts that the tables give bare but the procedure passes as string literals.
std::string quoted(const std::string &s) { return "\"" + s + "\""; }

// The simulator has no quad Norton amplifier (no board places one); recording the model
// that packages four of them needs the type to exist, so a stand-in with its pins is given.
netlist::device_type lm3900_stand_in() {
    netlist::device_type t;
    t.name = "LM3900";
    // Recording needs the type and its pin names; nothing in this test prepares or solves a
    // netlist, so pins without behaviour are enough.
    t.kind = netlist::dev_kind::nc_pin;
    for (const char *pin : {"PLUS", "MINUS", "OUT", "VCC", "GND"}) t.terms.push_back({pin, netlist::pin_kind::NC});
    return t;
}

// The statements the procedure records when included under its name.
std::vector<std::string> recorded(const char *name, void (*proc)(netlist::builder &)) {
    netlist::builder b(nullptr, nullptr);
    // Has to come before include, which runs the procedure and may place the type.
    b.register_type(lm3900_stand_in());
    b.local_source(name, proc);
    b.include(name);
    std::vector<std::string> out;
    const auto &st = b.recorded().statements;
    // Statements of every source are kept, so lines made inside submodels appear in place among
    // the board's own.
    for (std::size_t i = 2; i < st.size(); i++) {  // after this test's own two statements
        std::string s = st[i].source + ": " + st[i].kind + "(";
        for (std::size_t k = 0; k < st[i].args.size(); k++) s += (k ? " | " : "") + st[i].args[k];
        out.push_back(s + ")");
    }
    return out;
}

void expect_same(const std::vector<std::string> &want, const std::vector<std::string> &got) {
    // The common length is compared first. One missing statement then shows as the first differing
    // line, which says more than two unequal sizes. The size check afterwards catches a list that
    // is a prefix of the other.
    const std::size_t n = std::min(want.size(), got.size());
    for (std::size_t i = 0; i < n; i++)
        ASSERT_EQ(want[i], got[i]) << "first difference at statement " << i + 1;
    ASSERT_EQ(want.size(), got.size());
}

// Statements per kind made by the board's own procedure (not by its models).
std::map<std::string, int> top_counts(const std::vector<std::string> &seq, const std::string &board) {
    std::map<std::string, int> c;
    for (const std::string &s : seq) {
        // A model's lines start with the model's name and so fail this prefix test.
        if (s.rfind(board + ": ", 0) != 0) continue;
        const std::size_t b = board.size() + 2;
        // In "frogs: NET_C(x)" the kind starts at 7 and the bracket is at 12, so five characters,
        // NET_C, are taken.
        c[s.substr(b, s.find('(') - b)]++;
    }
    return c;
}

// --- the local models ------------------------------------------------------------------

struct Models {
    std::map<std::string, Section> sections;
    explicit Models(const std::string &path) : sections(read_sections(path)) {}

    // Appends the statements of model `name` run as a submodel of `inst`.
    void submodel(Seq &s, const std::string &name, const std::string &inst) const {
        // The push, the include and the pop carry the caller's source, while the lines between
        // them carry the model's. The source is put back before the pop, or that statement would
        // be credited to the model.
        s.add("NAMESPACE_PUSH", {inst});
        s.add("INCLUDE", {name});
        const std::string outer = s.source;
        s.source = name;
        for (const std::string &line : statements(name)) s.lines.push_back(name + ": " + line);
        s.source = outer;
        s.add("NAMESPACE_POP", {});
    }

    // "KIND(arg | ...)" lines of a model.
    std::vector<std::string> statements(const std::string &name) const {
        // A model is described in one of two ways: as a ready listing, one statement per line, or,
        // for _CA3080_SLOW_DIP, as part tables from which the statements are put together. An
        // unknown name throws from at.
        const Section &sec = sections.at(name);
        std::vector<std::string> out;
        auto add = [&](const std::string &kind, const std::vector<std::string> &args) {
            std::string l = kind + "(";
            for (std::size_t i = 0; i < args.size(); i++) l += (i ? " | " : "") + args[i];
            out.push_back(l + ")");
        };
        if (name == "_CA3080_SLOW_DIP") {
            std::map<std::string, std::string> text;
            std::vector<std::string> diodes, aliases;
            for (const std::string &l : text_lines(sec)) {
                // DIODES lists the diode names, a line with TEXT maps its first word to a
                // parameter text, and PIN ALIASES lists pairs separated by commas. Lines are
                // gathered first and emitted below, so their order in the file does not decide the
                // order of statements.
                if (l.rfind("DIODES ", 0) == 0) diodes = split(l.substr(7), " ");
                else if (l.find(" TEXT ") != std::string::npos) text[l.substr(0, l.find(' '))] = l.substr(l.find(" TEXT ") + 6);
                else if (l.rfind("PIN ALIASES ", 0) == 0) aliases = split(l.substr(12), ", ");
            }
            for (const std::string &d : diodes) add("NET_REGISTER_DEV", {"DIODE", d, text.at("D")});
            // Keyed by number, so the transistors come out in numeric order although a table row
            // places three of them side by side.
            std::map<int, std::string> types;  // transistor number -> type
            std::vector<std::string> joins;
            for (const Row &r : table_rows(sec)) {
                // The column count tells the two tables apart: six cells are three pairs of
                // transistor and type, three cells are a join with its text in the middle.
                if (r.size() == 6 && r[0][0] == 'Q') {
                    for (int i = 0; i < 6; i += 2) types[std::stoi(r[i].substr(1))] = r[i + 1];
                } else if (r.size() == 3) {
                    joins.push_back(r[1]);
                }
            }
            for (const auto &[n, type] : types) add("NET_REGISTER_DEV", {"QBJT_EB", "Q" + std::to_string(n), text.at(type)});
            for (const std::string &a : aliases) {
                const auto p = split(a, " ");
                add("ALIAS", {p[0], p[1]});
            }
            for (const std::string &j : joins) add("NET_C", {j});
            return out;
        }
        for (const std::string &l : text_lines(sec)) {
            // Lines without the separator are notes. "NET_C | a, b" becomes "NET_C(a, b)", so a
            // statement has to have at least one argument to be recognised.
            if (l.find(" | ") == std::string::npos) continue;
            std::vector<std::string> a = split(l, " | ");
            const std::string kind = a[0];
            a.erase(a.begin());
            add(kind, a);
        }
        return out;
    }

    // The DIPPINS text a pin table gives: pin 1, pin N, pin 2, pin N-1, ...
    std::string dippins_from_table(const std::string &name) const {
        std::map<int, std::string> pin;
        for (const Row &r : table_rows(sections.at(name))) {
            // A row describes two pins, one in each half. With six cells the second pin starts at
            // 3, with four cells at 2, so an extra role column needs no special case.
            const std::size_t step = r.size() / 2;  // (Pin, Terminal[, Role]) twice
            pin[std::stoi(r[0])] = r[1];
            pin[std::stoi(r[step])] = r[step + 1];
        }
        const int n = static_cast<int>(pin.size());
        std::string s;
        // For 14 pins, k = 1 gives pins 1 and 14, k = 2 gives 2 and 13, and k = 7 gives 7 and 8.
        // This needs pins numbered from 1 without gaps.
        for (int k = 1; k <= n / 2; k++) s += (k > 1 ? ", " : "") + pin.at(k) + ", " + pin.at(n + 1 - k);
        return s;
    }
};

// --- Space Wars --------------------------------------------------------------------------

std::vector<std::string> spacewar_expected() {
    const auto t = read_sections(k_data + "spacewar_board.md");
    const Models models(k_data + "spacewar_models.md");
    const Values val(t.at("value texts"));
    Seq s;
    s.source = "spacewar";

    // One row of the connections table: its number, the text of the join, and the block that
    // decides when it is emitted.
    struct Conn {
        int n;
        std::string text, block;
    };
    std::vector<Conn> conns;
    for (const Row &r : table_rows(t.at("connections"))) conns.push_back({std::stoi(r[0]), r[1], r[2]});
    // Connections are emitted in several passes. The numbers already written are kept here so that
    // the final pass can take just the remainder.
    std::set<int> done;
    auto row = [&](const Conn &c) {
        s.add("NET_C", {c.text});
        done.insert(c.n);
    };
    // Rows whose first terminal belongs to device `dev`, within a block.
    auto rows_of = [&](const std::string &dev, const std::string &block) {
        // The dot is part of the prefix, so U1 does not also match the rows of U10.
        for (const Conn &c : conns)
            if (c.block == block && c.text.rfind(dev + ".", 0) == 0) row(c);
    };

    s.solver(t.at("solver"));
    const auto inputs = table_rows(t.at("inputs and supplies"));
    s.inputs(inputs, "TTL_INPUT");
    // These joins belong between the TTL and the analog inputs, so they are picked out by block
    // before the other wiring.
    for (const Conn &c : conns)
        if (c.block == "input supplies") row(c);
    for (const std::string &m : split(text_lines(t.at("local models"))[0], " ")) s.add("LOCAL_SOURCE", {m});
    s.inputs(inputs, "ANALOG_INPUT");
    // val.text turns the table's value into the exact expression the procedure writes; R1, for
    // one, must come out as "((18) * 1e3)".
    for (const auto &[ref, v] : ref_value_pairs(t.at("resistors"))) s.dev("RES", ref, {val.text(v)});
    for (const auto &[ref, v] : ref_value_pairs(t.at("capacitors"))) s.dev("CAP", ref, {val.text(v)});

    const std::string aliasline = text_lines(t.at("output"))[0];  // ALIAS OUTPUT R18.2 after row 87
    // Split on spaces, word 1 is the alias, word 2 the terminal and word 5 the row number after
    // which it is placed.
    const auto al = split(aliasline, " ");
    for (const Row &r : table_rows(t.at("other devices"))) {
        const std::string name = unquote_backticks(r[0]);
        const std::string kind = unquote_backticks(r[1]);
        std::string param = r[2];
        // "model X" leaves X, "none" leaves no parameter, and any other cell keeps just its first
        // word, so a remark after a value is ignored.
        if (param.rfind("model ", 0) == 0) param = param.substr(6);
        else if (param == "none") param.clear();
        else param = param.substr(0, param.find(' '));
        if (name.find(" to ") != std::string::npos) {  // CR1 to CR6
            // "CR1 to CR6" gives the prefix CR and the bounds 1 and 6, both included, with the
            // same parameter for the six devices. A range has no wiring of its own here, hence the
            // continue.
            const auto ends = split(name, " to ");
            const std::string pre = ends[0].substr(0, ends[0].find_first_of("0123456789"));
            for (int i = std::stoi(ends[0].substr(pre.size())); i <= std::stoi(ends[1].substr(pre.size())); i++)
                s.dev(kind, pre + std::to_string(i), {param});
            continue;
        }
        if (kind.rfind("submodel ", 0) == 0) {
            models.submodel(s, unquote_backticks(kind.substr(9)), name);
        } else {
            s.dev(kind, name, param.empty() ? std::vector<std::string>{} : std::vector<std::string>{param});
        }
        // A package's supply joins follow directly after its registration, not with the general
        // wiring.
        rows_of(name, "package supplies");
        rows_of(name, "noise source");
        if (name == "NOISE") {  // the rest of the wiring, with the output alias after its row
            for (const Conn &c : conns) {
                // Skips the rows written earlier as input supplies or next to their device. What
                // is left keeps its table order.
                if (done.count(c.n)) continue;
                row(c);
                if (c.n == std::stoi(al[5])) s.add("ALIAS", {al[1], al[2]});
            }
        }
    }
    std::string rin, rout;
    for (const std::string &l : text_lines(t.at("frontiers"))) {
        const auto w = split(l, " ");
        // RIN and ROUT must stand before the ATTACH lines, which use the values read so far.
        if (w[0] == "RIN") rin = val.text(w[1]);
        if (w[0] == "ROUT") rout = val.text(w[1]);
        if (w[0] == "ATTACH")
            for (const std::string &a : split(l.substr(7), ", ")) s.add("OPTIMIZE_FRONTIER", {a, rin, rout});
    }
    return s.lines;
}

TEST(SpaceWarsModels, EachModelRegistersItsListing) {
    const Models models(k_data + "spacewar_models.md");
    const std::pair<const char *, void (*)(netlist::builder &)> procs[] = {
        {"_NE556_DIP", &circuit_model_ne556_dip},         {"_TL182_DIP", &circuit_model_tl182_dip},
        {"_Q_2N6426", &circuit_model_q_2n6426},           {"_LM3900_DIP", &circuit_model_lm3900_dip},
        {"_CA3080_FAST_DIP", &circuit_model_ca3080_fast_dip}, {"_CA3080_SLOW_DIP", &circuit_model_ca3080_slow_dip},
    };
    for (const auto &[name, proc] : procs) {
        SCOPED_TRACE(name);
        std::vector<std::string> want;
        for (const std::string &l : models.statements(name)) want.push_back(std::string(name) + ": " + l);
        // Each model runs by itself here, so a mistake in one is reported under its own name and
        // not as a difference deep inside a board.
        expect_same(want, recorded(name, proc));
    }
    // The package models' DIPPINS texts agree with their pin tables.
    for (const char *name : {"_NE556_DIP", "_TL182_DIP", "_LM3900_DIP"}) {
        SCOPED_TRACE(name);
        std::string dip;
        for (const std::string &l : models.statements(name))
            if (l.rfind("DIPPINS(", 0) == 0) dip = l.substr(8, l.size() - 9);
        EXPECT_EQ(dip, models.dippins_from_table(name));
    }
}

// --- Frogs -------------------------------------------------------------------------------

std::vector<std::string> frogs_expected() {
    const auto t = read_sections(k_data + "frogs_board.md");
    const Values val(t.at("value texts"));
    Seq s;
    s.source = "frogs";
    // Keyed by row number, because later steps look up joins by number: 1 and 2 go with the
    // inputs, the loop further down starts at 3.
    std::map<int, std::string> conns;
    for (const Row &r : table_rows(t.at("connections"))) conns[std::stoi(r[0])] = r[1];

    s.solver(t.at("solver"));
    const auto inputs = table_rows(t.at("inputs and supplies"));
    s.inputs(inputs, "TTL_INPUT");
    s.add("NET_C", {conns.at(1)});
    s.add("NET_C", {conns.at(2)});
    // A second pass over the inputs, since the aliases come after the two joins and not beside the
    // device they rename. "none" marks an input without one.
    for (const Row &r : inputs)
        if (unquote_backticks(r[1]) == "TTL_INPUT" && r[3] != "none") s.add("ALIAS", {unquote_backticks(r[3]), unquote_backticks(r[0])});
    s.inputs(inputs, "ANALOG_INPUT");
    for (const auto &[ref, v] : ref_value_pairs(t.at("resistors"))) {
        // The suffix decides the device type and is cut off before the value is looked up. The
        // length test keeps size() - 4 from wrapping on short values and requires something in
        // front of the suffix.
        const bool pot = v.size() > 4 && v.compare(v.size() - 4, 4, " pot") == 0;
        s.dev(pot ? "POT" : "RES", ref, {val.text(pot ? v.substr(0, v.size() - 4) : v)});
    }
    for (const auto &[ref, v] : ref_value_pairs(t.at("capacitors"))) s.dev("CAP", ref, {val.text(v)});
    {  // D1 to D9 DIODE "1N914"
        // Words 0 and 2 are the ends of the range, 3 is the type and 4 the model. The model
        // already has its quotes in the table, so quoted is not applied.
        const auto w = split(text_lines(t.at("diodes"))[0], " ");
        for (int i = std::stoi(w[0].substr(1)); i <= std::stoi(w[2].substr(1)); i++) s.dev(w[3], "D" + std::to_string(i), {w[4]});
    }
    // Transistors and packages are numbered parts: registered in the order of their numbers.
    std::map<int, Row> trans, pkgs;
    // Three cells make one transistor, and several stand side by side. The empty cells that fill
    // up a short row are skipped; otherwise stoi would be given no digits.
    for (const Row &r : table_rows(t.at("transistors")))
        for (std::size_t i = 0; i + 2 < r.size(); i += 3)
            if (!r[i].empty()) trans[std::stoi(r[i].substr(1))] = {r[i], unquote_backticks(r[i + 1]), r[i + 2]};
    for (const auto &[n, r] : trans) s.dev(r[1], r[0], {quoted(r[2])});
    for (const Row &r : table_rows(t.at("packages")))
        for (std::size_t i = 0; i + 1 < r.size(); i += 2)
            if (!r[i].empty()) pkgs[std::stoi(r[i].substr(1))] = {r[i], r[i + 1]};
    for (const auto &[n, r] : pkgs) {
        s.dev(unquote_backticks(r[1].substr(0, r[1].find(' '))), r[0]);
        const std::size_t p = r[1].find("`PARAM` ");
        // The offset 8 skips `PARAM` and its space. Splitting the rest at the quotes leaves the
        // two quoted texts at indices 1 and 3: U1.FREQ and 24000. The statement follows its
        // package at once.
        if (p != std::string::npos) {  // (then `PARAM` "U1.FREQ" "24000")
            const auto q = split(r[1].substr(p + 8), "\"");
            s.add("PARAM", {q[1], q[3]});
        }
    }
    // Devices and aliases tied to a join number. They are gathered first so that the loop below
    // can place them as it reaches that join. A number holds one entry in each map; a second line
    // for it would replace the first.
    std::map<int, std::vector<std::string>> before;
    std::map<int, std::pair<std::string, std::string>> after;
    for (const std::string &l : text_lines(t.at("later devices"))) {
        const auto w = split(l, " ");
        if (w[0] != "BEFORE") continue;
        before[std::stoi(w[1])] = w;
    }
    for (const std::string &l : text_lines(t.at("node aliases"))) {
        const auto w = split(l, " ");
        after[std::stoi(w[1])] = {w[2], w[3]};
    }
    // Uses the row count as the last number, so the rows must be numbered from 1 without gaps; at
    // throws when one is absent.
    for (int n = 3; n <= static_cast<int>(conns.size()); n++) {
        if (before.count(n)) {
            const auto &w = before[n];
            // BUFFER is the table's word for an AFUNC with one input and the function text "A0",
            // which passes that input through. Other devices name their type and a value to
            // translate.
            if (w[2] == "BUFFER") s.dev("AFUNC", w[3], {"1", quoted("A0")});
            else s.dev(w[2], w[3], {val.text(w[4])});
        }
        s.add("NET_C", {conns.at(n)});
        // The order around a join is device, join, alias.
        if (after.count(n)) s.add("ALIAS", {after[n].first, after[n].second});
    }
    const auto f = split(text_lines(t.at("frontier"))[0], " ");
    s.add("OPTIMIZE_FRONTIER", {f[1], val.text(f[2]), val.text(f[3])});
    return s.lines;
}

// Each board against its tables; the counts are the board's own statement totals.
TEST(Boards, RegisterExactlyTheirTables) {
    struct Case {
        const char *name;
        void (*proc)(netlist::builder &);
        std::vector<std::string> (*expected)();
        // Written out here instead of taken from the tables, so a row lost from both the table and
        // the procedure still shows as a wrong total.
        std::map<std::string, int> counts;  // statements the board's procedure itself makes
        const char *one;                    // a statement with an exact value text
    };
    const Case cases[] = {
        {"spacewar", &circuit_spacewar, &spacewar_expected,
         {{"NET_REGISTER_DEV", 72}, {"NAMESPACE_PUSH", 4}, {"NET_C", 88}, {"ALIAS", 1}, {"PARAM", 2},
          {"LOCAL_SOURCE", 6}, {"OPTIMIZE_FRONTIER", 9}, {"INCLUDE", 4}, {"NAMESPACE_POP", 4}},
         "spacewar: NET_REGISTER_DEV(RES | R1 | ((18) * 1e3))"},
        {"frogs", &circuit_frogs, &frogs_expected,
         {{"NET_REGISTER_DEV", 232}, {"NET_C", 185}, {"ALIAS", 13}, {"PARAM", 3}, {"OPTIMIZE_FRONTIER", 1}},
         "frogs: NET_REGISTER_DEV(POT | R47 | ((50) * 1e3))"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const std::vector<std::string> got = recorded(k.name, k.proc);
        // A failed ASSERT inside expect_same returns from that function alone, so the counts and
        // the sample statement below are still checked for this board.
        expect_same(k.expected(), got);
        EXPECT_EQ(top_counts(got, k.name), k.counts);
        // Compares with a literal, which checks the spelling of a value without going through the
        // translation that the expected list depends on.
        EXPECT_NE(std::find(got.begin(), got.end(), k.one), got.end());
    }
}

TEST(CircuitsTable, FindsEachBoardByItsSourceName) {
    // ASSERT ends the test on a null result, because the next line dereferences it.
    ASSERT_NE(circuits_find("spacewar"), nullptr);
    EXPECT_EQ(circuits_find("spacewar")->proc, &circuit_spacewar);
    EXPECT_EQ(circuits_find("frogs")->proc, &circuit_frogs);
    EXPECT_EQ(circuits_find("brdrline")->proc, &circuit_brdrline);
    EXPECT_EQ(circuits_find("spacfury")->proc, &circuit_spacfury);
    // An unknown name and an empty one both have to give null, not a default board.
    EXPECT_EQ(circuits_find("nosuch"), nullptr);
    EXPECT_EQ(circuits_find(""), nullptr);
}

}  // namespace
