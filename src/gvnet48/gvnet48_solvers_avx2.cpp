// The static-solver table once more, compiled for processors with AVX2 (gvnet48_solver_table
// takes it where the processor has it, as found once at start-up). The same operations in
// the three-operand VEX encoding: no register copies around each product and difference,
// about a fifth less code in the hot programs; no fused multiply-add (AVX2 alone does not
// enable it), so every product and sum rounds as in the plain table and the samples are
// the same to the bit. Only the table's own functions take the instruction set: the headers
// they use are compiled as everywhere else.
#include "plib/pdynlib.h"
#include <algorithm>
#include <cmath>
#define VLD_SOLVER static __attribute__((target("avx2")))
#include "gvnet48/gvnet48_symbols.inc"

const plib::static_library::symbol *gvnet48_solver_table_avx2() { return gvnet48_symbols; }
