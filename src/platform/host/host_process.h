// Host process services: the executable's path and folder, changing folder,
// re-executing the program, and the crash report.
//
// The crash handler catches SIGSEGV, SIGBUS, SIGILL and SIGFPE on an alternate stack and
// writes one line in the system's report shape with this host's registers:
//   EXCEPTION <code> at <pc> base=<load address> write=<0/1> address=<fault address>
//   RAX=.. RBX=.. RCX=.. RDX=.. RSI=.. RDI=.. RBP=.. RSP=..
// (codes as on the original host: 0xC0000005 access violation, 0xC000001D illegal
// instruction, 0xC0000094 integer division by zero, 0xC0000090 other arithmetic),
// then sixteen lines "STACK <i> <word>" with the 64-bit words at the stack pointer
// upward; then the signal's default action ends the process.
//
// Public calls: host_exe_path, host_exe_dir, host_chdir, host_reexec,
// host_install_crash_handler, host_format_crash_line.
// Not emulated: nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string host_exe_path();  // absolute path of the running executable; empty when unknown
std::string host_exe_dir();   // its folder (without the last "/"); empty when unknown
int32_t host_chdir(const char* dir);  // 0 on success

// Replaces the process image with path run with argv (null-terminated); returns only
// on failure (errno set).
void host_reexec(const char* path, char* const* argv);

void host_install_crash_handler();

// The report line (with its newline) into buf; the registers in the order RAX, RBX,
// RCX, RDX, RSI, RDI, RBP, RSP. Returns the length.
int host_format_crash_line(char* buf, size_t size, uint32_t code, const void* pc,
                           const void* base, unsigned long write, uint64_t address,
                           const uint64_t regs[8]);
