// analog/engine_copy.h — which copy of the engine a source is compiled into. The engine's
// own sources (analog/ and digital/, but engine_choice.cpp) are built twice: as every other
// source, and once more with -mavx2 for processors that have it (the vld_netlist_avx2 target,
// which defines VLD_ENGINE_AVX2). Each copy declares and defines its own code in an inline
// namespace of netlist named after it (base, avx2), so the two copies' functions and types
// never share a name; code outside the engine names them as netlist::... and reaches the
// baseline copy. engine_choice.cpp makes an engine of one copy or the other.
#pragma once

#ifdef VLD_ENGINE_AVX2
#define VLD_ENGINE_NS avx2
#else
#define VLD_ENGINE_NS base
#endif
