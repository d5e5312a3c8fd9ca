// System C/C2, Mega-Play, System 24 and road/X/Y board directives.
// Not built yet: each handler ends the run with "UNSUPPORTED".
#include "core/gcs.h"
#include "core/gcs_cmd.h"

void gcs_cmd_boardmp() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_mpbios() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_board24() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_s24data() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_boardc2() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_yboard() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_ysize() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_yload() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_xboard() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_xroad() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_outboard() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_outdata() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_hangboard() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_hangdata() { gcs_fail("UNSUPPORTED"); }
