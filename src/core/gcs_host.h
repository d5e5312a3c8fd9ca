// File access of the script module: opening scripts, NVRAM files and testing ROM
// files. Paths as scripts and settings write them may use "\" as a separator;
// they are opened with "/" on this host.
#pragma once

#include <cstdio>

// Opens path with a standard open mode; null when it cannot be opened.
FILE* gcs_host_open(const char* path, const char* mode);
// Opens path for reading raw bytes; null when it cannot be opened.
FILE* gcs_host_open_read(const char* path);
// 1 when path names an existing file or folder.
int gcs_host_file_exists(const char* path);
