// The table of the six builds' calls (z80_builds).
#include "cpuz80/z80.h"

// Builds one record of entry points per Z80 build by pasting its name prefix; initialisers are
// positional, so their order must match Z80BuildApi.
#define VLD_Z80_API(P)                                                              \
  { #P, &P##instance, P##exec, P##int, P##nmi, P##reset, P##get_context,            \
    P##set_context, P##get_elapsed_ticks, P##release_timeslice, P##init }

const Z80BuildApi z80_builds[6] = {
    VLD_Z80_API(z80_),  VLD_Z80_API(z80b_), VLD_Z80_API(z80c_),
    VLD_Z80_API(z80d_), VLD_Z80_API(z80e_), VLD_Z80_API(z80f_),
};
