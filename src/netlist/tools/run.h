// tools/run.h — the circuit_run program as a library call, so tests can run it in-process.
// Not provided: board sources by name (only statement text files).
#pragma once

namespace netlist {
int circuit_run_main(int argc, char **argv);
}
