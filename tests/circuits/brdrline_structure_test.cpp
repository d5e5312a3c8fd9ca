// The Borderline board as built: strict preparation, every wiring list of the board against
// the resolved nets (a separate transcription, read from brdrline_nets.txt), the number of
// parts of each kind, and the inputs and output the wrapper relies on.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <numeric>
#include <sstream>

#include "board_run.h"

using namespace board_run;

namespace {

struct NetLine {
    int line;
    std::string name;                // "-" for an unnamed net
    std::vector<std::string> terms;  // the name first when it has one
};

std::vector<NetLine> read_net_lines() {
    std::ifstream in(VLD_SOURCE_DIR "/tests/circuits/brdrline_nets.txt");
    EXPECT_TRUE(in.good()) << "brdrline_nets.txt missing";
    std::vector<NetLine> out;
    std::string text;
    for (int line = 1; std::getline(in, text); line++) {
        if (text.empty() || text[0] == '#') continue;
        const auto colon = text.find(':');
        EXPECT_NE(colon, std::string::npos) << "line " << line;
        if (colon == std::string::npos) continue;
        NetLine nl{line, text.substr(0, colon), {}};
        if (nl.name != "-") nl.terms.push_back(nl.name);
        std::istringstream rest(text.substr(colon + 1));
        for (std::string t; rest >> t;) nl.terms.push_back(t);
        out.push_back(nl);
    }
    return out;
}

struct BrdrlineBoard : ::testing::Test {
    Log log;
    std::unique_ptr<netlist::machine> m = build_board(log);
    void SetUp() override {
        ASSERT_FALSE(m->options().allow_open_inputs);
        ASSERT_NO_THROW(m->prepare());
    }
};

}  // namespace

TEST_F(BrdrlineBoard, PreparesStrictlyWithOnlyTheNoiseClockWarning) {
    m->reset();
    EXPECT_EQ(log.errors, 0) << log.texts;
    // The gun's noise source is clocked below its data-sheet range; it runs anyway. Every
    // reset says so once, and nothing else is reported.
    std::istringstream lines(log.texts);
    int n = 0;
    for (std::string l; std::getline(lines, l); n++) EXPECT_EQ(l, "MM5837: Frequency outside of specs: 24000");
    EXPECT_GE(n, 1);
}

// Lines that name one net or share a terminal are one net; every other pair of lines is
// two nets. A name that does not resolve fails the test.
TEST_F(BrdrlineBoard, EveryWiringListResolvesToItsOwnNet) {
    const std::vector<NetLine> lines = read_net_lines();
    ASSERT_GT(lines.size(), 250u);
    std::vector<int> parent(lines.size());
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    std::map<std::string, int> first_line;
    for (std::size_t i = 0; i < lines.size(); i++)
        for (const std::string &t : lines[i].terms) {
            auto [it, fresh] = first_line.insert({t, static_cast<int>(i)});
            if (!fresh) parent[find(static_cast<int>(i))] = find(it->second);
        }
    const netlist::prepared_netlist &nl = m->netlist();
    std::map<int, int> net_of_class;  // class root -> resolved net
    std::map<int, int> class_of_net;
    for (std::size_t i = 0; i < lines.size(); i++) {
        const int root = find(static_cast<int>(i));
        for (const std::string &t : lines[i].terms) {
            const int net = nl.find_net(t);
            ASSERT_GE(net, 0) << t << " (line " << lines[i].line << ") does not resolve";
            auto [it, fresh] = net_of_class.insert({root, net});
            EXPECT_EQ(it->second, net) << t << " (line " << lines[i].line << ") is not on the net of "
                                       << lines[root].terms.front() << " (" << nl.nets[it->second].name << ")";
            auto [jt, fresh2] = class_of_net.insert({net, root});
            EXPECT_EQ(jt->second, root) << t << " (line " << lines[i].line << ") shares net " << nl.nets[net].name
                                        << " with line " << lines[jt->second].line;
        }
    }
    // The names the wrapper and the mixer rely on.
    EXPECT_EQ(nl.find_net("OUTPUT"), nl.find_net("SOUND_OUT"));
    EXPECT_EQ(nl.find_net("OUTPUT"), nl.find_net("Rsound.1"));
    EXPECT_EQ(nl.find_net("RST"), nl.find_net("IC37.12"));
}

TEST_F(BrdrlineBoard, PartCountsPerKind) {
    std::map<std::string, int> kinds, models;
    for (const netlist::device_rec &d : m->setup().recorded().devices) {
        kinds[d.type]++;
        if (d.type == "QBJT_EB" || d.type == "DIODE") models[d.type + " " + d.params.at(0)]++;
    }
    int packages = 0;
    for (const netlist::statement_rec &s : m->setup().recorded().statements)
        if (s.kind == "INCLUDE" && s.args.at(0) == "_MB4391_DIP") packages++;
    EXPECT_EQ(kinds["NE555"], 16);
    EXPECT_EQ(kinds["LM324_DIP"], 8);
    EXPECT_EQ(kinds["TTL_74123_DIP"], 4);
    EXPECT_EQ(kinds["QBJT_EB"], 16);
    EXPECT_EQ(models["QBJT_EB NPN"], 16);
    EXPECT_EQ(kinds["DIODE"], 6);
    EXPECT_EQ(models["DIODE D"], 6);
    EXPECT_EQ(packages, 3);
    EXPECT_EQ(kinds["AFUNC"], 14);  // eight level shifters, six amplifier laws
    EXPECT_EQ(kinds["POT"], 9);     // eight trimmers and the spare reference
    EXPECT_EQ(kinds["TTL_INPUT"], 8);
    EXPECT_EQ(kinds["MM5837"], 1);
}

// The wrapper finds the eight latch bits by name; each starts at 1 and drives its trigger.
TEST_F(BrdrlineBoard, LatchBitsStartHighOnTheirTriggers) {
    m->reset();
    const char *trigger[8] = {"ANIMAL_TRG", "CRY_TRG", "WALK_TRG", "EMAR_TRG",
                              "HIT_TRG",    "POINT_TRG", "JEEP_ON", "GUN_TRG"};
    for (int bit = 0; bit < 8; bit++) {
        SCOPED_TRACE(bit);
        auto *p = netlist::param_cast<bool>(m->find_param("I_SOUND_" + std::to_string(bit) + ".IN"));
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE((*p)());
        EXPECT_EQ(m->netlist().find_net(trigger[bit]), m->netlist().find_net("I_SOUND_" + std::to_string(bit) + ".Q"));
        EXPECT_GT(m->net_voltage(trigger[bit]), 4.0);
    }
    EXPECT_NEAR(m->net_voltage("UNUSED_OP_REF"), 6.0, 1e-6);
}
