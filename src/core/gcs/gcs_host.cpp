/*
 * Forwards the script module's file access to the platform layer, one call for each function.
 */
#include "core/gcs/gcs_host.h"

#include "platform/files.h"
#include "platform/host/host_path.h"

FILE* gcs_host_open(const char* path, const char* mode) { return host_fopen(path, mode); }

FILE* gcs_host_open_read(const char* path) { return file_open_regular(path); }

int gcs_host_file_exists(const char* path) { return file_exists(path); }
