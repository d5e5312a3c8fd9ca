// The "-list" option (see game_list.h).
#include "frontend/game_list.h"

#include <algorithm>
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

}  // namespace

// Prints the parameter of the script's game directive, "_" shown as blanks. The
// script is read as blank-separated words; a word beginning with "." is a directive.
// Like the script reader it reads regular files within the script size limit only, and
// a name holding a control character it refuses is left out.
void menu_list_game_entry(const char* path, int32_t, void*) {
    std::vector<uint8_t> data;
    if (file_read_regular(path, GCS_MAX_FILE_SIZE, data) != 0) return;
    std::istringstream words(std::string(data.begin(), data.end()));
    std::string word;
    while (words >> word) {
        if (word[0] != '.' || lower_ascii(word) != ".game") continue;
        std::string title;
        // A name with a byte the script reader refuses (an escape, a form feed ...) is
        // not printed: it could drive the terminal, and the script would not load.
        if (words >> title && std::none_of(title.begin(), title.end(),
                                           [](char c) { return gcs_control_char(static_cast<unsigned char>(c)); })) {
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
