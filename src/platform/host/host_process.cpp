/*
 * Finds the running executable through /proc, wraps the change-folder and re-exec calls, and
 * reports fatal signals on the error output. Once installed, the crash handler gathers the code,
 * registers and fault address, has the shared formatter build the report line, and sends it out
 * with raw writes. It then dumps stack words and raises the same signal again under its default
 * action.
 */
#include "platform/host/host_process.h"

#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

extern "C" char __executable_start;  // load address of the executable (linker-provided)

std::string host_exe_path() {
  char buf[4096];
  // readlink adds no terminator, so one byte is held back for the zero stored below.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  buf[n] = 0;
  return buf;
}

std::string host_exe_dir() {
  std::string p = host_exe_path();
  size_t slash = p.rfind('/');
  if (slash == std::string::npos) return {};
  // A slash at index 0 is the root folder itself and is kept: "/run" gives "/", while
  // "/opt/app/run" gives "/opt/app".
  return slash == 0 ? std::string("/") : p.substr(0, slash);
}

int32_t host_chdir(const char* dir) { return chdir(dir) == 0 ? 0 : -1; }

void host_reexec(const char* path, char* const* argv) { execv(path, argv); }

int host_format_crash_line(char* buf, size_t size, uint32_t code, const void* pc,
                           const void* base, unsigned long write, uint64_t address,
                           const uint64_t regs[8]) {
  return snprintf(buf, size,
                  "EXCEPTION %08" PRIx32 " at %p base=%p write=%lu address=%016" PRIx64
                  " RAX=%016" PRIx64 " RBX=%016" PRIx64 " RCX=%016" PRIx64 " RDX=%016" PRIx64
                  " RSI=%016" PRIx64 " RDI=%016" PRIx64 " RBP=%016" PRIx64 " RSP=%016" PRIx64 "\n",
                  code, pc, base, write, address, regs[0], regs[1], regs[2], regs[3], regs[4],
                  regs[5], regs[6], regs[7]);
}

static void write_all(const char* s, size_t n) {
  // write may take only part of the data, so the loop goes on from the first unsent byte; an error
  // drops the rest.
  while (n > 0) {
    ssize_t w = write(2, s, n);
    if (w <= 0) return;
    s += w;
    n -= size_t(w);
  }
}

// Reads raw stack words of another frame on purpose, so the address checker stays out.
__attribute__((no_sanitize_address)) static void crash_handler(int sig, siginfo_t* info,
                                                               void* ctx_ptr) {
  // Stands for SIGSEGV and SIGBUS, which no test below replaces.
  uint32_t code = 0xC0000005u;
  if (sig == SIGILL) code = 0xC000001Du;
  if (sig == SIGFPE) code = info->si_code == FPE_INTDIV ? 0xC0000094u : 0xC0000090u;
  const void* pc = nullptr;
  uint64_t regs[8] = {};
  unsigned long write_flag = 0;
#if defined(__x86_64__)
  const ucontext_t* uc = static_cast<const ucontext_t*>(ctx_ptr);
  const greg_t* g = uc->uc_mcontext.gregs;
  pc = reinterpret_cast<const void*>(g[REG_RIP]);
  // Must match the register order the formatter prints; index 7, the stack pointer, is also used
  // for the dump below.
  const int order[8] = {REG_RAX, REG_RBX, REG_RCX, REG_RDX, REG_RSI, REG_RDI, REG_RBP, REG_RSP};
  for (int i = 0; i < 8; ++i) regs[i] = uint64_t(g[order[i]]);
  write_flag = (sig == SIGSEGV && (g[REG_ERR] & 2)) ? 1 : 0;  // page-fault error code: W bit
#endif
  char line[512];
  int n = host_format_crash_line(line, sizeof line, code, pc, &__executable_start, write_flag,
                                 uint64_t(uintptr_t(info->si_addr)), regs);
  // snprintf returns the untruncated length, so a result of 512 or more is cut to the 511
  // characters actually held.
  if (n > 0) write_all(line, size_t(n) < sizeof line ? size_t(n) : sizeof line - 1);
  // The stack words, when the stack pointer is plausibly readable (it is the faulting
  // thread's own stack; a blown stack was caught on the alternate stack).
  const uint64_t* sp = reinterpret_cast<const uint64_t*>(regs[7]);
  // Without the x86-64 branch regs[7] stays 0, and the null test skips the dump.
  for (int i = 0; i < 16 && sp; ++i) {
    n = snprintf(line, sizeof line, "STACK %d %016" PRIx64 "\n", i, sp[i]);
    if (n > 0) write_all(line, size_t(n));
  }
  // Let the default action end the process with the signal's status.
  signal(sig, SIG_DFL);
  // The signal is blocked while its handler runs, so this one takes effect when the handler
  // returns.
  raise(sig);
}

void host_install_crash_handler() {
  // Static because the kernel keeps using this memory after the function returns; sigaltstack
  // registers it for the calling thread only.
  static char alt_stack[64 * 1024];
  stack_t ss{};
  ss.ss_sp = alt_stack;
  ss.ss_size = sizeof alt_stack;
  sigaltstack(&ss, nullptr);
  struct sigaction sa{};
  sa.sa_sigaction = crash_handler;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigaction(sig, &sa, nullptr);
}
