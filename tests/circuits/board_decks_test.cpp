// The ngspice comparison decks that stand for a stretch of a board (tests/netlist/decks)
// against the board itself: every part the deck shares with the board by name has the
// same type, values, model and function, and terminals of those parts that the deck joins
// (on any net but GND, where a deck parks the units it does not use) are joined on the
// board too. So a figure the deck pins, in our engine and in ngspice, is the board's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "board_run.h"
#include "circuits/circuits.h"
#include "netlist/setup/builder.h"

using namespace board_run;

namespace {

struct DeckOfBoard {
    const char *deck;
    const char *board;
    void (*proc)(netlist::builder &);
    std::map<std::string, std::string> renamed;  // deck device -> board device
};

std::string read_deck(const char *name) {
    std::ifstream f(std::filesystem::path(VLD_SOURCE_DIR) / "tests" / "netlist" / "decks" / (std::string(name) + ".nl"));
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The board's device standing for a deck device, or -1.
int board_device(const netlist::prepared_netlist &board, const DeckOfBoard &c, const std::string &name) {
    auto r = c.renamed.find(name);
    auto it = board.device_index.find(r == c.renamed.end() ? name : r->second);
    return it == board.device_index.end() ? -1 : it->second;
}

void expect_same_parts_and_joins(const DeckOfBoard &c) {
    SCOPED_TRACE(c.deck);
    netlist::machine dm(c.deck, nullptr, nullptr);
    netlist::parse_nl_text(dm.setup(), read_deck(c.deck), c.deck);
    dm.prepare();
    Log log;
    auto bm = build_board(log, c.board, c.proc);
    bm->prepare();
    const netlist::prepared_netlist &deck = dm.netlist(), &board = bm->netlist();

    int shared = 0;
    for (std::size_t di = 0; di < deck.devices.size(); di++) {
        const netlist::pdevice &d = deck.devices[di];
        const int bi = board_device(board, c, d.name);
        if (bi < 0) continue;
        shared++;
        const netlist::pdevice &b = board.devices[bi];
        SCOPED_TRACE(d.name);
        ASSERT_EQ(d.type->name, b.type->name);
        for (std::size_t k = 0; k < d.params.size(); k++)
            EXPECT_EQ(deck.param_value(static_cast<int>(di), static_cast<int>(k)), board.param_value(bi, static_cast<int>(k))) << k;
        EXPECT_EQ(d.model.v, b.model.v);
        if (!d.func.code.empty()) {
            // The same function: equal at points across every input's range.
            std::vector<double> in(d.n_inputs);
            for (double x : {-1.0, 0.7, 2.5, 2.9, 3.4, 3.8, 4.5, 4.8, 6.0}) {
                for (int i = 0; i < d.n_inputs; i++) in[i] = x + 0.37 * i;
                EXPECT_EQ(d.func.evaluate(in.data(), 0), b.func.evaluate(in.data(), 0)) << x;
            }
        }
    }
    EXPECT_GE(shared, 10);

    // Terminals of shared parts on one deck net lie on one board net.
    for (const netlist::pnet &n : deck.nets) {
        if (&n - deck.nets.data() == deck.gnd_net) continue;
        int board_net = -2;
        std::string first;
        for (int t : n.terms) {
            const netlist::pterm &dt = deck.terms[t];
            const int bi = board_device(board, c, deck.devices[dt.device].name);
            if (bi < 0) continue;
            const int bn = board.terms[board.devices[bi].term(dt.pin)].net;
            if (board_net == -2) {
                board_net = bn;
                first = dt.name;
            } else {
                EXPECT_EQ(bn, board_net) << dt.name << " and " << first << " are joined in the deck only";
            }
        }
    }
}

}  // namespace

TEST(BoardDecks, DeckPartsAndJoinsAreTheBoards) {
    expect_same_parts_and_joins({"22_gun_gain_window", "brdrline", &circuit_brdrline, {{"fx", "IC20.A.fx"}}});
    expect_same_parts_and_joins({"23_scale_timer", "spacfury", &circuit_spacfury, {}});
}
