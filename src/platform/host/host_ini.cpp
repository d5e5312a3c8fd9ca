#include "platform/host/host_ini.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/host_path.h"

namespace {

struct IniLine {
  std::string text;  // the line without its ending
  std::string end;   // "\n", "\r\n" or "" for a last line without ending
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && is_blank(s[a])) ++a;
  while (b > a && (is_blank(s[b - 1]) || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

bool read_file(const std::string& path, std::string& data) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  fclose(f);
  return true;
}

std::vector<IniLine> split_lines(const std::string& data) {
  std::vector<IniLine> lines;
  size_t pos = 0;
  while (pos < data.size()) {
    size_t nl = data.find('\n', pos);
    IniLine l;
    if (nl == std::string::npos) {
      l.text = data.substr(pos);
      pos = data.size();
    } else {
      l.text = data.substr(pos, nl - pos);
      l.end = "\n";
      pos = nl + 1;
    }
    if (!l.text.empty() && l.text.back() == '\r') {
      l.text.pop_back();
      l.end = "\r" + l.end;
    }
    lines.push_back(std::move(l));
  }
  return lines;
}

// Section name of a "[name]" line (trimmed), or false.
bool section_of(const std::string& line, std::string& name) {
  std::string t = trim(line);
  if (t.size() >= 3 && (unsigned char)t[0] == 0xEF && (unsigned char)t[1] == 0xBB &&
      (unsigned char)t[2] == 0xBF)
    t = trim(t.substr(3));  // a UTF-8 byte-order mark before the first section
  if (t.empty() || t[0] != '[') return false;
  size_t close = t.find(']');
  name = trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
  return true;
}

// Key and value of a "key=value" line (both trimmed), or false for comments and
// lines without '='.
bool key_of(const std::string& line, std::string& key, std::string& value) {
  std::string t = trim(line);
  if (t.empty() || t[0] == ';') return false;
  size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  key = trim(t.substr(0, eq));
  value = trim(t.substr(eq + 1));
  return true;
}

std::string unquote(const std::string& v) {
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
    return v.substr(1, v.size() - 2);
  return v;
}

bool same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

}  // namespace

size_t host_ini_read(const char* path, const char* section, const char* key, const char* def,
                     char* out, size_t out_size) {
  if (!out || out_size == 0) return 0;
  // Keep the default before anything can overwrite out (def may be out itself).
  std::string result = trim(def ? def : "");
  std::string data;
  if (section && key && read_file(host_path_lookup(path), data)) {
    bool in_section = false;
    for (const IniLine& l : split_lines(data)) {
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
  size_t n = std::min(result.size(), out_size - 1);
  memcpy(out, result.data(), n);
  out[n] = 0;
  return n;
}

int32_t host_ini_write(const char* path, const char* section, const char* key,
                       const char* value) {
  if (!section) return 0;
  std::string file = host_path_lookup(path);
  std::string data;
  read_file(file, data);
  std::vector<IniLine> lines = split_lines(data);

  // New lines take the file's own line ending.
  std::string eol = data.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  if (!lines.empty() && lines.back().end.empty()) lines.back().end = eol;

  // Locate the first matching section: its header and the index after its last line.
  long header = -1, end = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string name;
    if (section_of(lines[i].text, name)) {
      if (header >= 0) {
        end = long(i);
        break;
      }
      if (same(name, section)) header = long(i);
    }
  }
  if (header >= 0 && end < 0) end = long(lines.size());

  if (!key) {  // remove the whole section
    if (header >= 0) lines.erase(lines.begin() + header, lines.begin() + end);
  } else if (header < 0) {
    if (!value) return 1;  // nothing to remove
    lines.push_back({"[" + std::string(section) + "]", eol});
    lines.push_back({std::string(key) + "=" + value, eol});
  } else {
    long found = -1, last_content = header;
    for (long i = header + 1; i < end; ++i) {
      std::string k, v;
      if (key_of(lines[i].text, k, v) && same(k, key)) {
        found = i;
        break;
      }
      if (!trim(lines[i].text).empty()) last_content = i;
    }
    if (found >= 0) {
      if (value)
        lines[found].text = std::string(key) + "=" + value;
      else
        lines.erase(lines.begin() + found);
    } else if (value) {
      lines.insert(lines.begin() + last_content + 1, {std::string(key) + "=" + value, eol});
    }
  }

  std::string tmp = file + ".tmp";
  FILE* f = fopen(tmp.c_str(), "wb");
  if (!f) return 0;
  bool ok = true;
  for (const IniLine& l : lines) {
    ok = ok && fwrite(l.text.data(), 1, l.text.size(), f) == l.text.size();
    ok = ok && fwrite(l.end.data(), 1, l.end.size(), f) == l.end.size();
  }
  ok = (fclose(f) == 0) && ok;
  if (!ok || rename(tmp.c_str(), file.c_str()) != 0) {
    remove(tmp.c_str());
    return 0;
  }
  return 1;
}
