// The neighbouring services the 68000 interpreter calls: the board drivers (bus
// functions, FD1094 hooks, reset hook, board settings), the sound command path, the
// front end's unknown-opcode report and trace writers, and the core's RESET hook.
#pragma once
#include "boards68k/board16.h"
#include "boards68k/fd1094.h"
#include "core/emu_main.h"
#include "frontend/frontend.h"
#include "sound/sound_seam.h"
