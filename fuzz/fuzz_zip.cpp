// Fuzz target: the ZIP reader on arbitrary archives (ZIP files come from outside).
// The input becomes an in-memory file; one member is read whole and as a lane
// load with stride 2 into a guarded region. Every input must end with one of the
// reader's codes, a successful read must hand out exactly the member's bytes, and
// the lane load must never write outside its capacity.
// Seeds: fuzz/corpus/zip/ (fuzz/make_corpus.py): archives holding PR1.BIN in every form
// the reader meets, with the reader tests' hand-made archives.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/rom/zip.h"

namespace {
int archive_fd = -1;
char archive_path[64];
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (archive_fd < 0) {
    archive_fd = memfd_create("fuzz_zip", 0);
    if (archive_fd < 0) abort();
    std::snprintf(archive_path, sizeof archive_path, "/proc/self/fd/%d", archive_fd);
  }
  if (ftruncate(archive_fd, 0) != 0 || pwrite(archive_fd, data, size, 0) != static_cast<ssize_t>(size)) abort();

  uint8_t* member = nullptr;
  uint32_t length = 0;
  int r = zip_load_member(archive_path, "PR1.BIN", &member, &length);
  if (r < -2 || r > 3) abort();
  if (r == 0) {
    if (!member || length < 1 || length > ZIP_MAX_MEMBER) abort();
    volatile uint8_t last = member[length - 1];  // the whole buffer is there
    (void)last;
    free(member);
  } else if (member || length) {
    abort();
  }

  // A lane load: capacity 4096 bytes at stride 2, guard bytes around the region.
  constexpr uint32_t kCapacity = 4096;
  std::vector<uint8_t> region(2 * kCapacity + 64, 0x5A);
  uint32_t lane = 0;
  r = zip_load_member_strided(archive_path, "PR1.BIN", region.data() + 32, 2, kCapacity, &lane);
  if (r < -2 || r > 3 || lane > kCapacity) abort();
  for (size_t i = 0; i < 32; i++)
    if (region[i] != 0x5A || region[region.size() - 1 - i] != 0x5A) abort();
  for (uint32_t j = 0; j < kCapacity; j++)
    if (region[32 + 2 * j + 1] != 0x5A) abort();  // the other lane is never touched
  return 0;
}
