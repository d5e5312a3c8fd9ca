// The timing profiler (sections, histograms, percentiles, the JSON report) and the frame
// trace, on the fake clock.
#include <cstring>

#include "automation_fixture.h"
#include "core/hash.h"
#include "platform/platform.h"
#include "platform/profiler.h"
#include "video/video.h"

namespace {

class ProfilerTest : public AutomationTest {
 protected:
  void SetUp() override {
    AutomationTest::SetUp();
    win_prof_reset();
  }
  void TearDown() override {
    win_prof_reset();
    unsetenv("VLD_PROFILE");
    unsetenv("VLD_FRAME_TRACE");
    AutomationTest::TearDown();
  }
  void profile_on() {
    setenv("VLD_PROFILE", path("profile.json").c_str(), 1);
    win_prof_init();
  }
  // One frame interval of the given length (ns) after a first, unmeasured tick.
  static void frame_interval(uint64_t ns) {
    host_fake_advance_ns(ns);
    win_prof_frame_interval();
  }
};

TEST_F(ProfilerTest, OffCountsNothingAndWritesNoReport) {
  win_prof_init();
  win_prof_begin(PROF_FRAME);
  host_fake_advance_ns(5 * MS);
  win_prof_end(PROF_FRAME);
  win_prof_frame_interval();
  frame_interval(16 * MS);
  win_prof_wait_call();
  EXPECT_EQ(win_prof_sections[PROF_FRAME].calls, 0u);
  EXPECT_EQ(win_prof_sections[PROF_FRAME].start, 0u);  // the clock was not even read
  for (uint32_t v : win_prof_frame_hist) ASSERT_EQ(v, 0u);
  win_prof_report();
  EXPECT_FALSE(exists("profile.json"));
}

TEST_F(ProfilerTest, SectionsSumTheirIntervalsAndKeepTheLongest) {
  profile_on();
  for (uint64_t ms : {3, 7, 2}) {
    win_prof_begin(PROF_Z80);
    host_fake_advance_ns(ms * MS);
    win_prof_end(PROF_Z80);
  }
  const ProfSection& s = win_prof_sections[PROF_Z80];
  EXPECT_EQ(s.calls, 3u);
  EXPECT_EQ(s.total, 12 * MS);
  EXPECT_EQ(s.max, 7 * MS);
}

// The board drivers' and the sound's sections are timed only with detailed profiling;
// the core's and the platform's whenever profiling is on.
TEST_F(ProfilerTest, DetailedSectionsNeedTheDetailSwitch) {
  profile_on();
  for (int32_t detail : {0, 1}) {
    win_detail47 = detail;
    for (int32_t n : {PROF_AUDIO, PROF_Y_SPRITES, PROF_Z80_EXECUTION, PROF_PCM_SYNTHESIS, PROF_FM_SYNTHESIS}) {
      win_prof_begin(n);
      host_fake_advance_ns(MS);
      win_prof_end(n);
    }
  }
  win_detail47 = 0;
  EXPECT_EQ(win_prof_sections[PROF_AUDIO].calls, 2u);
  for (int32_t n : {PROF_Y_SPRITES, PROF_Z80_EXECUTION, PROF_PCM_SYNTHESIS, PROF_FM_SYNTHESIS}) {
    EXPECT_EQ(win_prof_sections[n].calls, 1u) << win_prof_section_names[n];
    EXPECT_EQ(win_prof_sections[n].total, MS) << win_prof_section_names[n];
  }
}

TEST_F(ProfilerTest, FrameIntervalBuckets) {
  profile_on();
  win_prof_frame_interval();  // the first tick only remembers the clock
  for (uint32_t v : win_prof_frame_hist) ASSERT_EQ(v, 0u);
  frame_interval(16670000);   // 16.67 ms
  EXPECT_EQ(win_prof_frame_hist[167], 1u);
  frame_interval(250 * MS);
  EXPECT_EQ(win_prof_frame_hist[2000], 1u);
  frame_interval(16640000);   // 16.64 ms rounds to 166
  EXPECT_EQ(win_prof_frame_hist[166], 1u);
}

TEST_F(ProfilerTest, FrameWorkBucketsComeFromTheFrameSection) {
  profile_on();
  win_prof_begin(PROF_FRAME);
  host_fake_advance_ns(4567000);  // 4.567 ms -> bucket 457
  win_prof_end(PROF_FRAME);
  win_prof_begin(PROF_FRAME);
  host_fake_advance_ns(150 * MS);
  win_prof_end(PROF_FRAME);
  EXPECT_EQ(win_prof_work_hist[457], 1u);
  EXPECT_EQ(win_prof_work_hist[10000], 1u);
}

TEST(ProfilerPercentile, RunningCountReachesTheTarget) {
  static uint32_t hist[PROF_FRAME_BUCKETS];
  memset(hist, 0, sizeof hist);
  // Ten samples: 4 at bucket 100, 1 at 150, 4 at 167, 1 at 400.
  hist[100] = 4;
  hist[150] = 1;
  hist[167] = 4;
  hist[400] = 1;
  auto p = [](uint32_t n, uint32_t permille) {
    return win_prof_percentile(hist, PROF_FRAME_BUCKETS, 0.1, n, permille);
  };
  EXPECT_DOUBLE_EQ(p(10, 500), 15.0);   // target 5
  EXPECT_DOUBLE_EQ(p(10, 950), 40.0);   // target ceil(9.5) = 10
  EXPECT_DOUBLE_EQ(p(10, 999), 40.0);   // target 10
  EXPECT_DOUBLE_EQ(p(10, 400), 10.0);   // target 4
  EXPECT_DOUBLE_EQ(p(0, 500), 0.0);
  EXPECT_DOUBLE_EQ(p(11, 999), 200.0);  // a target beyond every count: the top
}

TEST_F(ProfilerTest, OnlyComposedPresentationsAddIntervals) {
  profile_on();
  win_prof_present(1);
  host_fake_advance_ns(20 * MS);
  win_prof_present(0);  // a re-copy: published, not composed, no interval
  host_fake_advance_ns(13 * MS);
  win_prof_present(1);  // 33 ms since the last composed one
  for (int32_t i = 0; i < PROF_PRESENT_BUCKETS; ++i)
    EXPECT_EQ(win_prof_present_hist[i], i == 33 ? 1u : 0u) << i;
  win_prof_report();
  std::string json = read("profile.json");
  EXPECT_NE(json.find("\"composed\":2,\n\"published\":3,"), std::string::npos);
  EXPECT_NE(json.find("\"presentation_intervals\":{\"samples\":1,\"mean_ms\":33.000000,\"max_ms\":33.000000"),
            std::string::npos);
}

TEST_F(ProfilerTest, ReportIsValidJsonWithEverySection) {
  profile_on();
  win_prof_begin(PROF_PRESENTATION);
  host_fake_advance_ns(2 * MS);
  win_prof_end(PROF_PRESENTATION);
  win_prof_frame_interval();
  frame_interval(16670000);
  win_prof_wait_call();
  win_prof_report();
  std::string check =
      "python3 -m json.tool '" + path("profile.json") + "' > /dev/null && python3 -c \"import json,sys\n"
      "d = json.load(open(sys.argv[1]))\n"
      "names = sys.argv[2].split(',')\n"
      "assert list(d['sections']) == names, list(d['sections'])\n"
      "s = d['sections']\n"
      "assert s['presentation'] == {'calls': 1, 'total_ms': 2.0, 'mean_us': 2000.0, 'max_us': 2000.0}\n"
      "assert s['fm_synthesis'] == {'calls': 0, 'total_ms': 0.0, 'mean_us': 0.0, 'max_us': 0.0}\n"
      "f = d['frame_intervals47']\n"
      "assert f['samples'] == 1 and f['p50_ms'] == 16.7 and f['histogram_0p1ms'][167] == 1\n"
      "assert len(f['histogram_0p1ms']) == 2001\n"
      "assert len(d['presentation_intervals']['histogram_ms_0_to_100plus']) == 101\n"
      "assert d['wait_calls'] == 1 and d['reference'] == 0\n"
      "assert set(d['frame_work47']) == {'p95_ms', 'p99_ms', 'p999_ms'}\n"
      "\" '" + path("profile.json") + "' ";
  for (int32_t i = 0; i < PROF_SECTION_COUNT; ++i) check += (i ? "," : "") + std::string(win_prof_section_names[i]);
  EXPECT_EQ(std::system(check.c_str()), 0) << read("profile.json");
}

TEST_F(ProfilerTest, ReportFileThatCannotBeCreatedIsSkipped) {
  setenv("VLD_PROFILE", path("no-such-folder/profile.json").c_str(), 1);
  win_prof_init();
  win_prof_report();
  EXPECT_FALSE(exists("no-such-folder"));
}

// The frame trace: one line per frame from frame 1, the hashes computed over the view
// bitmap with the palette and over the work RAM, zeros where a bank has no memory.
TEST_F(ProfilerTest, FrameTraceLines) {
  setenv("VLD_FRAME_TRACE", path("trace.csv").c_str(), 1);
  Bitmap* view = bmp_create(4, 2);
  bmp_putpixel(view, 1, 1, 7);
  Bitmap* saved_view = vid_view_bitmap;
  vid_view_bitmap = view;
  bmp_palette[7] = PaletteEntry{1, 2, 3, 99};
  std::vector<uint8_t> ram(0x10000, 0), io(0x10000, 0);
  ram[0xF000] = 12;
  ram[0xF026] = 34;
  io[0x1003] = 0xFE;
  io[0x1001] = 0x7F;
  m68k_bank_ptr[0xFF] = ram.data();
  m68k_bank_ptr[0xC4] = io.data();

  win_frame_tick();
  win_frame_trace();
  m68k_bank_ptr[0xFF] = nullptr;  // an 8-bit board: no work RAM, no state bytes
  win_frame_tick();
  win_frame_trace();
  vid_view_bitmap = saved_view;
  bmp_destroy(view);

  uint8_t pixels[8] = {0, 0, 0, 0, 0, 7, 0, 0};
  uint32_t h = fnv1a(FNV1A_BASIS, pixels, 8);
  for (int i = 0; i < 256; ++i) {
    uint8_t rgb[3] = {bmp_palette[i].r, bmp_palette[i].g, bmp_palette[i].b};
    h = fnv1a(h, rgb, 3);
  }
  char expect[200];
  snprintf(expect, sizeof expect,
           "frame,pixels_palette,workram,credit,state,p1,panel\n"
           "1,%08x,%08x,12,34,254,127\n"
           "2,%08x,00000000,0,0,254,127\n",
           h, fnv1a(FNV1A_BASIS, ram.data(), ram.size()), h);
  EXPECT_EQ(read("trace.csv"), expect);
}

TEST_F(ProfilerTest, FrameTraceOffWritesNothing) {
  win_frame_tick();
  win_frame_trace();
  EXPECT_FALSE(exists("trace.csv"));
}

}  // namespace
