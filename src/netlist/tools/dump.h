// tools/dump.h — text views of a circuit for people and golden tests: the recorded
// statements, the resolved nets (names, classes, terminals), devices with parameter values,
// frontier rewiring, the analog groups; and an ngspice deck of the analog part.
// Calls: dump_statements, dump_devices, dump_nets, dump_groups, dump_ngspice, netlist_dump_main.
// Not provided: a deck for logic devices (they appear as comments).
#pragma once
#include <map>
#include <string>
#include <vector>

#include "netlist/runtime/machine.h"

namespace netlist {

std::string dump_statements(const recorded_setup &rs);
std::string dump_devices(const prepared_netlist &nl);
std::string dump_nets(const prepared_netlist &nl);
std::string dump_groups(const machine &m);
// ngspice deck with .tran to tstop (seconds), output step tstep and largest internal step
// tmax (0: tstep), writing the named nets.
// sources: optional ngspice source specs replacing an ANALOG_INPUT's DC value, by device
// name ("PWL(0 0 1m 0 1.000001m 5)", "SIN(6 0.1 1k)").
std::string dump_ngspice(const machine &m, double tstep, double tstop, const std::vector<std::string> &probes,
                         const std::string &out_file, const std::map<std::string, std::string> &sources = {},
                         double tmax = 0);

// The netlist_dump program: netlist_dump <file.nl> [--statements|--nets|--groups|--ngspice].
int netlist_dump_main(int argc, char **argv);

}  // namespace netlist
