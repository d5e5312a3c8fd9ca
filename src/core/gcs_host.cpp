/*
 * Turns backslashes into slashes in a private copy of each path, then hands it to fopen or stat,
 * so the caller's string is never changed.
 */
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

FILE* gcs_host_open(const char* path, const char* mode) { return std::fopen(host_path(path).c_str(), mode); }

FILE* gcs_host_open_read(const char* path) { return gcs_host_open(path, "rb"); }

int gcs_host_file_exists(const char* path) {
    struct stat st;
    return stat(host_path(path).c_str(), &st) == 0 ? 1 : 0;
}
