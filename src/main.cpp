// Process entry: hands the command line to the platform layer's entry and ends the
// process through the one exit path (which runs the exit handlers not yet run).
#include "core/exit.h"
#include "platform/platform.h"

int main(int argc, char** argv) { emu_exit(win_main(argc, argv)); }
