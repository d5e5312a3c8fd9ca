// Sound directives: sound modes, code ranges, sound Z80, FM chips, speech.
// Not built yet: each handler ends the run with "UNSUPPORTED".
#include "core/gcs.h"
#include "core/gcs_cmd.h"

void gcs_cmd_c2samples() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_sound() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_sfxrange() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_bgmrange() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_bgm() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_voicerange() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_z80load() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_z80data() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_z80com() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_z80patch() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_ym2151() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_ym2203() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_ym3438() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_s18sound() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_updstream() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_mcu7751() { gcs_fail("UNSUPPORTED"); }
void gcs_cmd_speech() { gcs_fail("UNSUPPORTED"); }
