// The timing profiler (VLD_PROFILE) and the frame trace (VLD_FRAME_TRACE) of automated
// runs.
//
// What it models: 23 numbered sections that the subsystems bracket with
// win_prof_begin / win_prof_end, timed with the host's monotonic clock; histograms of
// the frame intervals (0.1 ms buckets up to 200 ms), the frame work (0.01 ms buckets up
// to 100 ms, from section 6) and the intervals between composed presentations (1 ms
// buckets up to 100 ms); the counts of pacing waits and presentations; one JSON report
// written at shutdown to the file VLD_PROFILE names. The frame trace appends one CSV
// line per emulated frame: the frame count, an FNV-1a hash of the view bitmap and the
// palette, a hash of the work RAM and four bytes of the 68000 boards' state.
//
// Every profiler call is one test of win_profile_on when profiling is off.
// The trace reads banks of the 68000 map: where a bank has no memory of its own (the
// 8-bit boards, unmapped banks) its hash and bytes are written as 0.
//
// Public calls: win_prof_init, win_prof_begin, win_prof_end, win_prof_frame_interval,
// win_prof_present, win_prof_wait_call, win_prof_report, win_prof_percentile,
// win_frame_trace, win_frame_trace_close, win_prof_reset.
// Not emulated: nothing of the report is left out; processor time is the process's
// own (user and system) as the host counts it.
#pragma once

#include <cstdint>

// Section numbers (the number is the interface, the name the report's key).
enum ProfSectionId : int32_t {
  PROF_M68K_SCHEDULE = 0, PROF_Z80 = 1, PROF_AUDIO = 2, PROF_RENDER_PALETTE = 3,
  PROF_BITMAP_COPY = 4, PROF_PRESENTATION = 5, PROF_FRAME = 6,
  PROF_Y_SPRITES = 7, PROF_Y_ROTATION = 8, PROF_Y_SECONDARY = 9, PROF_Y_COMPOSITE = 10,
  PROF_Y_PALETTE = 11, PROF_H_ROAD = 12, PROF_H_BACKGROUND = 13, PROF_H_TEXT = 14,
  PROF_H_SPRITES = 15, PROF_H_COMPOSITE = 16, PROF_H_PALETTE = 17, PROF_CPU_DISPATCH = 18,
  PROF_CONTEXT_MAPPING = 19, PROF_Z80_EXECUTION = 20, PROF_PCM_SYNTHESIS = 21,
  PROF_FM_SYNTHESIS = 22, PROF_SECTION_COUNT = 23
};

struct ProfSection {
  uint64_t start;  // clock at the last win_prof_begin
  uint64_t total;  // ticks over every closed interval
  uint64_t max;    // longest closed interval
  uint64_t calls;  // closed intervals
};

// Sections 7 to 22 (the board drivers' and the sound's) are the detailed ones: timed only
// when VLD_DETAIL47 asks for them (win_detail47), so an ordinary profile costs the
// sound CPUs' and chips' inner loops nothing.
constexpr int32_t PROF_FIRST_DETAILED = PROF_Y_SPRITES;

constexpr int32_t PROF_FRAME_BUCKETS = 2001;    // 0.1 ms each; the last holds 200 ms and more
constexpr int32_t PROF_WORK_BUCKETS = 10001;    // 0.01 ms each; the last holds 100 ms and more
constexpr int32_t PROF_PRESENT_BUCKETS = 101;   // 1 ms each; the last holds 100 ms and more

extern int32_t win_profile_on;  // VLD_PROFILE is set
extern ProfSection win_prof_sections[PROF_SECTION_COUNT];
extern const char* const win_prof_section_names[PROF_SECTION_COUNT];
extern uint32_t win_prof_frame_hist[PROF_FRAME_BUCKETS];
extern uint32_t win_prof_work_hist[PROF_WORK_BUCKETS];
extern uint32_t win_prof_present_hist[PROF_PRESENT_BUCKETS];

// At start-up: reads VLD_PROFILE, the clock frequency and the processor time used so far.
void win_prof_init();
void win_prof_frame_interval();  // before each emulated frame
void win_prof_report();          // at shutdown: the JSON report, when its file can be created
// The value (in ms) at permille p of a histogram with n samples and buckets of width
// ms: the first bucket at which the running count reaches ceil(n * p / 1000); the top
// (count x width) when none does; 0 when n is 0.
double win_prof_percentile(const uint32_t* hist, int32_t count, double width, uint32_t n, uint32_t p);
// Closes the frame-trace file (shutdown); the next traced frame starts a new file.
void win_frame_trace_close();
// Back to the start state: profiler off, every count 0, the trace closed (tests).
void win_prof_reset();
