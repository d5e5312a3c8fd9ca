// tools/dump.h — text views of a circuit for people and golden tests: the recorded
// statements, the resolved nets (names, classes, terminals), devices with parameter values,
// frontier rewiring, the analog groups; and an ngspice deck of the analog part.
// Calls: dump_statements, dump_devices, dump_nets, dump_groups, dump_ngspice, netlist_dump_main.
// Not provided: deck forms of logic devices other than TTL_INPUT and CLOCK (they appear as
// comments; such decks are completed by hand).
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

// A deck: a .nl text whose comment lines describe a comparison run. "# deck:" gives
// key=value pairs: tstop, probes (comma list), step (output grid), tmax (largest internal
// step of ngspice), cross (a level probes[0] crosses), t_ref (crossings counted after it),
// t_from and wave_to (waveforms compared between them), period=1 (an oscillator: its mean
// period of rising crossings is compared, not the first crossing). Each "# set: <seconds> <DEV.PARAM> <value>" line
// changes a parameter at a time (inputs stepping, logic inputs switching).
struct deck_change {
  double t;
  std::string param;
  double value;
};
struct deck_plan {
  double tstop = 1e-3, step = 1e-6, tmax = 1e-7, cross = -1e300, t_ref = 0, t_from = 0, wave_to = 0;
  bool period = false;
  std::vector<std::string> probes;
  std::vector<deck_change> changes;  // in time order
  bool has_cross() const { return cross > -1e299; }
};
deck_plan parse_deck_plan(const std::string &text);

// The ngspice deck of a deck file: ANALOG_INPUTs stepping as PWL sources, TTL_INPUT and
// CLOCK outputs on analog nets as their family's levels through its output resistances
// (switched by PWL or PULSE controls), written to out_file as wrdata of the probes.
std::string dump_ngspice_deck(const machine &m, const deck_plan &d, const std::string &out_file);

// The netlist_dump program: netlist_dump <file.nl> [--statements|--nets|--groups|--ngspice].
int netlist_dump_main(int argc, char **argv);

}  // namespace netlist
