// Exit report of the dedicated boards: the statistics lines printed on the error
// output when the program ends (registered by the board's set-up, so a run that
// never started a dedicated board prints nothing), and with VLD_UI_EVENTS the state
// dump "DSTATE.BIN" (the three 64 KB images, the board latches and the native frame;
// type 27 adds its third CPU and microcontroller), "TSTATE.BIN" (type 12) and
// "T3STATE.BIN" (types 15 and 16).
//
// Public calls: boardd_exit_report; boardd_report_board50 (report50.cpp: the lines and
// dumps of types 29-32, "STATE50.BIN" and "CPU49.BIN"). A dump that cannot be written
// gives one line on the error output.
//
// Not printed yet: the lines of the boards whose hardware is not built (types 14 and
// 28).
#pragma once

void boardd_exit_report();
void boardd_report_board50();
