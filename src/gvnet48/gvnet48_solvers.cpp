// The static-solver table of the analog boards: the compiled elimination, substitution
// and stamp programs of every group pattern of the six boards, as gvnet48_generate_solvers
// writes them into gvnet48_symbols.inc (regenerated when a circuit, the grouping or the
// stamps change; a pattern missing from it runs the interpreted program). A translation
// unit of its own, so the sanitizer build can compile its long straight-line functions
// unoptimised; gvnet48_solvers_avx2.cpp compiles it once more for processors with AVX2.
#include "gvnet48/gvnet48_symbols.inc"
#include "netlist/analog/engine.h"

const plib::static_library::symbol *gvnet48_solver_table_avx2();  // gvnet48_solvers_avx2.cpp

const plib::static_library::symbol *gvnet48_solver_table_plain() { return gvnet48_symbols; }

// The AVX2 copy where the processor has it and VLD_NETLIST_BASELINE does not ask for the
// baseline (netlist::avx2_chosen), else the plain one: the same samples either way.
const plib::static_library::symbol *gvnet48_solver_table() {
  return netlist::avx2_chosen() ? gvnet48_solver_table_avx2() : gvnet48_solver_table_plain();
}
