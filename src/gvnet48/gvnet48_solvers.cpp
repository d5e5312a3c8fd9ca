// The static-solver table of the analog boards: the compiled elimination, substitution
// and stamp programs of every group pattern of the six boards, as gvnet48_generate_solvers
// writes them into gvnet48_symbols.inc (regenerated when a circuit, the grouping or the
// stamps change; a pattern missing from it runs the interpreted program). A translation
// unit of its own, so the sanitizer build can compile its long straight-line functions
// unoptimised.
#include "gvnet48/gvnet48_symbols.inc"

const plib::static_library::symbol *gvnet48_solver_table() { return gvnet48_symbols; }
