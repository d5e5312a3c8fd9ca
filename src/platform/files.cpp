// Settings-file and file helpers (see files.h).
#include "platform/files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/host_ini.h"
#include "platform/host/host_path.h"

char file_ini_path[FILE_INI_PATH_MAX + 1];
char file_ini_value[1024];

void file_init() {
  file_ini_path[0] = 0;
  file_ini_value[0] = 0;
}

int32_t file_ini_set_path(const char* name) {
  std::string p = host_path_normalize(name);
  if (p.empty() || p[0] != '/') {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return 0;
    std::string base = cwd;
    if (base.empty() || base.back() != '/') base += '/';
    p = base + p;
  }
  if (p.size() > FILE_INI_PATH_MAX) return 0;  // the previous path stays in force
  memcpy(file_ini_path, p.c_str(), p.size() + 1);
  return int32_t(p.size());
}

const char* file_ini_read_string(const char* section, const char* key, const char* def) {
  host_ini_read(file_ini_path, section, key, def, file_ini_value, sizeof file_ini_value);
  return file_ini_value;
}

int32_t file_ini_read_int(const char* section, const char* key, int32_t def) {
  char d[16];
  snprintf(d, sizeof d, "%d", def);
  // atoi semantics with a defined result on overflow (saturating, like strtol).
  long v = strtol(file_ini_read_string(section, key, d), nullptr, 10);
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  return int32_t(v);
}

float file_ini_read_float(const char* section, const char* key, float def) {
  char d[32];
  snprintf(d, sizeof d, "%g", double(def));
  return float(strtod(file_ini_read_string(section, key, d), nullptr));
}

int32_t file_ini_write_string(const char* section, const char* key, const char* value) {
  if (!file_ini_path[0]) return 0;
  return host_ini_write(file_ini_path, section, key, value);
}

int32_t file_ini_write_int(const char* section, const char* key, int32_t value) {
  char t[16];
  snprintf(t, sizeof t, "%d", value);
  return file_ini_write_string(section, key, t);
}

int32_t file_ini_write_float(const char* section, const char* key, float value) {
  char t[32];
  snprintf(t, sizeof t, "%g", double(value));
  return file_ini_write_string(section, key, t);
}

int32_t file_exists(const char* path) {
  if (!path || !*path) return 0;
  int32_t found = 0;
  host_path_lookup(path, &found);
  return found;
}

int32_t file_exists_ex(const char* path, int32_t, int32_t* out) {
  if (out) *out = 0;
  return file_exists(path);
}

const char* file_name_part(const char* path) {
  if (!path) return "";
  const char* part = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') part = p + 1;
  return part;
}

void file_for_each(const char* pattern, int32_t, FileForEachFn fn, void* user) {
  if (!pattern || !fn) return;
  const char* name = file_name_part(pattern);
  std::string folder(pattern, size_t(name - pattern));  // as written, "\" kept
  std::string mask = name;
  if (mask == "*.*") mask = "*";  // matches names without a dot too
  int32_t found = 0;
  std::string host_folder = folder.empty() ? "." : host_path_lookup(folder.c_str(), &found);
  DIR* d = opendir(host_folder.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    if (!host_glob_match(mask.c_str(), e->d_name)) continue;
    std::string full = host_folder + "/" + e->d_name;
    struct stat st;
    if (stat(full.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    names.emplace_back(e->d_name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    std::string path = folder + n;
    if (path.size() >= FILE_INI_PATH_MAX) continue;  // would not fit the system's path buffer
    fn(path.c_str(), 0, user);
  }
}

FILE* file_open(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  return host_fopen(path, mode[0] == 'r' ? "rb" : "wb");
}

int32_t file_close(FILE* file) { return file ? fclose(file) : -1; }

size_t file_read(void* buffer, size_t length, FILE* file) {
  return file ? fread(buffer, 1, length, file) : 0;
}

size_t file_write(const void* buffer, size_t length, FILE* file) {
  return file ? fwrite(buffer, 1, length, file) : 0;
}

uint32_t file_read_u32(FILE* file) {
  uint8_t b[4] = {0, 0, 0, 0};
  if (!file || fread(b, 1, 4, file) == 0) return 0;
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

int32_t file_write_u32(uint32_t value, FILE* file) {
  uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  if (!file || fwrite(b, 1, 4, file) != 4) return -1;
  return int32_t(value);
}
