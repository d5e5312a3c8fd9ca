#include "core/state/save_files.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <strings.h>

#include "core/config/settings.h"
#include "platform/files.h"
#include "platform/host/host_path.h"

bool save_owned_name(const char* name) {
    static const char* const whole[] = {"VELDRANE.INI", "VELDRANEW.LOG", "__temp__"};
    for (const char* w : whole)
        if (strcasecmp(name, w) == 0) return true;
    const char* dot = std::strrchr(name, '.');
    if (!dot) return false;
    static const char* const kinds[] = {".ini", ".log", ".gcs", ".zip", ".wav", ".pcx",
                                        ".ram", ".nvr", ".saq", ".mov"};
    for (const char* k : kinds)
        if (strcasecmp(dot, k) == 0) return true;
    // ".sa0"-".sa9" and ".mo0"-".mo9": numbered save states and movies.
    return std::strlen(dot) == 4 && (strncasecmp(dot, ".sa", 3) == 0 || strncasecmp(dot, ".mo", 3) == 0) &&
           dot[3] >= '0' && dot[3] <= '9';
}

namespace {

// The folder's canonical host path ("" when it does not exist).
std::string canonical(const char* folder) {
    std::string p = host_path_lookup(folder);
    if (p.empty()) p.push_back('.');
    char resolved[PATH_MAX];
    return realpath(p.c_str(), resolved) ? std::string(resolved) : std::string();
}

}  // namespace

int32_t save_remove_stale_temporaries() {
    // A save folder may be any folder the user chose (even one holding files of
    // their own, or other programs' temporary files): only the program's own marked
    // temporary files are touched.
    std::vector<std::string> done;
    int32_t removed = 0;
    const PathSettingsRecord& p = PathSettings;
    for (const char* folder : {".", p.save_folder, p.ram_folder, p.pcx_folder, p.movie_folder}) {
        std::string c = canonical(folder);
        if (c.empty() || std::find(done.begin(), done.end(), c) != done.end()) continue;
        done.push_back(c);
        removed += file_remove_stale_temporaries(folder);
    }
    return removed;
}
