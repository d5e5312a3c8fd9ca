// 8-bit board directives and their data packets.
// Not built yet: each handler ends the run with "UNSUPPORTED".
#include "core/gcs.h"
#include "core/gcs_cmd.h"

void gcs_cmd_boardd() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_ddata() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_boardg() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_gdata() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_boardz() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_zdata() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_boarde() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_edata() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_board1() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_s1data() { gcs_fail("UNSUPPORTED"); }
