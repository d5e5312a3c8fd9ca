// Process entry: hands the command line to the platform layer's entry.
#include "platform/platform.h"

int main(int argc, char** argv) { return win_main(argc, argv); }
