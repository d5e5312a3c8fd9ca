// Host clock: monotonic nanoseconds, a millisecond tick and a precise relative sleep.
//
// The clock is injectable: host_clock_use_fake(1) switches every call to a fake clock
// that only moves when a test sets or advances it, and whose sleeps advance it by the
// time slept (and record the length), so nothing in a test ever waits on wall time.
//
// Public calls: host_now_ns, host_ticks_ms, host_sleep_ns, host_sleep_ms,
// host_clock_use_fake, host_fake_set_ns, host_fake_advance_ns, host_fake_last_sleep_ns,
// host_fake_sleep_calls, host_process_cpu_ns.
// Not emulated: nothing.
#pragma once

#include <cstdint>

uint64_t host_now_ns();    // monotonic, from an arbitrary origin
uint32_t host_ticks_ms();  // milliseconds, wraps at 2^32
void host_sleep_ns(uint64_t ns);  // relative sleep of at least ns (precise, absolute-deadline based)
void host_sleep_ms(uint32_t ms);
uint64_t host_process_cpu_ns();  // processor time (user and system) the process has used

void host_clock_use_fake(int32_t on);  // also resets the fake time to 0 and its counters
int32_t host_clock_is_fake();
void host_fake_set_ns(uint64_t ns);
void host_fake_advance_ns(uint64_t ns);
uint64_t host_fake_last_sleep_ns();  // length of the last fake sleep
uint32_t host_fake_sleep_calls();    // fake sleeps since the fake clock was switched on
