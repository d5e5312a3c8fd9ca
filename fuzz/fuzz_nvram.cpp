// Fuzz target: the SRAM file and the NVRAM files of the 68000 boards. The first input
// byte picks the file (SRAM of a 64 KB or a System 16C board, "LOFFIRE.NVR", a
// Y-board file, a System 24 file, "LGHOST.NVR"); the rest is its content. The board
// loads it, its saver writes the block back, and the file written must be the block
// whole, starting with the bytes that were loaded: whatever a file holds, nothing is
// read or written outside the block, and a save loses nothing that was loaded. A
// file longer than its block is not the game's save and must be left as it was.
#include "fuzz_machine.h"

#include <algorithm>

#include "boards68k/system24.h"
#include "core/exit.h"
#include "core/state/nvram.h"

namespace {

FuzzMachine& machine() {
    static FuzzMachine m;
    return m;
}

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (300u << 10)) return 0;
    FuzzMachine& m = machine();
    m.reset();
    emu_exit_init();
    nvram_game_ran = 1;  // a game that has run: its savers write
    std::vector<uint8_t> content(data + 1, data + size);
    int which = data[0] % 6;
    std::string name;
    size_t block = 0;
    static std::vector<uint8_t> ram16c;
    try {
        switch (which) {
        case 0:
        case 1:
            if (which == 1) {
                ram16c.assign(0x40000 + M68K_BANK_PADDING, 0);
                m68k_bank_ptr[0xFF] = ram16c.data();
                board16_16c = 1;
            }
            name = "noname.ram";
            block = board16_work_ram_size();
            m.write(name.c_str(), content);
            nvram_load_sram();
            nvram_save_sram();
            break;
        case 2:
        case 3:
            name = which == 2 ? "LOFFIRE.NVR" : "PDRIFT.NVR";
            block = which == 2 ? sizeof road_backup_ram : sizeof yboard_backup_ram;
            m.write(name.c_str(), content);
            road_select_board(which == 2 ? 12 : 18);
            emu_run_exit_handlers();
            break;
        case 4:
            name = "S2407.NVR";
            block = sizeof s24_nvram;
            m.write(name.c_str(), content);
            s24_init_board(7);
            s24_nvram[0] ^= 1;  // the game changed it: the saver writes
            emu_run_exit_handlers();
            if (!content.empty()) content[0] ^= 1;
            else content.push_back(1);
            break;
        default:
            name = "LGHOST.NVR";
            block = 16384;
            m.write(name.c_str(), content);
            s18_board_kind = 1;
            s18_controls_kind = 1;
            nvram_attach_lghost();
            emu_run_exit_handlers();
            break;
        }
    } catch (const FuzzExit&) {
        std::abort();
    }
    std::vector<uint8_t> saved = m.read(name.c_str());
    if (content.size() > block) {
        if (which == 4) content[0] ^= 1;  // not loaded, so not changed either
        check(saved == content);
        return 0;
    }
    check(saved.size() == block);
    size_t kept = content.size() < block ? content.size() : block;
    check(std::equal(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(kept), saved.begin()));
    return 0;
}
