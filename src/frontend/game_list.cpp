// The "-list" option (see game_list.h).
#include "frontend/game_list.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/config/settings.h"
#include "core/exit.h"
#include "core/gcs/gcs.h"
#include "platform/files.h"

namespace {

std::string lower_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The character at text[i], i moved past it: a well-formed UTF-8 sequence gives its
// code point, any other byte itself (as a terminal in an 8-bit mode takes it).
uint32_t next_char(const std::string& text, size_t& i) {
    const auto byte = [&text](size_t k) { return static_cast<unsigned char>(text[k]); };
    const uint32_t lead = byte(i++);
    // Bytes that follow the lead byte, and the least code point that needs them.
    const size_t more = lead >= 0xC2 && lead <= 0xDF ? 1 : lead >= 0xE0 && lead <= 0xEF ? 2
                      : lead >= 0xF0 && lead <= 0xF4 ? 3 : 0;
    if (more == 0 || more > text.size() - i) return lead;
    const uint32_t least = more == 1 ? 0x80 : more == 2 ? 0x800 : 0x10000;
    uint32_t c = lead & (0x3F >> more);
    for (size_t k = 0; k < more; k++) {
        if ((byte(i + k) & 0xC0) != 0x80) return lead;
        c = c << 6 | (byte(i + k) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return lead;
    i += more;
    return c;
}

// A character a terminal acts on instead of showing it: the C0 controls, DEL, the C1
// controls (as single bytes 0x80-0x9F or as U+0080-U+009F) and the bidirectional
// controls that reorder what follows (U+061C, U+200E, U+200F, U+202A-U+202E,
// U+2066-U+2069).
bool terminal_control(uint32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool printable_name(const std::string& name) {
    for (size_t i = 0; i < name.size();)
        if (terminal_control(next_char(name, i))) return false;
    return true;
}

}  // namespace

// Prints the parameter of the script's game directive, "_" shown as blanks. The
// script is read as blank-separated words; a word beginning with "." is a directive.
// Like the script reader it reads regular files within the script size limit only, and
// a name holding a character that would drive the terminal is left out.
void menu_list_game_entry(const char* path, int32_t, void*) {
    std::vector<uint8_t> data;
    if (file_read_regular(path, GCS_MAX_FILE_SIZE, data) != 0) return;
    std::istringstream words(std::string(data.begin(), data.end()));
    std::string word;
    while (words >> word) {
        if (word[0] != '.' || lower_ascii(word) != ".game") continue;
        std::string title;
        // A name with a control (an escape, a CSI, a right-to-left override ...) is
        // not printed: it could drive the terminal or hide what follows it.
        if (words >> title && printable_name(title)) {
            std::replace(title.begin(), title.end(), '_', ' ');
            std::printf("%s\n", title.c_str());
        }
        return;
    }
}

void menu_list_games() {
    std::printf("\nList of games\n");
    std::string pattern = std::string(PathSettings.gcs_folder) + "*.gcs";
    file_for_each(pattern.c_str(), 0, menu_list_game_entry, nullptr);
    emu_exit(0);
}
