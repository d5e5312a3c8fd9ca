// Private-profile INI files with the Windows semantics the settings file relies on.
//
// Sections "[name]" and keys "key=value" match without regard to case; blanks around
// section names, keys and values are trimmed; one pair of matching quotes (" or ')
// around a value is stripped; lines whose first non-blank character is ';' are
// comments; the first matching section and the first matching key win. A key present
// with an empty value reads as the empty text, not as the default.
// Writing replaces the key's line in place, adds the key at the end of its section, or
// adds the section at the end of the file; every other line (comments, blank lines,
// unknown keys, their line endings) is kept byte for byte; a missing file is created.
//
// Public calls: host_ini_read, host_ini_write.
// Not emulated: the registry mapping of win.ini and UTF-16 files.
#pragma once

#include <cstddef>
#include <cstdint>

// Copies the value (or def when the file, section or key is missing) into out, cut to
// out_size - 1 characters; returns the number of characters copied.
size_t host_ini_read(const char* path, const char* section, const char* key, const char* def,
                     char* out, size_t out_size);

// Writes key=value into section; a null value removes the key, a null key removes the
// whole section. Returns 1 on success, 0 when the file cannot be written.
int32_t host_ini_write(const char* path, const char* section, const char* key, const char* value);
