// Graphics ROM and display directives: tile and sprite ROMs, viewport, vertical, road graphics.
// Not built yet: each handler ends the run with "UNSUPPORTED".
#include "core/gcs.h"
#include "core/gcs_cmd.h"

void gcs_cmd_viewport() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_scrsize() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_scrload() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_objsize() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_objload() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_objat() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_objoffs() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_vertical() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_reversebgpage() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_objload2() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_32bitobj() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_grscrload() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_inversedtile() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_tilehimask() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_objloadslice() { gcs_fail("UNSUPPORTED"); }
