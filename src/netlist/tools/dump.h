// tools/dump.h — text views of a circuit for people and golden tests: the recorded
// statements, the resolved nets (names, classes, terminals), devices with parameter values,
// frontier rewiring, the analog groups; and an ngspice deck of the analog part.
// Calls: dump_statements, dump_devices, dump_nets, dump_groups, dump_ngspice, netlist_dump_main.
// Not provided: a deck for logic devices (they appear as comments).
#pragma once
#include <string>

#include "netlist/runtime/machine.h"

namespace netlist {

std::string dump_statements(const recorded_setup &rs);
std::string dump_devices(const prepared_netlist &nl);
std::string dump_nets(const prepared_netlist &nl);
std::string dump_groups(const machine &m);
// ngspice deck with .tran to tstop (seconds), step tstep, writing the named nets.
std::string dump_ngspice(const machine &m, double tstep, double tstop, const std::vector<std::string> &probes,
                         const std::string &out_file);

// The netlist_dump program: netlist_dump <file.nl> [--statements|--nets|--groups|--ngspice].
int netlist_dump_main(int argc, char **argv);

}  // namespace netlist
