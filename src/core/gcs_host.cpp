#include "core/gcs_host.h"

#include <sys/stat.h>

#include <string>

namespace {
std::string host_path(const char* path) {
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}
}  // namespace

FILE* gcs_host_open_read(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) f = std::fopen(host_path(path).c_str(), "rb");
    return f;
}

int gcs_host_file_exists(const char* path) {
    struct stat st;
    if (stat(path, &st) == 0) return 1;
    return stat(host_path(path).c_str(), &st) == 0 ? 1 : 0;
}
