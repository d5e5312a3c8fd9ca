// Exit report of the dedicated boards: the statistics lines printed on the error
// output when the program ends (registered by the board's set-up, so a run that
// never started a dedicated board prints nothing), and with VLD_UI_EVENTS the state
// dump "DSTATE.BIN" (the three 64 KB images, the board latches and the native frame).
//
// Public calls: boardd_exit_report.
//
// Not printed yet: the lines of the boards whose hardware is not built (types 12,
// 14-16 and 27-32); the ALPHA83 line carries 0 for its microcontroller's values.
#pragma once

void boardd_exit_report();
