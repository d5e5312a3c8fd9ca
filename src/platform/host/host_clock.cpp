/*
 * Serves time and sleeps from either the kernel's monotonic clock or a fake time kept in plain
 * static variables. host_now_ns picks the source by clock_fake and the millisecond tick derives
 * from it, so the two agree in both modes. host_sleep_ns makes the same test itself, while
 * host_process_cpu_ns reads the real processor clock even when the fake one is on.
 */
#include "platform/host/host_clock.h"

#include <cerrno>
#include <ctime>

static int32_t clock_fake;           // 1 while the fake clock serves every call
static uint64_t clock_fake_ns;       // current fake time
static uint64_t clock_fake_last_sleep;
static uint32_t clock_fake_sleeps;

static uint64_t real_now_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

uint64_t host_now_ns() { return clock_fake ? clock_fake_ns : real_now_ns(); }

// The cast keeps the low 32 bits, so after 4294967295 ms (about 49.7 days) the tick is 0 again;
// unsigned subtraction of two ticks still gives the right interval.
uint32_t host_ticks_ms() { return uint32_t(host_now_ns() / 1000000ull); }

void host_sleep_ns(uint64_t ns) {
  if (clock_fake) {
    clock_fake_ns += ns;
    clock_fake_last_sleep = ns;
    ++clock_fake_sleeps;
    return;
  }
  // Sleep to an absolute deadline so an interrupted sleep resumes without drift.
  uint64_t deadline = real_now_ns() + ns;
  // A deadline of 2500000000 ns becomes 2 s and 500000000 ns; tv_nsec has to stay below one second
  // or the call is rejected.
  timespec ts;
  ts.tv_sec = time_t(deadline / 1000000000ull);
  ts.tv_nsec = long(deadline % 1000000000ull);
  // clock_nanosleep returns the error number itself and does not set errno.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

void host_sleep_ms(uint32_t ms) { host_sleep_ns(uint64_t(ms) * 1000000ull); }

void host_clock_use_fake(int32_t on) {
  clock_fake = on ? 1 : 0;
  clock_fake_ns = 0;
  clock_fake_last_sleep = 0;
  clock_fake_sleeps = 0;
}

int32_t host_clock_is_fake() { return clock_fake; }
void host_fake_set_ns(uint64_t ns) { clock_fake_ns = ns; }
void host_fake_advance_ns(uint64_t ns) { clock_fake_ns += ns; }
uint64_t host_fake_last_sleep_ns() { return clock_fake_last_sleep; }
uint32_t host_fake_sleep_calls() { return clock_fake_sleeps; }

uint64_t host_process_cpu_ns() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}
