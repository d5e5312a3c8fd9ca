// Private-profile INI files with the Windows semantics the settings file relies on.
//
// Sections "[name]" and keys "key=value" match without regard to case; blanks around
// section names, keys and values are trimmed; one pair of matching quotes (" or ')
// around a value is stripped; lines whose first non-blank character is ';' are
// comments; the first matching section and the first matching key win. A key present
// with an empty value reads as the empty text, not as the default. A line ends at
// LF, CR LF or a CR alone (files written by old Macintosh editors).
// Writing replaces the key's line in place, adds the key at the end of its section, or
// adds the section at the end of the file; every other line (comments, blank lines,
// unknown keys, their line endings) is kept byte for byte; new lines take the line
// ending the file already uses.
//
// Public calls: the in-memory document (host_ini_parse, host_ini_text, host_ini_get,
// host_ini_set, host_ini_key_in_later_section), and the one-call forms on a file
// (host_ini_read, host_ini_write).
// Not emulated: the registry mapping of win.ini and UTF-16 files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One settings text held in memory, line by line.
struct IniDocument {
  struct Line {
    std::string text;  // the line without its ending
    std::string end;   // "\n", "\r\n", "\r" or "" for a last line without ending
  };
  std::vector<Line> lines;
  std::string eol = "\n";  // the ending new lines take: the first one the text used
};

void host_ini_parse(const std::string& data, IniDocument& doc);
std::string host_ini_text(const IniDocument& doc);

// Copies the value (or def when the section or key is missing) into out, cut to
// out_size - 1 characters; returns the number of characters copied.
size_t host_ini_get(const IniDocument& doc, const char* section, const char* key, const char* def,
                    char* out, size_t out_size);

// 1 when a section of that name other than the first holds the key: a key no read
// sees (the first section of a name is the one read), for the reader to report.
bool host_ini_key_in_later_section(const IniDocument& doc, const char* section, const char* key);

// Sets key=value in section; a null value removes the key, a null key removes the
// whole section.
void host_ini_set(IniDocument& doc, const char* section, const char* key, const char* value);

// The same on a file: a missing file reads as empty and is created by a write,
// which replaces the file whole. host_ini_write returns 1 on success, 0 when the
// file cannot be written.
size_t host_ini_read(const char* path, const char* section, const char* key, const char* def,
                     char* out, size_t out_size);
int32_t host_ini_write(const char* path, const char* section, const char* key, const char* value);
