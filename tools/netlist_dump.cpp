// netlist_dump: prints a circuit's statements, nets, groups or an ngspice deck.
#include "netlist/tools/dump.h"

int main(int argc, char** argv) { return netlist::netlist_dump_main(argc, argv); }
