#include "platform/platform.h"

#include "core/exit.h"

// Placeholder entry: the host layer replaces it.
int win_main(int, char**) { return 0; }
