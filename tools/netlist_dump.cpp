// netlist_dump: prints a circuit's statements, nets, groups or an ngspice deck.
// The circuit is a statement text file, or the name of a board of circuits_table
// ("netlist_dump zektor --statements"), which is included as the wrapper includes it.
#include <cstdio>
#include <exception>
#include <string>

#include "circuits/circuits.h"
#include "netlist/tools/dump.h"

int main(int argc, char **argv) {
    const CircuitEntry *board = argc > 1 ? circuits_find(argv[1]) : nullptr;
    if (!board) return netlist::netlist_dump_main(argc, argv);
    const std::string mode = argc > 2 ? argv[2] : "--nets";
    try {
        netlist::machine m("dump", nullptr, nullptr);
        m.setup().local_source(board->name, board->proc);
        m.setup().include(board->name);
        if (mode == "--statements") {
            std::fputs(netlist::dump_statements(m.setup().recorded()).c_str(), stdout);
            return 0;
        }
        m.prepare();
        if (mode == "--groups") std::fputs(netlist::dump_groups(m).c_str(), stdout);
        else std::fputs((netlist::dump_devices(m.netlist()) + netlist::dump_nets(m.netlist())).c_str(), stdout);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
