// ROM loading directives: romload, zip and the six folder directives.
// Not built yet: each handler ends the run with "UNSUPPORTED".
#include "core/gcs.h"
#include "core/gcs_cmd.h"

void gcs_cmd_romload() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_zip() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_path(int32_t) { gcs_fail("UNSUPPORTED"); }
