// The define directive (hardware symbols).
// Not built yet: each handler ends the run with "UNSUPPORTED".
#include "core/gcs.h"
#include "core/gcs_cmd.h"

void gcs_cmd_define() { gcs_fail("UNSUPPORTED"); }
