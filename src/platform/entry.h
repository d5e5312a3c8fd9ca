// Program entry of the platform layer (placeholder until the host layer lands).
#pragma once
int win_main(int argc, char** argv);
