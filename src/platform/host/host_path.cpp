/*
 * Finds files whose path is written with backslashes or in the wrong letter case on a
 * case-sensitive file system, and matches names against wildcards. host_fopen sends its path
 * through host_path_lookup, which tries the normalized path as it stands and only then searches
 * folder by folder. Nothing is cached, so each lookup reflects the disk at that moment.
 */
#include "platform/host/host_path.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

std::string host_path_normalize(const char* path) {
  std::string s = path ? path : "";
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

static bool path_exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

// The entry of folder `dir` whose name equals `name` ignoring case; empty when none.
static std::string find_nocase(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::vector<std::string> hits;
  while (dirent* e = readdir(d))
    if (strcasecmp(e->d_name, name.c_str()) == 0) hits.emplace_back(e->d_name);
  closedir(d);
  if (hits.empty()) return {};
  // readdir returns entries in no fixed order; sorting makes the choice repeatable when several
  // names differ only in case, with "README" chosen before "readme".
  std::sort(hits.begin(), hits.end());
  return hits.front();
}

// With data/foo.txt on disk, "Data\FOO.txt" becomes "data/foo.txt". A component without a match is
// kept as written, so a file about to be created still lands in the existing folder with its case
// corrected.
std::string host_path_lookup(const char* path, int32_t* found) {
  std::string norm = host_path_normalize(path);
  if (found) *found = 0;
  if (norm.empty()) return norm;
  if (path_exists(norm)) {
    if (found) *found = 1;
    return norm;
  }
  // Walk the components, fixing the case of each one that is missing.
  std::string out;
  size_t pos = 0;
  if (norm[0] == '/') {
    out = "/";
    pos = 1;
  }
  // Once one component is missing nothing below it can be found, so the remaining ones are copied
  // without searching.
  bool missing = false;
  while (pos <= norm.size()) {
    size_t next = norm.find('/', pos);
    if (next == std::string::npos) next = norm.size();
    std::string comp = norm.substr(pos, next - pos);
    bool last = next == norm.size();
    if (!comp.empty()) {
      std::string candidate = out + comp;
      if (!missing && comp != "." && comp != ".." && !path_exists(candidate)) {
        std::string hit = find_nocase(out, comp);
        if (hit.empty())
          missing = true;
        else
          candidate = out + hit;
      }
      out = candidate;
    }
    if (!last) out += '/';
    pos = next + 1;
  }
  if (found) *found = (!missing && path_exists(out)) ? 1 : 0;
  return out;
}

FILE* host_fopen(const char* path, const char* mode) {
  std::string p = host_path_lookup(path);
  return fopen(p.c_str(), mode);
}

int32_t host_glob_match(const char* pattern, const char* name) {
  // Iterative match with backtracking to the last '*'.
  const char* star = nullptr;
  // The name position from which the text after the last '*' is being tried; each mismatch moves
  // it one character on, so the star covers one more.
  const char* resume = nullptr;
  while (*name) {
    char pc = *pattern, nc = *name;
    if (pc == '*') {
      star = pattern++;
      resume = name;
    } else if (pc == '?' || (pc && tolower((unsigned char)pc) == tolower((unsigned char)nc))) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return 0;
    }
  }
  while (*pattern == '*') ++pattern;
  // The name is used up here, so only a pattern with nothing but stars left matches; an empty name
  // therefore matches "" and "*" but not "?".
  return *pattern == 0;
}
