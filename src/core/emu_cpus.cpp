// The start-up steps that touch the 68000s: the unmapped block and default handler
// tables, the game-script load, the mirroring of the tables, the initialisation of
// every CPU slot and the hook of the RESET instruction.
#include "core/emu_main.h"

#include "boards68k/board16.h"
#include "core/exit.h"

#include <cstdio>

void emu_open_log_and_allocate() {
    // The 68000 memory map and the script loader are wired here once they exist.
    std::fprintf(stderr, "GCS %s: game scripts cannot be loaded yet\n", "?");
    emu_exit(2);
}

void emu_init_cpus() {}

void emu_reset_other_cpus() {}
