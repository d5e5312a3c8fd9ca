// Board-side services the script directives and the test mode call beyond the
// kind setters: the road board's ROM hash.
#include <cstddef>

#include "boards68k/board16.h"
#include "core/hash.h"

// FNV-1a over the code images of the road board's three CPUs (code banks x 64 KB
// each, skipped when a CPU has none) and then over its road data.
uint32_t road_hash_rom_data(uint32_t hash) {
    for (int cpu = 0; cpu < 3 && cpu < BOARD16_MAX_CPUS; cpu++) {
        const CpuSlot& slot = board16_cpu_slots[cpu];
        if (slot.code && slot.code_banks > 0)
            hash = fnv1a(hash, slot.code, static_cast<size_t>(slot.code_banks) * 0x10000);
    }
    if (road_rom && road_rom_size) hash = fnv1a(hash, road_rom, road_rom_size);
    return hash;
}
