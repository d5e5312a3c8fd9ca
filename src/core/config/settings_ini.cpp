#include "core/config/settings.h"

#include "boards68k/board16.h"
#include "boards8/boards8.h"
#include "core/emu_main.h"
#include "core/emu_seams.h"
#include "core/exit.h"
#include "core/gcs/gcs.h"
#include "frontend/frontend.h"
#include "platform/files.h"
#include "platform/host/host_ini.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

static const char* const INI_NAME = "VELDRANE.INI";

namespace {

void set_text(char* field, const char* text) {
    std::strncpy(field, text, 79);
    field[79] = 0;
}

// A settings value that cannot be used ends the run the way a script error does:
// no script is loaded yet, so the report names no file ("?") and line 0.
[[noreturn]] void settings_fail(const char* token) { gcs_fail(token); }

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Rule A: an empty folder becomes ".\"; a missing final separator is added, which
// needs room (at most 78 characters before it).
void rule_a(char* folder) {
    size_t n = std::strlen(folder);
    if (n == 0) {
        std::strcpy(folder, ".\\");
        return;
    }
    if (is_separator(folder[n - 1])) return;
    if (n > 78) settings_fail("PATH_LENGTH");
    folder[n] = '\\';
    folder[n + 1] = 0;
}

// Rule B: an empty folder becomes "."; a missing final separator is added. Callers
// refuse the texts ini_folder_fits refuses first, so the result always fits.
void rule_b(char* folder, const char* text) {
    std::string f = text;
    if (f.empty()) f = ".";
    if (!is_separator(f.back())) f += '\\';
    set_text(folder, f.c_str());
}

// A folder key whose text cannot be held stops the run; the key is named first
// (the report itself names no file or line), and the file keeps the user's text.
[[noreturn]] void folder_too_long(const char* key, size_t length) {
    std::fprintf(stderr, "VELDRANE.INI [paths] \"%s\": the folder is too long (%zu characters)\n", key, length);
    std::fflush(stderr);
    settings_fail("PATH_LENGTH");
}

// A general folder key: 80 characters or more cannot be held at all; Rule A needs
// room for the separator it adds.
void read_general_folder(char* field, const char* key, const char* def) {
    const char* v = file_ini_read_string("paths", key, def);
    size_t n = std::strlen(v);
    if (n >= 80 || (n > 78 && !is_separator(v[n - 1]))) folder_too_long(key, n);
    std::strcpy(field, v);
    rule_a(field);
}

// The ROM and script folders: Rule B, for the texts ini_folder_fits accepts.
void read_rule_b_folder(char* field, const char* key, const char* value) {
    if (!ini_folder_fits(value)) folder_too_long(key, std::strlen(value));
    rule_b(field, value);
}

// Folder texts use "\" or "/"; the host wants "/".
std::string host_path(const char* path) {
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

// The folder if it exists as given, else the same path with each missing component
// matched without regard to case (settings written on other hosts say ".\ROMS\").
std::filesystem::path resolve_dir(const std::string& p) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path given(p);
    if (fs::exists(given, ec)) return given;
    fs::path out = given.is_absolute() ? given.root_path() : fs::path();
    for (const fs::path& part : given.relative_path()) {
        fs::path next = out / part;
        if (!fs::exists(next.empty() ? fs::path(".") : next, ec)) {
            std::string want = part.string();
            std::transform(want.begin(), want.end(), want.begin(), ::tolower);
            bool matched = false;
            for (const auto& e : fs::directory_iterator(out.empty() ? fs::path(".") : out, ec)) {
                std::string have = e.path().filename().string();
                std::transform(have.begin(), have.end(), have.begin(), ::tolower);
                if (have == want) {
                    next = out / e.path().filename();
                    matched = true;
                    break;
                }
            }
            if (!matched) return given;
        }
        out = next;
    }
    return out;
}

// The [screen] options written both with the user's settings and with the defaults.
void ini_write_screen_options(const SettingsRecord& s) {
    file_ini_write_int("screen", "scanlines", s.scanlines);
    file_ini_write_float("screen", "gamma", static_cast<float>(s.gamma));
    file_ini_write_int("screen", "doublelines", s.doublelines);
    file_ini_write_int("screen", "menuvideomode", s.menuvideomode);
    file_ini_write_int("screen", "arcade", s.arcade);
    file_ini_write_int("screen", "arc_h", s.arc_h);
    file_ini_write_int("screen", "arc_v", s.arc_v);
    file_ini_write_int("screen", "centerx", s.centerx);
    file_ini_write_int("screen", "centery", s.centery);
}

// The user's save, RAM and PCX folders are the ones in PathSettings now.
void remember_user_folders() {
    UserFoldersRecord& u = ini_user_folders;
    std::strcpy(u.save_folder, PathSettings.save_folder);
    std::strcpy(u.ram_folder, PathSettings.ram_folder);
    std::strcpy(u.pcx_folder, PathSettings.pcx_folder);
    u.known = 1;
}

// What the file gets for a folder: the user's, once known.
const char* user_folder(const char* in_effect, const char* users) {
    return ini_user_folders.known ? users : in_effect;
}

// The key stands in a second section of that name, which is never read (the first
// section of a name is the one the file gives): the user still meant it.
bool key_in_a_later_section(const char* section, const char* key) {
    std::vector<uint8_t> data;
    if (!file_ini_path[0] || file_read_regular(file_ini_path, FILE_INI_MAX_SIZE, data) != 0) return false;
    IniDocument doc;
    host_ini_parse(std::string(data.begin(), data.end()), doc);
    return host_ini_key_in_later_section(doc, section, key);
}

void ini_write_hotkeys() {
    for (int i = 0; i < EMU_HOTKEY_COUNT; i++)
        file_ini_write_int("keys", emu_hotkey_names[i], emu_hotkeys[i]);
}

}  // namespace

bool ini_folder_fits(const char* text) {
    // 77 characters get the separator Rule B adds; the 78 characters written back
    // then are the same folder, so they are accepted when they end in it.
    size_t n = std::strlen(text);
    return n <= 77 || (n == 78 && is_separator(text[77]));
}

bool ini_is_directory(const char* path) {
    size_t n = std::strlen(path);
    if (n >= 80) return false;
    std::string p = path;
    if (n > 0 && is_separator(p.back()) && !(n == 3 && p[1] == ':')) p.pop_back();
    if (p.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_directory(resolve_dir(host_path(p.c_str())), ec);
}

void ini_migrate_folder(char* folder, const char* old_default, const char* new_default) {
    if (std::strcmp(folder, old_default) != 0) return;
    if (ini_is_directory(folder)) return;
    if (!ini_is_directory(new_default) || std::strlen(new_default) > 77) return;
    rule_b(folder, new_default);
}

void ini_migrate_sample_folder() {
    ini_migrate_folder(PathSettings.samples_folder, "..\\SAMPLES\\", ".\\SAMPLES\\");
    ini_migrate_folder(PathSettings.samples_folder, ".\\zipsampl\\", ".\\SAMPLES\\");
}

void ini_strip_to_folder(char* path) {
    for (size_t i = std::strlen(path); i-- > 1;) {
        if (path[i] == '\\' && path[i - 1] != '\\') {
            path[i + 1] = 0;
            return;
        }
    }
}

void ini_read_folders() {
    if (ini_folders_read) return;
    ini_folders_read = true;
    file_ini_set_path(INI_NAME);
    PathSettingsRecord& p = PathSettings;

    // "roms" falls back on the older key "zip"; the shared buffer may be the default.
    const char* zip = file_ini_read_string("paths", "zip", "..\\ROMS\\");
    const char* roms = file_ini_read_string("paths", "roms", zip);
    read_rule_b_folder(p.rom_folder, "roms", roms);
    ini_migrate_folder(p.rom_folder, "..\\ROMS\\", ".\\ROMS\\");
    std::strcpy(p.archive_folder, p.rom_folder);

    const char* gcs = file_ini_read_string("paths", "gcs", "..\\GCS\\");
    read_rule_b_folder(p.gcs_folder, "gcs", gcs);
    ini_migrate_folder(p.gcs_folder, "..\\GCS\\", ".\\GCS\\");
}

void ini_read_settings() {
    SettingsRecord& s = Settings;
    PathSettingsRecord& p = PathSettings;
    file_ini_set_path(INI_NAME);

    const char* name = file_ini_read_string("general", "defaultgcs", "select");
    if (std::strlen(name) >= 80) settings_fail("PATH_LENGTH");
    std::strcpy(s.gcs_name, name);
    s.rdtsc = static_cast<uint8_t>(file_ini_read_int("general", "rdtsc", 0));
    s.joytype = static_cast<uint8_t>(file_ini_read_int("general", "joytype", 3));
    s.uses = static_cast<uint8_t>(file_ini_read_int("general", "uses", 0));

    ini_read_folders();

    std::strcpy(p.archive_path, p.archive_folder);
    rule_a(p.archive_path);

    read_general_folder(p.ram_folder, "ram", ".\\datas");
    read_general_folder(p.save_folder, "sav", ".\\saves");
    read_general_folder(p.pcx_folder, "pcx", ".\\pcx");
    read_general_folder(p.samples_folder, "zsmp", ".\\zipsampl");
    ini_migrate_sample_folder();
    std::strcpy(p.samples_archive_path, p.samples_folder);
    read_general_folder(p.movie_folder, "movie", ".\\movie");
    remember_user_folders();

    s.xres = static_cast<int16_t>(file_ini_read_int("screen", "xres", 320));
    s.yres = static_cast<int16_t>(file_ini_read_int("screen", "yres", 240));
    s.xres_vert = static_cast<int16_t>(file_ini_read_int("screen", "xres_vert", 400));
    s.yres_vert = static_cast<int16_t>(file_ini_read_int("screen", "yres_vert", 300));
    s.eagle = static_cast<uint8_t>(file_ini_read_int("screen", "eagle", 0));
    s.scanlines = static_cast<uint8_t>(file_ini_read_int("screen", "scanlines", 0));
    s.gamma = file_ini_read_float("screen", "gamma", 1.0f);
    if (!std::isfinite(s.gamma)) s.gamma = 0.0;  // "nan"/"inf" are not decimal numbers
    s.doublelines = static_cast<uint8_t>(file_ini_read_int("screen", "doublelines", 0));
    s.menuvideomode = static_cast<uint8_t>(file_ini_read_int("screen", "menuvideomode", 5));
    s.arcade = static_cast<uint8_t>(file_ini_read_int("screen", "arcade", 0));
    if (s.arcade) {
        s.eagle = s.doublelines = s.scanlines = 0;
        s.xres = 320;
        s.yres = 240;
        s.xres_vert = 320;
        s.yres_vert = 240;
    }
    s.arc_h = static_cast<uint8_t>(file_ini_read_int("screen", "arc_h", 105));
    s.arc_v = static_cast<uint8_t>(file_ini_read_int("screen", "arc_v", 9));
    s.centerx = static_cast<uint8_t>(file_ini_read_int("screen", "centerx", 8));
    s.centery = static_cast<uint8_t>(file_ini_read_int("screen", "centery", 4));

    s.soundcard = static_cast<int8_t>(file_ini_read_int("sound", "soundcard", -1));
    s.old2151 = static_cast<uint8_t>(file_ini_read_int("sound", "old2151", 0));
    s.sample_rate = file_ini_read_int("sound", "samplerate", 22050);
    // The rate divides later: 0 or a rate the output cannot use is taken as 22050.
    s.sample_rate = settings_sample_rate();
    s.upd7751_digest = 0;
    s.upd7751_digest_set = static_cast<uint8_t>(
        settings_parse_digest(file_ini_read_string("sound", "upd7751digest", ""), &s.upd7751_digest));
    if (s.upd7751_digest_set == SETTINGS_DIGEST_NONE && key_in_a_later_section("sound", "upd7751digest"))
        s.upd7751_digest_set = SETTINGS_DIGEST_UNREAD;

    for (int i = 0; i < EMU_HOTKEY_COUNT; i++)
        emu_hotkeys[i] = file_ini_read_int("keys", emu_hotkey_names[i], emu_hotkey_defaults[i]);
}

int32_t settings_parse_digest(const char* text, uint32_t* digest) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (blank(*text)) text++;
    size_t n = std::strlen(text);
    while (n > 0 && blank(text[n - 1])) n--;
    if (n == 0) return SETTINGS_DIGEST_NONE;
    if (n > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text += 2;
        n -= 2;
    }
    uint32_t v = 0;
    for (size_t i = 0; i < n; i++) {
        const char c = text[i];
        uint32_t d;
        if (c >= '0' && c <= '9') d = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') d = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') d = static_cast<uint32_t>(c - 'A' + 10);
        else return SETTINGS_DIGEST_NOT_HEX;
        v = v << 4 | d;
    }
    if (n > 8) return SETTINGS_DIGEST_TOO_LONG;
    *digest = v;
    return SETTINGS_DIGEST_SET;
}

void ini_write_folders() {
    file_ini_set_path(INI_NAME);
    const PathSettingsRecord& p = PathSettings;
    file_ini_write_string("paths", "roms", p.rom_folder);
    file_ini_write_string("paths", "gcs", p.gcs_folder);
    file_ini_write_string("paths", "sav", user_folder(p.save_folder, ini_user_folders.save_folder));
    file_ini_write_string("paths", "ram", user_folder(p.ram_folder, ini_user_folders.ram_folder));
    file_ini_write_string("paths", "pcx", user_folder(p.pcx_folder, ini_user_folders.pcx_folder));
    file_ini_write_string("paths", "movie", p.movie_folder);
    file_ini_write_string("paths", "zsmp", p.samples_folder);
    file_ini_write_string("paths", "zip", p.rom_folder);
}

void ini_write_settings() {
    SettingsRecord& s = Settings;
    const PathSettingsRecord& p = PathSettings;
    ini_read_controls(1);
    file_ini_set_path(INI_NAME);

    file_ini_write_int("general", "rdtsc", s.rdtsc);
    file_ini_write_int("general", "joytype", s.joytype);
    s.uses = static_cast<uint8_t>(s.uses + 1);
    file_ini_write_int("general", "uses", s.uses);

    ini_write_folders();
    file_ini_write_string("paths", "ram", user_folder(p.ram_folder, ini_user_folders.ram_folder));
    file_ini_write_string("paths", "sav", user_folder(p.save_folder, ini_user_folders.save_folder));
    file_ini_write_string("paths", "pcx", user_folder(p.pcx_folder, ini_user_folders.pcx_folder));

    // The resolution in effect is kept only where it is the user's own choice: not
    // when a family or the script fixed the size, not for vertical displays.
    bool eight_bit = boardd_board_type || g80_board_kind || zaxxon_board_kind || syse_board_kind ||
                     sys1_board_kind;
    if (!s.eagle && !s.scanlines && !eight_bit && !s24_board_kind && !emu_viewport_set() &&
        !emu_vertical) {
        file_ini_write_int("screen", "xres", s.video_width);
        file_ini_write_int("screen", "yres", s.video_height);
    }
    ini_write_screen_options(s);

    file_ini_write_int("sound", "soundcard", s.soundcard);

    ini_write_hotkeys();

    ini_write_game_config();
}

void ini_write_defaults() {
    const SettingsRecord& s = Settings;
    file_ini_set_path(INI_NAME);
    file_ini_write_string("general", "defaultgcs", s.gcs_name);
    file_ini_write_int("general", "rdtsc", s.rdtsc);
    file_ini_write_int("general", "joytype", s.joytype);
    file_ini_write_int("general", "uses", s.uses);
    ini_write_folders();
    file_ini_write_int("screen", "xres", s.xres);
    file_ini_write_int("screen", "yres", s.yres);
    file_ini_write_int("screen", "xres_vert", s.xres_vert);
    file_ini_write_int("screen", "yres_vert", s.yres_vert);
    file_ini_write_int("screen", "eagle", s.eagle);
    ini_write_screen_options(s);
    file_ini_write_int("sound", "soundcard", s.soundcard);
    file_ini_write_int("sound", "old2151", s.old2151);
    file_ini_write_int("sound", "samplerate", s.sample_rate);
    ini_write_hotkeys();
}

char* ini_get_folder(int32_t index) {
    PathSettingsRecord& p = PathSettings;
    switch (index) {
    case 0: return p.rom_folder;
    case 1: return p.gcs_folder;
    case 2: return p.save_folder;
    case 3: return p.ram_folder;
    case 4: return p.pcx_folder;
    case 5: return p.movie_folder;
    case 6: return p.samples_folder;
    default: return nullptr;
    }
}

int32_t ini_set_folder(int32_t index, const char* text) {
    char* folder = ini_get_folder(index);
    if (!folder || !ini_folder_fits(text)) return 0;
    rule_b(folder, text);
    UserFoldersRecord& u = ini_user_folders;
    if (index == 2) std::strcpy(u.save_folder, folder);
    if (index == 3) std::strcpy(u.ram_folder, folder);
    if (index == 4) std::strcpy(u.pcx_folder, folder);
    if (index == 0) std::strcpy(PathSettings.archive_folder, folder);
    if (index == 6) std::strcpy(PathSettings.samples_archive_path, folder);
    return 1;
}

int32_t gcs_make_path(const char* name, char* destination, int32_t size) {
    ini_read_folders();
    size_t need = std::strlen(name) + std::strlen(PathSettings.gcs_folder) + 5;
    if (size < 0 || need >= static_cast<size_t>(size)) return 0;
    std::string path;
    if (std::strpbrk(name, "/\\:") == nullptr) path = PathSettings.gcs_folder;
    path += name;
    size_t sep = path.find_last_of("/\\");
    std::string file = sep == std::string::npos ? path : path.substr(sep + 1);
    if (file.find('.') == std::string::npos) path += ".GCS";
    std::strcpy(destination, path.c_str());
    return 1;
}
