// Settings-file and file helpers: keys of the settings file (private-profile INI
// semantics, see host/host_ini.h) and raw-byte file access.
//
// Every path given here accepts "\" as a separator, and a name missing in its exact
// case is looked up case-insensitively in its folder (host/host_path.h).
//
// Public calls: file_ini_set_path, file_ini_flush, file_ini_read_int/_string/_float,
// file_ini_write_string/_int/_float, file_exists, file_exists_ex, file_name_part,
// file_for_each, file_open, file_open_regular, file_read_regular, file_replace,
// file_make_folder, file_create_new, file_remove_stale_temporaries, file_close,
// file_read, file_write, file_read_u32, file_write_u32; the test seam file_save_hook.
//
// Not emulated: nothing of note; the settings file is plain text in the host's encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

constexpr size_t FILE_INI_PATH_MAX = 260;
constexpr size_t FILE_INI_MAX_SIZE = 16u << 20;  // a larger settings file is read as empty

extern char file_ini_path[FILE_INI_PATH_MAX + 1];  // absolute settings-file path; empty until set
extern char file_ini_value[1024];                  // shared buffer of every value read

// The settings file is read once and held in memory: every read below comes from
// that copy, every write changes it, and file_ini_flush writes it back whole, once
// (the program flushes at its end, before it restarts itself and in emu_exit).

// Makes name absolute against the current folder and remembers it; returns its length
// (0 when it does not fit). Another path first writes back what the old one holds;
// the same path keeps the copy in memory unless the file changed on disk meanwhile
// while nothing was waiting to be written.
int32_t file_ini_set_path(const char* name);

// Writes the settings back when they changed: 1 when done or nothing was waiting,
// 0 on failure, which is reported on standard output and the error output
// ("Cannot write the settings file %s: %s").
int32_t file_ini_flush();

// Decimal integer of the key's text like atoi ("12abc" gives 12, no digits gives 0).
int32_t file_ini_read_int(const char* section, const char* key, int32_t def);
// The key's text (or the default) in file_ini_value, valid until the next read; the
// default may itself be file_ini_value.
const char* file_ini_read_string(const char* section, const char* key, const char* def);
// The longest valid decimal real at the start of the text, narrowed to float.
float file_ini_read_float(const char* section, const char* key, float def);

// Write one key ("%d" / "%g") into the copy in memory; return 1, or 0 when no path
// is set (callers ignore it).
int32_t file_ini_write_string(const char* section, const char* key, const char* value);
int32_t file_ini_write_int(const char* section, const char* key, int32_t value);
int32_t file_ini_write_float(const char* section, const char* key, float value);

int32_t file_exists(const char* path);                            // 1 for a file or folder
int32_t file_exists_ex(const char* path, int32_t ignored, int32_t* out);  // *out = 0 when given
const char* file_name_part(const char* path);  // after the last "/" or "\"

// Calls fn(folder part of the pattern + file name, 0, user) for every file (not folder)
// matching the wildcard pattern (* and ?, case-insensitive), sorted by name.
using FileForEachFn = void (*)(const char* path, int32_t attrib, void* user);
void file_for_each(const char* pattern, int32_t ignored, FileForEachFn fn, void* user);

// Mode beginning with "r": open for reading raw bytes (regular files only, as
// file_open_regular); otherwise create/replace for writing.
FILE* file_open(const char* path, const char* mode);

// Opens path for reading raw bytes only when it names a regular file. The file is
// opened without blocking and checked with fstat before anything is read, so a FIFO,
// a device or a folder is refused at once (null, errno EINVAL for those) and never
// stalls the program.
FILE* file_open_regular(const char* path);

// Reads a whole regular file of at most max_size bytes into out. Returns 0, or
// FILE_READ_OPEN (missing, not a regular file), FILE_READ_SIZE (longer than
// max_size; nothing is kept) or FILE_READ_ERROR.
enum : int32_t { FILE_READ_OPEN = -1, FILE_READ_SIZE = -2, FILE_READ_ERROR = -3 };
int32_t file_read_regular(const char* path, size_t max_size, std::vector<uint8_t>& out);

// Replaces the file at path with size bytes of data, so that a reader sees either
// the old file whole or the new one whole: the data goes into a temporary file with
// a unique name in the target's folder (created exclusively, never through a link),
// which takes the replaced file's permission bits, is flushed to the disk and is
// then renamed over the target. Returns 0, or -1 with errno set; on failure the
// target is unchanged and no temporary file is left behind. The temporary file is
// named "." NAME ".veldrane-tmp-" and six letters or digits, a mark no file of the
// user's or of another program carries by chance; it is locked (flock) from before
// any clean-up can see it until it has been renamed, so that a clean-up, even one of
// another instance running at the same time, can tell a save in progress from a
// left-over.
int32_t file_replace(const char* path, const void* data, size_t size);

// Makes a missing save folder before a file is written into it. A relative folder
// without ".." lies in the program's own folders: every missing component is made.
// Any other folder (absolute, or with "..") gets only its last component, and only
// under a parent that exists. Returns 0 when the folder exists afterwards, else -1
// with errno.
int32_t file_make_folder(const char* folder);

// Writes size bytes as a new file name in folder, never replacing anything and
// never following a link: each component of folder is opened as a real folder
// (no symbolic link, O_NOFOLLOW), the data goes into a temporary file of the kind
// file_replace makes (flushed to the disk, locked until it is gone) which is then
// linked to name, which fails if any entry of that name exists, and unlinked.
// An existing entry of that name in any case is left alone.
// Returns FILE_NEW_CREATED, FILE_NEW_SAME (a regular file with exactly these bytes
// is already there: nothing written), FILE_NEW_EXISTS (another entry of that name),
// or -1 with errno (ELOOP for a link in the folder, ENOENT for a missing folder).
enum : int32_t { FILE_NEW_CREATED = 0, FILE_NEW_SAME = 1, FILE_NEW_EXISTS = -2 };
int32_t file_create_new(const char* folder, const char* name, const void* data, size_t size);

// Removes the temporary files a save ended by a kill leaves in folder: only names
// carrying the program's mark ("." NAME ".veldrane-tmp-" and six letters or digits),
// only regular files of this user, none that a running save holds locked. A file of
// two links is removed too: a kill between the link and the unlink of
// file_create_new leaves its temporary name beside the new file. Files of the
// unmarked ".NAME.XXXXXX" look (older builds made their temporary files so, and so
// do many programs) are never touched. While a save of this or another instance is
// making its temporary file in folder, nothing is removed there. Returns the number
// removed.
int32_t file_remove_stale_temporaries(const char* folder);

// Test seam: when set, file_replace and file_create_new call it with the stage and
// the temporary file's name (in the target's folder) right after creating the file
// (before it is locked) and once the data is flushed (just before the rename or
// link), so a test can run another instance's clean-up at those moments.
enum : int32_t { FILE_SAVE_CREATED = 0, FILE_SAVE_WRITTEN = 1 };
extern void (*file_save_hook)(int32_t stage, const char* temporary);

int32_t file_close(FILE* file);
size_t file_read(void* buffer, size_t length, FILE* file);
size_t file_write(const void* buffer, size_t length, FILE* file);
uint32_t file_read_u32(FILE* file);                  // little-endian; 0 when nothing was read
int32_t file_write_u32(uint32_t value, FILE* file);  // the value, or -1 on failure

// Clears the settings-file path and the save seam and drops the copy in memory
// unwritten (tests).
void file_init();
