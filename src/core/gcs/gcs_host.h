// File access of the script module: opening scripts and NVRAM files and testing
// ROM files, through the platform's path lookup ("\" accepted as a separator, a
// name missing in its exact case found case-insensitively).
#pragma once

#include <cstdio>

// Opens path with a standard open mode; null when it cannot be opened.
FILE* gcs_host_open(const char* path, const char* mode);
// Opens path for reading raw bytes; null when it cannot be opened or is not a
// regular file (file_open_regular).
FILE* gcs_host_open_read(const char* path);
// 1 when path names an existing file or folder.
int gcs_host_file_exists(const char* path);
