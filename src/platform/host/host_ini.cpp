/*
 * Splits a settings text into lines that keep their own endings, so joining them again gives the
 * input byte for byte. No index of sections or keys is built: section_of and key_of classify each
 * line anew whenever a read or an edit walks the document. The file forms load the whole file on
 * each call, and a write edits that copy and hands the complete text to file_replace.
 */
#include "platform/host/host_ini.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && is_blank(s[a])) ++a;
  while (b > a && (is_blank(s[b - 1]) || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

// Section name of a "[name]" line (trimmed), or false.
bool section_of(const std::string& line, std::string& name) {
  // The byte-order mark is skipped only while classifying; the stored line keeps it, so it
  // survives a write. The casts matter because a signed char holding 0xEF is negative and would
  // never equal 0xEF.
  std::string t = trim(line);
  if (t.size() >= 3 && (unsigned char)t[0] == 0xEF && (unsigned char)t[1] == 0xBB &&
      (unsigned char)t[2] == 0xBF)
    t = trim(t.substr(3));  // a UTF-8 byte-order mark before the first section
  if (t.empty() || t[0] != '[') return false;
  // Text after the ']' is ignored, and without a ']' the rest of the line is the name: both "[abc]
  // x" and "[abc" give abc.
  size_t close = t.find(']');
  name = trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
  return true;
}

// Key and value of a "key=value" line (both trimmed), or false for comments and
// lines without '='.
bool key_of(const std::string& line, std::string& key, std::string& value) {
  std::string t = trim(line);
  if (t.empty() || t[0] == ';') return false;
  // The first '=' splits the line, so "a=b=c" has the key a and the value b=c.
  size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  key = trim(t.substr(0, eq));
  value = trim(t.substr(eq + 1));
  return true;
}

std::string unquote(const std::string& v) {
  // The length test keeps a lone quote from matching itself as both ends. Values are trimmed
  // before they get here, so blanks inside the quotes survive.
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
    return v.substr(1, v.size() - 2);
  return v;
}

bool same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

}  // namespace

void host_ini_parse(const std::string& data, IniDocument& doc) {
  doc.lines.clear();
  doc.eol.clear();
  size_t pos = 0;
  while (pos < data.size()) {
    size_t stop = data.find_first_of("\r\n", pos);
    IniDocument::Line l;
    if (stop == std::string::npos) {
      l.text = data.substr(pos);
      pos = data.size();
    } else {
      l.text = data.substr(pos, stop - pos);
      // At the last character compare sees only one byte, which cannot equal "\r\n", so a final CR
      // or LF gets width 1.
      size_t width = data.compare(stop, 2, "\r\n") == 0 ? 2 : 1;
      l.end = data.substr(stop, width);
      pos = stop + width;
      if (doc.eol.empty()) doc.eol = l.end;
    }
    doc.lines.push_back(std::move(l));
  }
  if (doc.eol.empty()) doc.eol = "\n";
}

std::string host_ini_text(const IniDocument& doc) {
  std::string out;
  for (const IniDocument::Line& l : doc.lines) out += l.text + l.end;
  return out;
}

size_t host_ini_get(const IniDocument& doc, const char* section, const char* key, const char* def,
                    char* out, size_t out_size) {
  if (!out || out_size == 0) return 0;
  // Keep the default before anything can overwrite out (def may be out itself).
  std::string result = trim(def ? def : "");
  if (section && key) {
    // Keys above the first section header can never match, since this stays false until a header
    // with the wanted name is met.
    bool in_section = false;
    for (const IniDocument::Line& l : doc.lines) {
      std::string name, k, v;
      if (section_of(l.text, name)) {
        if (in_section) break;  // the first matching section only
        in_section = same(name, section);
      } else if (in_section && key_of(l.text, k, v) && same(k, key)) {
        result = unquote(v);
        break;
      }
    }
  }
  // One byte is kept for the terminator: with out_size 4, "hello" is stored as "hel" and 3 is
  // returned.
  size_t n = std::min(result.size(), out_size - 1);
  memcpy(out, result.data(), n);
  out[n] = 0;
  return n;
}

bool host_ini_key_in_later_section(const IniDocument& doc, const char* section, const char* key) {
  int seen = 0;  // sections of that name so far
  bool in_section = false;
  for (const IniDocument::Line& l : doc.lines) {
    std::string name, k, v;
    if (section_of(l.text, name)) {
      in_section = same(name, section);
      // Adds 1 only for a matching header. In the first such section seen is 1, so its keys fail
      // the seen > 1 test below.
      seen += in_section;
    } else if (in_section && seen > 1 && key_of(l.text, k, v) && same(k, key)) {
      return true;
    }
  }
  return false;
}

// Finds the first matching section as the half-open line range header to end, then removes,
// replaces or inserts within it. A null section changes nothing.
void host_ini_set(IniDocument& doc, const char* section, const char* key, const char* value) {
  if (!section) return;
  std::vector<IniDocument::Line>& lines = doc.lines;
  const std::string& eol = doc.eol;
  // Without an ending on the last line, an appended line would run into it: "a=1" followed by
  // "b=2" would be written as "a=1b=2".
  if (!lines.empty() && lines.back().end.empty()) lines.back().end = eol;

  // Locate the first matching section: its header and the index after its last line.
  long header = -1, end = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string name;
    if (section_of(lines[i].text, name)) {
      // Any following header closes the range, even one that repeats the same name.
      if (header >= 0) {
        end = long(i);
        break;
      }
      if (same(name, section)) header = long(i);
    }
  }
  if (header >= 0 && end < 0) end = long(lines.size());

  if (!key) {  // remove the whole section
    // Only the first section of that name goes; if a second one exists, later reads find that one.
    if (header >= 0) lines.erase(lines.begin() + header, lines.begin() + end);
  } else if (header < 0) {
    if (!value) return;  // nothing to remove
    lines.push_back({"[" + std::string(section) + "]", eol});
    lines.push_back({std::string(key) + "=" + value, eol});
  } else {
    // Tracks the last non-blank line so that a new key goes before the blank lines that separate
    // sections. With the header at 4, a key at 5 and a blank at 6, the new line is inserted at 6.
    // In an empty section it goes right after the header.
    long found = -1, last_content = header;
    for (long i = header + 1; i < end; ++i) {
      std::string k, v;
      if (key_of(lines[i].text, k, v) && same(k, key)) {
        found = i;
        break;
      }
      if (!trim(lines[i].text).empty()) last_content = i;
    }
    // A replacement changes only the text, so the line keeps its own ending even if that differs
    // from eol.
    if (found >= 0) {
      if (value)
        lines[found].text = std::string(key) + "=" + value;
      else
        lines.erase(lines.begin() + found);
    } else if (value) {
      lines.insert(lines.begin() + last_content + 1, {std::string(key) + "=" + value, eol});
    }
  }
}

namespace {

// The settings text of a file; a missing or unreadable file reads as empty.
void load(const char* path, IniDocument& doc) {
  std::vector<uint8_t> data;
  file_read_regular(path, FILE_INI_MAX_SIZE, data);
  host_ini_parse(std::string(data.begin(), data.end()), doc);
}

}  // namespace

size_t host_ini_read(const char* path, const char* section, const char* key, const char* def,
                     char* out, size_t out_size) {
  IniDocument doc;
  load(path, doc);
  return host_ini_get(doc, section, key, def, out, out_size);
}

// The file is written back even when the edit changed nothing, for example when the key to remove
// was not there.
int32_t host_ini_write(const char* path, const char* section, const char* key, const char* value) {
  if (!section) return 0;
  IniDocument doc;
  load(path, doc);
  host_ini_set(doc, section, key, value);
  std::string text = host_ini_text(doc);
  return file_replace(path, text.data(), text.size()) == 0 ? 1 : 0;
}
