// Identity, input and display directives: end, shortname, DIP switches, controls, system.
// Not built yet: each handler but gcs_cmd_system and gcs_cmd_end ends the run with "UNSUPPORTED".
#include "core/gcs.h"
#include "core/gcs_cmd.h"

// The system kind only groups games in the selector (gcs_read_system_kind);
// loading a script does nothing with it.
void gcs_cmd_system() {}
// The loader requires end as the last line; running it does nothing.
void gcs_cmd_end() {}
void gcs_cmd_gamenumber() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_shortname() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_analogstick() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_diplist() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_dipswitch() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_labelgen() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_labeljoy() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_defaultgcs() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_nordtsc() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_frame() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_mouse() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_leds() { gcs_fail("UNSUPPORTED"); }
