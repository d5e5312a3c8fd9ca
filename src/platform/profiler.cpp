// The timing profiler and the frame trace.
#include "platform/profiler.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/hash.h"
#include "platform/host/host_clock.h"
#include "platform/platform.h"
#include "platform/ui_events.h"
#include "video/video.h"

// Measures where emulated time goes and leaves a record of it for automated runs. After
// win_prof_init has read the environment, begin/end pairs add host clock intervals to per-section
// totals, and the frame and presentation hooks feed the histograms. win_prof_report turns these
// counters into JSON at the end, so it must come after the last measurement. The frame trace
// shares nothing with the timers except win_prof_reset: it opens its own file on first use and
// works with profiling off.
int32_t win_profile_on;
ProfSection win_prof_sections[PROF_SECTION_COUNT];
const char* const win_prof_section_names[PROF_SECTION_COUNT] = {
    "m68k_schedule", "z80", "audio", "render_palette", "bitmap_copy", "presentation", "frame",
    "y_sprites", "y_rotation", "y_secondary", "y_composite", "y_palette", "h_road",
    "h_background", "h_text", "h_sprites", "h_composite", "h_palette", "cpu_dispatch",
    "context_mapping", "z80_execution", "pcm_synthesis", "fm_synthesis"};
uint32_t win_prof_frame_hist[PROF_FRAME_BUCKETS];
uint32_t win_prof_work_hist[PROF_WORK_BUCKETS];
uint32_t win_prof_present_hist[PROF_PRESENT_BUCKETS];
WinPresentStats win_present_stats;

// The clock counts nanoseconds.
static constexpr double PROF_FREQUENCY = 1e9;

static std::string report_path;     // VLD_PROFILE
static uint64_t cpu_start_ns;       // processor time used before profiling began
// These three stay at 0 while profiling is off, unlike win_present_stats, which counts regardless.
static uint32_t wait_calls, composed, published;

// One interval statistic: previous clock value, samples, sum and maximum (ms).
struct IntervalStats {
  uint64_t previous;  // 0: none yet
  uint32_t samples;
  double sum_ms, max_ms;
};
// frame_stats spans successive frames; present_stats spans composed presentations and ignores the
// copied ones in between.
static IntervalStats frame_stats, present_stats;

static FILE* trace_file;
static int32_t trace_looked;    // VLD_FRAME_TRACE was read
static const char* trace_path;  // its value (null: no trace)

void win_prof_reset() {
  win_profile_on = 0;
  memset(win_prof_sections, 0, sizeof win_prof_sections);
  memset(win_prof_frame_hist, 0, sizeof win_prof_frame_hist);
  memset(win_prof_work_hist, 0, sizeof win_prof_work_hist);
  memset(win_prof_present_hist, 0, sizeof win_prof_present_hist);
  report_path.clear();
  cpu_start_ns = 0;
  wait_calls = composed = published = 0;
  frame_stats = present_stats = IntervalStats{};
  win_present_stats = WinPresentStats{};
  // The file is closed before the path is forgotten, so the next win_frame_trace reads
  // VLD_FRAME_TRACE afresh.
  win_frame_trace_close();
  trace_looked = 0;
  trace_path = nullptr;
}

void win_prof_init() {
  const char* path = getenv("VLD_PROFILE");
  win_profile_on = path != nullptr;
  // The value is copied because report_path is used much later, at shutdown. An empty value still
  // switches the timers on, but win_prof_report then writes nothing.
  report_path = path ? path : "";
  cpu_start_ns = host_process_cpu_ns();
}

// The range test also protects the array index in begin and end, so an unknown section number is
// ignored.
static bool timed(int32_t section) {
  return win_profile_on && section >= 0 && section < PROF_SECTION_COUNT &&
         (section < PROF_FIRST_DETAILED || win_detail47);
}

void win_prof_begin(int32_t section) {
  if (!timed(section)) return;
  // There is one start per section: different sections may nest, but a second begin of the same
  // section restarts its interval.
  win_prof_sections[section].start = host_now_ns();
}

// Rounds to the nearest bucket and clamps to 0..top. The comparison is made on the double, before
// the cast, so a huge interval cannot overflow int32_t. For example 166.8 gives 167, and 5000 with
// top 2000 gives 2000.
static int32_t bucket(double v, int32_t top) {
  double b = std::trunc(v + 0.5);
  return b >= top ? top : b < 0 ? 0 : int32_t(b);
}

void win_prof_end(int32_t section) {
  if (!timed(section)) return;
  ProfSection& s = win_prof_sections[section];
  uint64_t interval = host_now_ns() - s.start;
  s.total += interval;
  s.calls += 1;
  if (interval > s.max) s.max = interval;
  // Section 6 also feeds the work histogram in 0.01 ms steps: 16,700,000 ns * 100000 / 1e9 is
  // bucket 1670.
  if (section == PROF_FRAME)
    ++win_prof_work_hist[bucket(double(interval) * 100000.0 / PROF_FREQUENCY, PROF_WORK_BUCKETS - 1)];
}

// Adds the interval since the previous call (in ms) to the statistics and returns it;
// -1 for the first call.
static double interval_ms(IntervalStats& st, uint64_t now) {
  double f = -1;
  if (st.previous) {
    f = double(now - st.previous) * 1000.0 / PROF_FREQUENCY;
    st.samples += 1;
    st.sum_ms += f;
    if (f > st.max_ms) st.max_ms = f;
  }
  st.previous = now;
  return f;
}

void win_prof_frame_interval() {
  if (!win_profile_on) return;
  double f = interval_ms(frame_stats, host_now_ns());
  // The first call has no earlier clock value and returns -1, which must not be counted as a 0 ms
  // frame. Multiplying by 10 turns milliseconds into 0.1 ms buckets.
  if (f >= 0) ++win_prof_frame_hist[bucket(10.0 * f, PROF_FRAME_BUCKETS - 1)];
}

void win_prof_present(int32_t was_composed) {
  // The presentation counts of the window tests are kept whether or not profiling is on.
  if (was_composed)
    ++win_present_stats.composed;
  else
    ++win_present_stats.copied;
  if (!win_profile_on) return;
  ++published;
  // Adds the argument itself, so callers must pass exactly 0 or 1 for the count to be right.
  composed += uint32_t(was_composed);
  if (!was_composed) return;
  double f = interval_ms(present_stats, host_now_ns());
  if (f >= 0) ++win_prof_present_hist[bucket(f, PROF_PRESENT_BUCKETS - 1)];
}

void win_prof_wait_call() {
  if (win_profile_on) ++wait_calls;
}

double win_prof_percentile(const uint32_t* hist, int32_t count, double width, uint32_t n, uint32_t p) {
  if (n == 0) return 0.0;
  // Rounds n * p / 1000 up, in 64 bits so the product cannot overflow. With n 60 and p 950, (57000
  // + 999) / 1000 gives 57: the bucket holding the 57th smallest sample is the answer.
  uint64_t target = (uint64_t(n) * p + 999) / 1000;
  uint64_t sum = 0;
  for (int32_t i = 0; i < count; ++i) {
    sum += hist[i];
    if (sum >= target) return i * width;
  }
  // Reached when the buckets hold fewer samples than the target; the answer is then the last
  // bucket's value, 2000 * 0.1 = 200 ms for the frame histogram.
  return (count - 1) * width;
}

static void write_histogram(FILE* f, const uint32_t* hist, int32_t count) {
  for (int32_t i = 0; i < count; ++i) fprintf(f, "%s%u", i ? "," : "", hist[i]);
}

void win_prof_report() {
  if (!win_profile_on || report_path.empty()) return;
  FILE* f = file_open(report_path.c_str(), "w");
  if (!f) return;
  // Subtracting the start value leaves out processor time spent before win_prof_init.
  uint64_t cpu_ns = host_process_cpu_ns() - cpu_start_ns;
  fprintf(f,
          "{\n\"reference\":%d,\n\"process_cpu_ms\":%.3f,\n\"wait_calls\":%u,\n\"composed\":%u,\n"
          "\"published\":%u,\n\"sections\":{\n",
          win_reference, double(cpu_ns / 100) / 10000.0, wait_calls, composed, published);
  for (int32_t i = 0; i < PROF_SECTION_COUNT; ++i) {
    const ProfSection& s = win_prof_sections[i];
    // Sections that never ran have no calls, so the mean is set to 0 instead of dividing by zero.
    double mean = s.calls ? double(s.total) * 1000000.0 / PROF_FREQUENCY / double(s.calls) : 0.0;
    fprintf(f, "\"%s\":{\"calls\":%llu,\"total_ms\":%.6f,\"mean_us\":%.6f,\"max_us\":%.6f}%s\n",
            win_prof_section_names[i], (unsigned long long)s.calls,
            double(s.total) * 1000.0 / PROF_FREQUENCY, mean, double(s.max) * 1000000.0 / PROF_FREQUENCY,
            i < PROF_SECTION_COUNT - 1 ? "," : "");
  }
  auto mean_of = [](const IntervalStats& st) { return st.samples ? st.sum_ms / st.samples : 0.0; };
  fprintf(f,
          "},\n\"presentation_intervals\":{\"samples\":%u,\"mean_ms\":%.6f,\"max_ms\":%.6f,"
          "\"histogram_ms_0_to_100plus\":[",
          present_stats.samples, mean_of(present_stats), present_stats.max_ms);
  write_histogram(f, win_prof_present_hist, PROF_PRESENT_BUCKETS);
  // The percentile argument is in thousandths: 500 is the median and 999 the 99.9th percentile.
  auto frame_p = [](uint32_t p) {
    return win_prof_percentile(win_prof_frame_hist, PROF_FRAME_BUCKETS, 0.1, frame_stats.samples, p);
  };
  fprintf(f,
          "]},\n\"frame_intervals47\":{\"samples\":%u,\"mean_ms\":%.6f,\"max_ms\":%.6f,\"p50_ms\":%.3f,"
          "\"p95_ms\":%.3f,\"p99_ms\":%.3f,\"p999_ms\":%.3f,\"histogram_0p1ms\":[",
          frame_stats.samples, mean_of(frame_stats), frame_stats.max_ms, frame_p(500), frame_p(950),
          frame_p(990), frame_p(999));
  write_histogram(f, win_prof_frame_hist, PROF_FRAME_BUCKETS);
  // The work histogram gains one sample per closed frame section, so that section's call count
  // serves as its sample count.
  auto work_p = [](uint32_t p) {
    return win_prof_percentile(win_prof_work_hist, PROF_WORK_BUCKETS, 0.01,
                               uint32_t(win_prof_sections[PROF_FRAME].calls), p);
  };
  fprintf(f, "]},\n\"frame_work47\":{\"p95_ms\":%.3f,\"p99_ms\":%.3f,\"p999_ms\":%.3f}}\n", work_p(950),
          work_p(990), work_p(999));
  fclose(f);
}

// ---- Frame trace -------------------------------------------------------------------

// One byte of a bank's memory (68000 byte order), 0 where the bank has none.
static uint32_t bank_byte(uint32_t bank, uint32_t offset) {
  size_t span = 0;
  // The offset is checked against the span the bank reports, so a short or absent bank yields 0
  // rather than a read past its end.
  const uint8_t* p = inp_bank_memory(bank, &span);
  return p && offset < span ? p[offset] : 0;
}

void win_frame_trace() {
  // The environment is looked up once, on the first frame; later frames of an untraced run stop at
  // the null path.
  if (!trace_looked) {
    trace_looked = 1;
    trace_path = getenv("VLD_FRAME_TRACE");
  }
  if (!trace_path) return;
  if (!trace_file) {
    trace_file = file_open(trace_path, "w");
    // trace_file stays null after a failed open, so the next frame tries again.
    if (!trace_file) return;
    fputs("frame,pixels_palette,workram,credit,state,p1,panel\n", trace_file);
  }
  uint32_t pixels = FNV1A_BASIS;
  // Hashes width bytes of each row through the row pointers, so padding between rows cannot change
  // the result. Without a view bitmap the hash covers the palette alone.
  if (const Bitmap* v = vid_view_bitmap)
    for (int32_t y = 0; y < v->height; ++y) pixels = fnv1a(pixels, v->rows[y], size_t(v->width));
  // Continues from the pixel hash, so a change in either pixels or palette shows in the one
  // column. The first three bytes of each entry are hashed.
  for (const PaletteEntry& e : bmp_palette) pixels = fnv1a(pixels, &e, 3);
  size_t ram_size = 0;
  const uint8_t* ram = inp_work_ram(&ram_size);
  uint32_t workram = ram ? fnv1a(FNV1A_BASIS, ram, ram_size) : 0;
  // The argument order must match the header line: the four bank bytes are credit, state, p1 and
  // panel.
  fprintf(trace_file, "%u,%08x,%08x,%u,%u,%u,%u\n", win_frame_event_count, pixels, workram,
          bank_byte(0xFF, 0xF000), bank_byte(0xFF, 0xF026), bank_byte(0xC4, 0x1003),
          bank_byte(0xC4, 0x1001));
  // Flushing after each line hands finished frames to the system even if the run later ends
  // abruptly.
  fflush(trace_file);
}

// Clearing the pointer makes a second call harmless and lets a later traced frame open the file
// again.
void win_frame_trace_close() {
  if (trace_file) fclose(trace_file);
  trace_file = nullptr;
}
