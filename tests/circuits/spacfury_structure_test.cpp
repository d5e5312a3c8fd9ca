// The Space Fury board as built: its statements against the sequence this test derives from
// the transcribed tables (tests/circuits/data/spacfury_statements.md) by its own reading,
// the statement counts of each stretch, the two transistor-level amplifier instances, and
// the resolved nets the wrapper and the mixer rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "board_run.h"
#include "circuits/board_tables.h"
#include "circuits/circuits.h"
#include "netlist/setup/builder.h"

using namespace board_run;
using namespace board_tables;

namespace {

// "KIND(arg | arg)", the unit of comparison.
std::string line(const std::string &kind, const std::vector<std::string> &args) {
    std::string s = kind + "(";
    for (std::size_t i = 0; i < args.size(); i++) s += (i ? " | " : "") + args[i];
    return s + ")";
}

std::vector<std::string> inner_texts(const std::string &cell) {
    std::vector<std::string> r;
    static const std::regex q("\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(cell.begin(), cell.end(), q); it != std::sregex_iterator(); ++it)
        r.push_back((*it)[1]);
    return r;
}

// Which device parameters pass in double quotes: model names and texts, expressions.
bool quoted_param(const std::string &type, std::size_t index) {
    if (type == "DIODE" || type == "QBJT_EB" || type == "MOSFET") return index == 0;
    if (type == "AFUNC" || type == "VARCLOCK") return index == 1;
    return false;
}

std::string device(const std::string &type, const std::vector<std::string> &name_and_params) {
    std::vector<std::string> a = {type, name_and_params.at(0)};
    for (std::size_t i = 1; i < name_and_params.size(); i++)
        a.push_back(quoted_param(type, i - 1) ? "\"" + name_and_params[i] + "\"" : name_and_params[i]);
    return line("NET_REGISTER_DEV", a);
}

// One "| # | Statement | Arguments |" row as the builder records it.
std::string row_line(const std::string &kind, const std::string &cell) {
    const std::vector<std::string> a = inner_texts(cell);
    if (kind == "SUBMODEL: namespace push") return line("NAMESPACE_PUSH", a);
    if (kind == "SUBMODEL: include") return line("INCLUDE", a);
    if (kind == "SUBMODEL: namespace pop") return line("NAMESPACE_POP", {});
    static const std::set<std::string> plain = {"NET_C", "ALIAS", "PARAM", "HINT", "NET_MODEL", "OPTIMIZE_FRONTIER",
                                                "LOCAL_SOURCE"};
    if (plain.count(kind)) return line(kind, a);
    return device(kind, a);
}

int number(const std::string &designator) { return std::stoi(designator.substr(designator.find_first_of("0123456789"))); }

struct Expected {
    std::map<int, std::string> board;  // statement number -> line
    std::vector<std::string> amplifier;
    std::map<std::string, std::string> model_texts;
};

Expected expected() {
    const auto sec = read_sections(VLD_SOURCE_DIR "/tests/circuits/data/spacfury_statements.md");
    Expected e;
    for (const char *s : {"frame", "integrated circuits", "blocks"})
        for (const Row &r : table_rows(sec.at(s))) {
            const int n = std::stoi(r.at(0));
            EXPECT_EQ(e.board.count(n), 0u) << n;
            e.board[n] = row_line(r.at(1), r.at(2));
        }
    // The parts: resistors, capacitors and diodes by ascending number (with the moves of
    // "## order"), then the transistors in their own order, from statement 40.
    std::vector<std::string> parts;
    for (const auto &[s, type] : {std::pair{"resistors", "RES"}, {"capacitors", "CAP"}, {"diodes", "DIODE"}}) {
        std::vector<std::pair<std::string, std::string>> devs;  // designator, text
        for (const Row &r : table_rows(sec.at(s))) {
            const bool with_value = r.size() == 4;
            const std::string text = inner_texts(r.at(with_value ? 1 : 0)).at(0);
            const auto names = split(r.at(with_value ? 3 : 2), ", ");
            EXPECT_EQ(names.size(), std::stoul(r.at(with_value ? 2 : 1))) << r.at(0);
            for (const std::string &d : names) devs.push_back({d, text});
        }
        std::sort(devs.begin(), devs.end(), [](auto &a, auto &b) { return number(a.first) < number(b.first); });
        for (const std::string &o : text_lines(sec.at("order"))) {
            const auto w = split(o, " after ");
            auto from = std::find_if(devs.begin(), devs.end(), [&](auto &d) { return d.first == w.at(0); });
            if (from == devs.end()) continue;
            const auto moved = *from;
            devs.erase(from);
            auto to = std::find_if(devs.begin(), devs.end(), [&](auto &d) { return d.first == w.at(1); });
            devs.insert(to + 1, moved);
        }
        for (const auto &[d, text] : devs) parts.push_back(device(type, {d, text}));
    }
    for (const Row &r : table_rows(sec.at("transistors"))) parts.push_back(device(r.at(2), {r.at(1), inner_texts(r.at(3)).at(0)}));
    for (std::size_t i = 0; i < parts.size(); i++) {
        EXPECT_EQ(e.board.count(40 + static_cast<int>(i)), 0u);
        e.board[40 + static_cast<int>(i)] = parts[i];
    }
    // The transistor-level amplifier: its rows name the model texts.
    for (const Row &r : table_rows(sec.at("amplifier model texts"))) e.model_texts[r.at(0)] = inner_texts(r.at(1)).at(0);
    for (const Row &r : table_rows(sec.at("transistor-level amplifier"))) {
        std::vector<std::string> a = inner_texts(r.at(2));
        for (const auto &[name, text] : e.model_texts)
            if (r.at(2).find(name) != std::string::npos) a.push_back(text);
        e.amplifier.push_back(r.at(1) == "NET_C" || r.at(1) == "ALIAS" ? line(r.at(1), a) : device(r.at(1), a));
    }
    return e;
}

struct Recorded {
    std::vector<netlist::statement_rec> board;                 // the board's own, in order
    std::map<std::string, std::vector<std::string>> instance;  // amplifier instance -> its lines
    netlist::recorded_setup all;
};

Recorded recorded() {
    netlist::builder b(nullptr, nullptr);
    b.local_source("spacfury", &circuit_spacfury);
    b.include("spacfury");
    Recorded r;
    std::string ns;
    for (const netlist::statement_rec &s : b.recorded().statements) {
        if (s.source == "spacfury") {
            r.board.push_back(s);
            if (s.kind == "NAMESPACE_PUSH") ns = s.args.at(0);
        } else if (s.source == "_CA3080_SLOW_DIP") {
            r.instance[ns].push_back(line(s.kind, s.args));
        }
    }
    r.all = b.recorded();
    return r;
}

}  // namespace

TEST(SpacfuryStatements, EveryStatementAsTheTablesGiveIt) {
    const Expected e = expected();
    const Recorded r = recorded();
    ASSERT_EQ(e.board.size(), 651u);
    ASSERT_EQ(e.board.rbegin()->first, 651);  // numbered 1 to 651 without a gap
    ASSERT_EQ(r.board.size(), 651u);
    for (const netlist::statement_rec &s : r.board)
        EXPECT_EQ(line(s.kind, s.args), e.board.at(s.position)) << "statement " << s.position;
    // Both instances make the model's 36 statements, unprefixed as the model writes them.
    ASSERT_EQ(e.amplifier.size(), 36u);
    EXPECT_EQ(r.instance.size(), 2u);
    for (const char *u : {"U7", "U12"}) EXPECT_EQ(r.instance.at(u), e.amplifier) << u;
}

TEST(SpacfuryStatements, CountsOfEachStretch) {
    struct Stretch {
        int first, last;
        std::map<std::string, int> kinds;
    };
    // Devices, connections, aliases, parameters, submodels (three statements each) and frontiers.
    const Stretch stretches[] = {
        {40, 337, {{"NET_REGISTER_DEV", 246}, {"NET_C", 44}, {"PARAM", 2}, {"NAMESPACE_PUSH", 2}, {"INCLUDE", 2}, {"NAMESPACE_POP", 2}}},
        {338, 463, {{"NET_REGISTER_DEV", 10}, {"NET_C", 111}, {"ALIAS", 5}}},
        {464, 651, {{"NET_REGISTER_DEV", 10}, {"NET_C", 159}, {"ALIAS", 8}, {"OPTIMIZE_FRONTIER", 11}}},
    };
    const Recorded r = recorded();
    for (const Stretch &st : stretches) {
        std::map<std::string, int> got;
        for (const netlist::statement_rec &s : r.board)
            if (s.position >= st.first && s.position <= st.last) got[s.kind]++;
        EXPECT_EQ(got, st.kinds) << st.first << " to " << st.last;
    }
    EXPECT_EQ(r.board.at(166).position, 167);
    EXPECT_EQ(line(r.board.at(166).kind, r.board.at(166).args), "NET_REGISTER_DEV(RES | R134 | ((10) * 1e3))");
}

TEST(SpacfuryStatements, AmplifierModelsRegisteredAndOnlyTheSlowOnePlaced) {
    const Recorded r = recorded();
    // Two slow instances: 17 devices each, every one under its instance name.
    std::set<std::string> amp;
    for (const netlist::device_rec &d : r.all.devices)
        if (d.name.rfind("U7.", 0) == 0 || d.name.rfind("U12.", 0) == 0) amp.insert(d.name);
    EXPECT_EQ(amp.size(), 34u);
    EXPECT_TRUE(amp.count("U7.D1") && amp.count("U12.Q15"));
    // The model texts reach the devices exactly, capital P included.
    const netlist::device_rec &npn = r.all.devices.at(r.all.device_index.at("U7.Q1"));
    const netlist::device_rec &pnp = r.all.devices.at(r.all.device_index.at("U12.Q2"));
    for (const char *t : {"TF=400P", "CJS=5.8P"}) EXPECT_NE(npn.params.at(0).find(t), std::string::npos) << t;
    EXPECT_NE(pnp.params.at(0).find("CJS=5.5P"), std::string::npos);
    // The behavioural model is a local source that nothing includes: none of its devices.
    int fast_includes = 0;
    for (const netlist::statement_rec &s : r.all.statements)
        if (s.kind == "INCLUDE" && s.args.at(0) == "_CA3080_FAST_DIP") fast_includes++;
    EXPECT_EQ(fast_includes, 0);
    for (const netlist::device_rec &d : r.all.devices) {
        EXPECT_EQ(d.name.find("RIABC"), std::string::npos) << d.name;
        EXPECT_NE(d.type, "VCCS") << d.name;
    }
}

struct SpacfuryBoard : ::testing::Test {
    Log log;
    std::unique_ptr<netlist::machine> m = build_board(log, "spacfury", &circuit_spacfury);
    std::set<std::string> net_of(const std::string &name) {
        std::set<std::string> out;
        const int n = m->netlist().find_net(name);
        EXPECT_GE(n, 0) << name;
        if (n < 0) return out;
        for (int t : m->netlist().nets[n].terms) out.insert(m->netlist().terms[t].name);
        return out;
    }
};

TEST_F(SpacfuryBoard, PreparesStrictlyAndNamesTheSharedNets) {
    ASSERT_FALSE(m->options().allow_open_inputs);
    ASSERT_NO_THROW(m->prepare());
    m->reset();
    EXPECT_EQ(log.errors, 0) << log.texts;
    // Both noise generators run below their data-sheet clock range, and say so; nothing
    // else is reported.
    std::istringstream lines(log.texts);
    for (std::string l; std::getline(lines, l);)
        EXPECT_TRUE(l == "MM5837: Frequency outside of specs: 24000" || l == "MM5837: Frequency outside of specs: 12000") << l;
    // The board's CMOS family replaces the library's.
    EXPECT_NE(m->setup().recorded().models.at("CD4XXX").find("ORL=384 ORH=384"), std::string::npos);

    const std::set<std::string> output = {"R18.2", "R19.2", "R20.2", "R21.2", "R22.2",
                                          "R23.2", "R24.2", "R25.2", "R26.2", "R27.2"};
    EXPECT_EQ(net_of("OUTPUT"), output);
    // NOISE_A is used one statement block before it is named; TESTFUNC.A0 before TESTFUNC exists.
    EXPECT_EQ(net_of("NOISE_A"), (std::set<std::string>{"C34.1", "R52.2", "U31.4"}));
    EXPECT_EQ(m->netlist().find_net("TESTFUNC.A0"), m->netlist().find_net("U16.7"));
    EXPECT_EQ(net_of("NOISE_B"), (std::set<std::string>{"NOISE_B_FUNC.Q", "Q2.G", "Q3.G", "Q7.G", "Q8.G"}));
    // A sound alias stands for its input's output.
    EXPECT_EQ(m->netlist().find_net("I_MOVING"), m->netlist().find_net("I_LO_D1.Q"));
    // The sound-generator resistors keep their value.
    for (int k = 1; k <= 3; k++) {
        auto *r = netlist::param_cast<double>(m->find_param("R_PSG_" + std::to_string(k) + ".R"));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ((*r)(), 1000.0);
    }
}

// An amplifier instance has pins 2 to 7 only: a connection to pin 1 names no terminal.
TEST_F(SpacfuryBoard, AmplifierPinOneDoesNotResolve) {
    m->setup().net_c("U7.1, GND");
    try {
        m->prepare();
        FAIL() << "prepared with U7.1";
    } catch (const std::exception &e) {
        EXPECT_NE(std::string(e.what()).find("U7.1"), std::string::npos) << e.what();
    }
}
