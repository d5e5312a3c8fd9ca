/*
 * Holds the storage that the boards' bus handlers, frame runner, video and sound share, and clears
 * it in one call. It is static and survives from one board to the next, so boardd_state_init has
 * to run before a board's programs are loaded: it zeroes the images too, and a later call would
 * wipe them.
 */
#include "boards8/dedicated/boardd.h"

#include <cstring>

uint8_t boardd_cpu0_space[2 * BOARDD_IMAGE_SIZE];
uint8_t boardd_cpu2_image[0x10000];
uint8_t boardd_cpu3_image[0x10000];
uint8_t boardd_t27_vram[0x1000];
DedicatedCpuSlot boardd_cpus[3];
int32_t boardd_cpu_index = 0;
uint8_t boardd_input_ports[8];
uint8_t boardd_control[6];
uint8_t boardd_latch_bits[8];
uint8_t boardd_ppi[8];
uint32_t boardd_writes = 0;
uint32_t boardd_sound_writes = 0;
uint32_t boardd_banks = 0;
uint32_t boardd_frames = 0;
uint32_t boardd_errors = 0;

void boardd_state_init() {
    std::memset(boardd_cpu0_space, 0, sizeof boardd_cpu0_space);
    std::memset(boardd_cpu2_image, 0, sizeof boardd_cpu2_image);
    std::memset(boardd_cpu3_image, 0, sizeof boardd_cpu3_image);
    std::memset(boardd_t27_vram, 0, sizeof boardd_t27_vram);
    // Assigned from a fresh value instead of memset, so any default member values of the context
    // are kept.
    for (DedicatedCpuSlot& s : boardd_cpus) s = DedicatedCpuSlot{};
    boardd_cpu_index = 0;
    std::memset(boardd_input_ports, 0, sizeof boardd_input_ports);
    std::memset(boardd_control, 0, sizeof boardd_control);
    std::memset(boardd_latch_bits, 0, sizeof boardd_latch_bits);
    std::memset(boardd_ppi, 0, sizeof boardd_ppi);
    boardd_writes = boardd_sound_writes = boardd_banks = boardd_frames = boardd_errors = 0;
}
