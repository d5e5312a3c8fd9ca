// Host path lookup with the system's Windows-style conventions.
//
// Every path accepts "\" as well as "/" as a separator. A component missing in its
// exact case is looked up case-insensitively in its folder (the first match in name
// order wins when several differ only in case). Drive letters are not understood.
//
// Public calls: host_path_normalize, host_path_lookup, host_fopen, host_glob_match.
// Not emulated: drive letters, UNC paths, short (8.3) aliases.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The path with every "\" turned into "/".
std::string host_path_normalize(const char* path);

// The host path naming `path`: each component that does not exist in its exact case is
// replaced by its case-insensitive match. *found (when given) is 1 when the whole path
// exists; otherwise the components from the first missing one on are kept as written,
// so the result is also the right place to create a new file.
std::string host_path_lookup(const char* path, int32_t* found = nullptr);

// fopen through host_path_lookup.
FILE* host_fopen(const char* path, const char* mode);

// Wildcard match of a file name against a pattern of '*' and '?', case-insensitive.
int32_t host_glob_match(const char* pattern, const char* name);
