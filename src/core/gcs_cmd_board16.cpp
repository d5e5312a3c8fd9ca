// System 16, System 18 and pre-System 16 board, key and microcontroller directives.
// Not built yet: each handler ends the run with "UNSUPPORTED".
#include "core/gcs.h"
#include "core/gcs_cmd.h"

// Turns every directive handled here into the same failure: a handler takes no arguments and
// returns nothing, so its only result is the token it hands to gcs_fail. None reads the
// directive's operands or touches board, key or microcontroller state, so they share no data and
// need no order among themselves. The token is identical throughout and does not by itself tell
// which directive stopped the run.
void gcs_cmd_pre16() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_specialforshangon() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_s16a() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_board5358() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_preboard() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_wb3mcu() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_i8751() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_board5797() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_b12profile() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_board5521() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_s18controls() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_board18() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_board16c() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_fd1089a() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_fd1089b() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_fd1094() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_board16a() { gcs_fail("UNSUPPORTED"); }
