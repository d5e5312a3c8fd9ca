// Fuzz target: the whole load of a game script, as "--test-gcs FILE" runs it: the
// three passes, every directive executed, every ROM image, archive, key, firmware
// and data packet the script names read from the game's folders, then the load
// fingerprint. The input is the script, followed by the files it may name:
//
//   script text
//   \n----FILE NAME\n      the file NAME holds the bytes up to the next marker
//   \n----FILE NAME SIZE\n the bytes, then zeros up to SIZE (at most 8 MB), so a
//                          seed can carry a packet or a ROM of exact length
//
// Files go into a folder of this process that serves as ROM folder. A script error
// ends the load the way it ends the program (caught here); everything a load
// allocated is released before the next input.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/config/settings.h"
#include "core/exit.h"
#include "core/gcs/gcs.h"
#include "core/rom/rom.h"
#include "core/rom/zip.h"
#include "cpu68k/m68k.h"
#include "frontend/frontend.h"
#include "fuzz_m68k_tables.h"
#include "module_reset.h"
#include "platform/files.h"
#include "video/video.h"

namespace {

struct LoadExit {
    int code;
};

std::string& folder() {
    static std::string f;
    if (f.empty()) {
        char tmpl[] = "/tmp/vld_fuzz_load_XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        f = std::string(tmpl) + "/";
    }
    return f;
}

// Every module a load touches back in its start state, the load's memory released.
void reset_all() {
    gcs_init();
    emu_exit_init();
    emu_exit_hook = [](int c) { throw LoadExit{c}; };
    reset_machine_modules();
    rom_init();
    zip_reader_init();
    vid_seam_init();
    static std::unique_ptr<FuzzM68kMap> empty_map;
    if (!empty_map) {
        m68k_memory_init();
        empty_map = std::make_unique<FuzzM68kMap>();
        empty_map->keep();
    } else {
        empty_map->restore();  // what m68k_memory_init makes, copied
    }
    m68k_code_base = nullptr;
    gcs_check_mode = 1;
    const std::string& f = folder();
    for (char* p : {PathSettings.rom_folder, PathSettings.archive_folder, PathSettings.archive_path,
                    PathSettings.samples_folder, PathSettings.samples_archive_path, PathSettings.save_folder,
                    PathSettings.ram_folder})
        std::snprintf(p, 80, "%s", f.c_str());
}

// Names a fuzz input may give a file: a bare name of letters, digits and . _ -.
bool safe_name(const std::string& n) {
    if (n.empty() || n.size() > 40 || n == "." || n == "..") return false;
    for (char c : n)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) return false;
    return true;
}

void write_file(const std::string& name, const char* data, size_t size, size_t fill_to) {
    FILE* f = std::fopen((folder() + name).c_str(), "wb");
    if (!f) return;
    std::fwrite(data, 1, size, f);
    static const char zeros[4096] = {};
    for (size_t n = size; n < fill_to;) {
        size_t k = fill_to - n < sizeof zeros ? fill_to - n : sizeof zeros;
        std::fwrite(zeros, 1, k, f);
        n += k;
    }
    std::fclose(f);
}

// Writes the script and its files; returns the script's path.
std::string unpack(const char* text, size_t size) {
    static const char marker[] = "\n----FILE ";
    std::string input(text, size);
    size_t end = input.find(marker);
    std::string script = input.substr(0, end);
    while (end != std::string::npos) {
        size_t head = end + std::strlen(marker);
        size_t eol = input.find('\n', head);
        if (eol == std::string::npos) break;
        std::string header = input.substr(head, eol - head);
        size_t next = input.find(marker, eol + 1);
        std::string body = input.substr(eol + 1, next == std::string::npos ? std::string::npos : next - eol - 1);
        size_t space = header.find(' ');
        std::string name = header.substr(0, space);
        size_t fill = 0;
        if (space != std::string::npos) fill = std::strtoul(header.c_str() + space + 1, nullptr, 0);
        if (fill > (8u << 20)) fill = 0;
        if (safe_name(name)) write_file(name, body.data(), body.size(), fill);
        end = next;
    }
    std::string path = folder() + "game.gcs";
    write_file("game.gcs", script.data(), script.size(), 0);
    return path;
}

// Removes the files of the last input (the script included).
void clean_folder() {
    if (DIR* d = opendir(folder().c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') std::remove((folder() + e->d_name).c_str());
        closedir(d);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    clean_folder();
    reset_all();
    std::string path = unpack(reinterpret_cast<const char*>(data), size);
    static std::string name;
    name = path;
    gcs_file_name = name.c_str();
    try {
        gcs_load_script(name.c_str());
        volatile uint32_t h = gcs_load_fingerprint();
        (void)h;
    } catch (const LoadExit&) {
        // A script error (or a too long short name) ends the load as it ends the program.
    }
    reset_all();
    return 0;
}
