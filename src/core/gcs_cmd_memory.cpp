// CPU memory directives: game, romsize, defram, mapram, dup, patchcode, saverom, loaddata, specialfunc, commonarea, saveextra, defmappedram.
// Not built yet: each handler ends the run with "UNSUPPORTED".
#include "core/gcs.h"
#include "core/gcs_cmd.h"

void gcs_cmd_game() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_romsize() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_defram() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_mapram() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_patchcode() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_dup() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_saverom() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_loaddata() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_defmappedram() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_specialfunc() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_commonarea() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_saveextra() { gcs_fail("UNSUPPORTED"); }
