// Writes a synthetic game-data packet and its game script, for the end-to-end runs.
//   dpacket_tool TYPE VARIANT PACKET_FILE SCRIPT_FILE [main.bin [second.bin [R@OFFSET=FILE ...]]]
//   dpacket_tool TYPE VARIANT PACKET_FILE SCRIPT_FILE demo
// The first form gets the main program in regions 0 and 1, the second CPU's in region
// 2, a tile pattern in the 8 x 8 and 16 x 16 graphics regions and a colour-PROM ramp
// (TURBO: a scrambled PROM block); each R@OFFSET=FILE (offset in hexadecimal) puts a
// file into region R at OFFSET. The second form writes the demonstration packet of
// types 17-26 and 28 (dpacket_demo.h).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/dpacket_demo.h"
#include "tools/dpacket_kit.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: dpacket_tool TYPE VARIANT PACKET_FILE SCRIPT_FILE [main.bin [second.bin [R@OFFSET=FILE ...]] | demo]\n");
        return 2;
    }
    const int type = std::atoi(argv[1]), variant = std::atoi(argv[2]);
    if (type < 1 || type > 32 || variant < 0 || variant >= dpk::variant_count(type)) return 2;
    dpk::Bytes p;
    if (argc > 5 && std::string(argv[5]) == "demo") {
        p = dpk::demo(type, variant);
    } else {
        p = dpk::make(type, variant);
        for (int r : {3, 4, 5}) dpk::fill(p, r, [](uint32_t i) { return ((i >> 6) + (i & 7) + ((i >> 3) & 7)) & 15; });
        for (int r : {6, 7}) dpk::fill(p, r, [](uint32_t i) { return ((i >> 8) + (i & 15)) % 13 == 0 ? 0 : (i >> 4) & 15; });
        dpk::fill(p, 10, [](uint32_t i) { return i * 37 + 11; });
        // TURBO's PROMs index each other; a ramp would make every pixel alike.
        if (type == 12) dpk::fill(p, 10, [](uint32_t i) { return (i * 2654435761u) >> 24; });
        if (argc > 5) dpk::put_program(p, 0, dpk::read_file(argv[5]));
        if (argc > 6) dpk::put_program(p, 1, dpk::read_file(argv[6]));
        for (int i = 7; i < argc; i++) {
            const std::string arg = argv[i];
            const size_t at = arg.find('@'), eq = arg.find('=');
            if (at == std::string::npos || eq == std::string::npos || eq < at) return 2;
            const int region = std::atoi(arg.substr(0, at).c_str());
            if (region < 0 || region >= DPACKET_REGIONS) return 2;
            const uint32_t offset = static_cast<uint32_t>(std::strtoul(arg.substr(at + 1, eq - at - 1).c_str(), nullptr, 16));
            dpk::put(p, region, offset, dpk::read_file(arg.substr(eq + 1)));
        }
    }
    const std::string path = argv[3];
    const std::string name = path.substr(path.find_last_of("/\\") + 1);
    std::FILE* s = std::fopen(argv[4], "w");
    if (!s || !dpk::write_file(path, p)) return 1;
    std::fputs(dpk::script(type, name).c_str(), s);
    std::fclose(s);
    return 0;
}
