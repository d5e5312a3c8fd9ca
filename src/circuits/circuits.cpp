/*
 * Maps source names to board procedures by a linear, exact-match search.
 */
#include "circuits/circuits.h"

const CircuitEntry circuits_table[] = {
    {"spacewar", &circuit_spacewar},
    {"frogs", &circuit_frogs},
    {"brdrline", &circuit_brdrline},
    {"elim", &circuit_elim},
    {"zektor", &circuit_zektor},
    {"spacfury", &circuit_spacfury},
    {nullptr, nullptr},
};

const CircuitEntry *circuits_find(std::string_view name) {
    // Only the null-named last row ends this scan, so new rows go above it.
    for (const CircuitEntry *e = circuits_table; e->name; ++e)
        if (name == e->name) return e;
    return nullptr;
}
