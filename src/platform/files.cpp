// Settings-file and file helpers (see files.h).
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/host/host_ini.h"
#include "platform/host/host_path.h"

char file_ini_path[FILE_INI_PATH_MAX + 1];
char file_ini_value[1024];

namespace {

// The settings file as held in memory.
struct SettingsCopy {
  bool loaded = false;   // read from file_ini_path
  bool dirty = false;    // changed since it was read or written
  struct stat seen = {}; // the file as it was when read or written (st_ino 0: none)
  IniDocument doc;
} settings_copy;

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

void remember_file() {
  if (stat(host_path_lookup(file_ini_path).c_str(), &settings_copy.seen) != 0) settings_copy.seen = {};
}

IniDocument& settings_doc() {
  SettingsCopy& c = settings_copy;
  if (!c.loaded) {
    c.loaded = true;
    c.dirty = false;
    std::vector<uint8_t> data;
    if (file_ini_path[0]) file_read_regular(file_ini_path, FILE_INI_MAX_SIZE, data);
    host_ini_parse(std::string(data.begin(), data.end()), c.doc);
    remember_file();
  }
  return c.doc;
}

}  // namespace

void file_init() {
  file_ini_path[0] = 0;
  file_ini_value[0] = 0;
  settings_copy = SettingsCopy{};
  file_save_hook = nullptr;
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
  SettingsCopy& c = settings_copy;
  if (p != file_ini_path) {
    file_ini_flush();
    c = SettingsCopy{};
  } else if (c.loaded && !c.dirty) {
    struct stat now;
    if (stat(host_path_lookup(file_ini_path).c_str(), &now) != 0) now = {};
    if (!same_file(now, c.seen)) c.loaded = false;  // edited meanwhile: read it again
  }
  memcpy(file_ini_path, p.c_str(), p.size() + 1);
  return int32_t(p.size());
}

int32_t file_ini_flush() {
  SettingsCopy& c = settings_copy;
  if (!c.dirty || !file_ini_path[0]) return 1;
  std::string text = host_ini_text(c.doc);
  if (file_replace(file_ini_path, text.data(), text.size()) != 0) {
    const char* why = strerror(errno);
    printf("Cannot write the settings file %s: %s\n", file_ini_path, why);
    fprintf(stderr, "Cannot write the settings file %s: %s\n", file_ini_path, why);
    return 0;
  }
  c.dirty = false;
  remember_file();
  return 1;
}

const char* file_ini_read_string(const char* section, const char* key, const char* def) {
  host_ini_get(settings_doc(), section, key, def, file_ini_value, sizeof file_ini_value);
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
  host_ini_set(settings_doc(), section, key, value);
  settings_copy.dirty = true;
  return 1;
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
  if (mode[0] == 'r') return file_open_regular(path);
  return host_fopen(path, "wb");
}

FILE* file_open_regular(const char* path) {
  if (!path) return nullptr;
  std::string p = host_path_lookup(path);
  int fd = open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = EINVAL;
    return nullptr;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE* f = fdopen(fd, "rb");
  if (!f) close(fd);
  return f;
}

int32_t file_read_regular(const char* path, size_t max_size, std::vector<uint8_t>& out) {
  out.clear();
  FILE* f = file_open_regular(path);
  if (!f) return FILE_READ_OPEN;
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && uint64_t(st.st_size) > max_size) {
    fclose(f);
    return FILE_READ_SIZE;
  }
  // The length is not trusted (the file may grow while it is read): read in blocks
  // and stop one byte past the limit.
  uint8_t buf[65536];
  size_t n;
  int32_t result = 0;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
    if (out.size() + n > max_size) {
      result = FILE_READ_SIZE;
      break;
    }
    out.insert(out.end(), buf, buf + n);
  }
  if (result == 0 && ferror(f)) result = FILE_READ_ERROR;
  fclose(f);
  if (result != 0) out.clear();
  return result;
}

namespace {

bool write_all(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) {
      errno = ENOSPC;
      return false;
    }
    p += w;
    n -= size_t(w);
  }
  return true;
}

// Takes the folder's lock (flock on the folder itself): shared while a save makes
// and locks its temporary file, exclusive while the clean-up looks for left-overs,
// so the clean-up never finds a temporary file in the moment between its creation
// and its lock. A shared lock waits at most about two seconds for a clean-up; a
// folder that takes no locks (some network folders) is used without.
bool lock_folder(int dfd, int how) {
  for (int tries = how == LOCK_SH ? 2000 : 1; tries > 0; tries--) {
    if (flock(dfd, how | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (tries > 1) {
      struct timespec ms = {0, 1000000};
      nanosleep(&ms, nullptr);
    }
  }
  errno = EWOULDBLOCK;
  return false;
}

// The program's temporary files: "." NAME ".veldrane-tmp-" and six letters or
// digits. The mark is the program's own, so no user's file and no other program's
// temporary file carries it by chance.
constexpr char TEMPORARY_MARK[] = ".veldrane-tmp-";
constexpr size_t MARK_LENGTH = sizeof TEMPORARY_MARK - 1;

bool marked_temporary(const char* entry) {
  size_t n = strlen(entry);
  if (n < 2 + MARK_LENGTH + 6 || entry[0] != '.' ||
      memcmp(entry + n - 6 - MARK_LENGTH, TEMPORARY_MARK, MARK_LENGTH) != 0)
    return false;
  for (size_t i = n - 6; i < n; i++)
    if (!isalnum(static_cast<unsigned char>(entry[i]))) return false;
  return true;
}

// Creates a new temporary file for name in folder dfd (exclusively, never through a
// link, with mode less the process's mask) and locks it before any clean-up can see
// it. Returns its descriptor, its name in *tmp, or -1 with errno.
int create_temporary(int dfd, const std::string& name, mode_t mode, std::string* tmp) {
  static unsigned serial = 0;
  bool folder_locked = lock_folder(dfd, LOCK_SH);
  int fd = -1;
  struct timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  for (unsigned attempt = 0; attempt < 100 && fd < 0; attempt++) {
    unsigned v = unsigned(getpid()) * 2654435761u + ++serial * 40503u + unsigned(now.tv_nsec);
    char suffix[7];
    for (int i = 0; i < 6; i++, v /= 62)
      suffix[i] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"[v % 62];
    suffix[6] = 0;
    *tmp = "." + name + TEMPORARY_MARK + suffix;
    fd = openat(dfd, tmp->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  int saved = errno;
  if (fd >= 0) {
    if (file_save_hook) file_save_hook(FILE_SAVE_CREATED, tmp->c_str());
    flock(fd, LOCK_EX);
  }
  if (folder_locked) flock(dfd, LOCK_UN);
  errno = saved;
  return fd;
}

}  // namespace

void (*file_save_hook)(int32_t stage, const char* temporary) = nullptr;

int32_t file_replace(const char* path, const void* data, size_t size) {
  if (!path || !*path) {
    errno = EINVAL;
    return -1;
  }
  std::string target = host_path_lookup(path);
  size_t slash = target.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.empty()) {
    errno = EISDIR;
    return -1;
  }
  int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return -1;
  std::string tmp;
  int fd = create_temporary(dfd, name, 0600, &tmp);
  if (fd < 0) {
    int saved = errno;
    close(dfd);
    errno = saved;
    return -1;
  }

  // The replaced file keeps its permission bits; a new one gets the usual 0666 less
  // the process's mask (the temporary file was made 0600).
  mode_t mode;
  struct stat st;
  if (fstatat(dfd, name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode)) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  // fsync reports what the disk refused; the lock is held until the file has its
  // name, so another instance's clean-up never takes it for a left-over.
  bool ok = fchmod(fd, mode) == 0 && write_all(fd, static_cast<const uint8_t*>(data), size) &&
            fsync(fd) == 0;
  if (ok && file_save_hook) file_save_hook(FILE_SAVE_WRITTEN, tmp.c_str());
  ok = ok && renameat(dfd, tmp.c_str(), dfd, name.c_str()) == 0;
  int saved = errno;
  if (ok) fsync(dfd);  // the rename itself reaches the disk with the folder
  else unlinkat(dfd, tmp.c_str(), 0);
  close(fd);
  close(dfd);
  if (ok) return 0;
  errno = saved;
  return -1;
}

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The components of a folder text ("\" or "/" separated, empty ones dropped).
std::vector<std::string> components(const std::string& folder) {
  std::vector<std::string> out;
  std::string part;
  for (char c : folder) {
    if (is_separator(c)) {
      if (!part.empty()) out.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) out.push_back(part);
  return out;
}

// The host folder of a folder text: separators made "/", the case of existing
// components found, no trailing separator ("." for an empty text).
std::string host_folder(const char* folder) {
  std::string p = host_path_lookup(folder);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p.empty() ? std::string(".") : p;
}

bool is_dir(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Bytes of the regular file name in folder dfd equal data (read without following
// a link and without blocking).
bool same_contents(int dfd, const char* name, const void* data, size_t size) {
  int fd = openat(dfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st;
  bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) == size;
  const uint8_t* want = static_cast<const uint8_t*>(data);
  uint8_t buf[65536];
  size_t at = 0;
  while (same && at < size) {
    ssize_t r = read(fd, buf, std::min(sizeof buf, size - at));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || memcmp(buf, want + at, size_t(r)) != 0) same = false;
    else at += size_t(r);
  }
  close(fd);
  return same;
}

}  // namespace

int32_t file_make_folder(const char* folder) {
  if (!folder) {
    errno = EINVAL;
    return -1;
  }
  std::string p = host_folder(folder);
  if (is_dir(p)) return 0;
  std::vector<std::string> parts = components(host_path_normalize(folder));
  bool inside = p[0] != '/';
  for (const std::string& c : parts)
    if (c == "..") inside = false;
  if (!inside) {
    // Outside the program's folders only the folder itself is made, under a parent
    // that already exists.
    if (mkdir(p.c_str(), 0777) == 0 || (errno == EEXIST && is_dir(p))) return 0;
    return -1;
  }
  std::string at;
  for (const std::string& c : components(p)) {
    at += at.empty() ? c : "/" + c;
    if (c == "." || is_dir(at)) continue;
    if (mkdir(at.c_str(), 0777) != 0 && !(errno == EEXIST && is_dir(at))) return -1;
  }
  return 0;
}

int32_t file_create_new(const char* folder, const char* name, const void* data, size_t size) {
  if (!folder || !name || !*name || strchr(name, '/') || strchr(name, '\\') || !strcmp(name, ".") ||
      !strcmp(name, "..")) {
    errno = EINVAL;
    return -1;
  }
  std::string host = host_path_lookup(folder);
  int dfd = open(!host.empty() && host[0] == '/' ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return -1;
  for (const std::string& c : components(host)) {
    if (c == ".") continue;
    int next = openat(dfd, c.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int saved = errno;
    close(dfd);
    if (next < 0) {
      errno = saved == ENOTDIR ? ELOOP : saved;  // a link to a folder is not followed
      return -1;
    }
    dfd = next;
  }
  // An entry of the same name in any case counts: the program finds its files
  // without regard to case.
  std::string existing;
  if (int lfd = dup(dfd); lfd >= 0) {
    if (DIR* d = fdopendir(lfd)) {
      while (dirent* e = readdir(d))
        if (strcasecmp(e->d_name, name) == 0) existing = e->d_name;
      closedir(d);
    } else {
      close(lfd);
    }
  }
  if (!existing.empty()) {
    int32_t r = same_contents(dfd, existing.c_str(), data, size) ? FILE_NEW_SAME : FILE_NEW_EXISTS;
    close(dfd);
    return r;
  }
  mode_t mask = umask(0);
  umask(mask);
  std::string tmp;
  int fd = create_temporary(dfd, name, 0666 & ~mask, &tmp);
  if (fd < 0) {
    int saved = errno;
    close(dfd);
    errno = saved;
    return -1;
  }
  bool ok = write_all(fd, static_cast<const uint8_t*>(data), size) && fsync(fd) == 0;
  if (ok && file_save_hook) file_save_hook(FILE_SAVE_WRITTEN, tmp.c_str());
  int saved = errno;
  int32_t result = -1;
  if (ok) {
    // Never over an entry that appeared meanwhile: a hard link fails on any entry.
    if (linkat(dfd, tmp.c_str(), dfd, name, 0) == 0) {
      result = FILE_NEW_CREATED;
      fsync(dfd);
    } else if (errno == EEXIST) {
      result = same_contents(dfd, name, data, size) ? FILE_NEW_SAME : FILE_NEW_EXISTS;
    } else {
      saved = errno;
    }
  }
  unlinkat(dfd, tmp.c_str(), 0);
  close(fd);  // the lock ends only now that the temporary name is gone
  close(dfd);
  if (result == -1) errno = saved;
  return result;
}

int32_t file_remove_stale_temporaries(const char* folder) {
  if (!folder) return 0;
  std::string p = host_folder(folder);
  int dfd = open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return 0;
  // A save making its temporary file right now: its left-overs wait for the next start.
  if (!lock_folder(dfd, LOCK_EX) && errno == EWOULDBLOCK) {
    close(dfd);
    return 0;
  }
  std::vector<std::string> candidates;
  if (int lfd = dup(dfd); lfd >= 0) {
    if (DIR* d = fdopendir(lfd)) {
      while (dirent* e = readdir(d))
        if (marked_temporary(e->d_name)) candidates.emplace_back(e->d_name);
      closedir(d);
    } else {
      close(lfd);
    }
  }
  int32_t removed = 0;
  for (const std::string& c : candidates) {
    int fd = openat(dfd, c.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    struct stat st;
    // Only this user's regular files that no running save holds. A second link is the
    // new file a kill left beside its temporary name (between the link and the
    // unlink): removing the temporary name loses nothing.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        (st.st_nlink == 1 || st.st_nlink == 2) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
      struct stat now;
      if (fstatat(dfd, c.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == st.st_ino &&
          now.st_dev == st.st_dev && unlinkat(dfd, c.c_str(), 0) == 0)
        removed++;
    }
    close(fd);
  }
  close(dfd);  // ends the folder's lock
  return removed;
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
