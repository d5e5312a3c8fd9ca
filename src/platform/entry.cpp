// Program entry, host start-up and shutdown, and the restart into the game selector.
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/emu_main.h"
#include "core/gcs/directive_util.h"
#include "core/gcs/gcs.h"
#include "core/config/settings.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_pad.h"
#include "platform/host/host_path.h"
#include "platform/host/host_process.h"
#include "platform/host/host_window.h"
#include "platform/platform.h"
#include "platform/profiler.h"
#include "platform/ui_events.h"
#include "platform/window_internal.h"

int32_t win_video_fast44 = 1;
int32_t win_bus_fast44 = 1;
int32_t win_vdp_fast44 = 1;
int32_t win_audio_fast44 = 1;
int32_t win_present_mode = 2;
int32_t win_video_fast47 = 1;
int32_t win_bus_fast47 = 1;
int32_t win_detail47;
int32_t win_gfx_simd = 1;
int32_t win_scalar_graphics;
int32_t win_reference;
int32_t win_frame_events;
int32_t win_headless;
int32_t win_test_seconds;
int32_t win_wait_reference;

const char* const win_build_tag = "Linux x86-64";

// The command line the program was started with (kept for the restart).
static std::vector<std::string> win_start_args;

static int32_t env_set(const char* name) { return getenv(name) != nullptr; }

void win_read_switches() {
  win_video_fast44 = !env_set("VLD_VIDEO_REFERENCE44");
  win_bus_fast44 = !env_set("VLD_BUS_REFERENCE44");
  win_vdp_fast44 = !env_set("VLD_VDP_REFERENCE44");
  win_audio_fast44 = !env_set("VLD_AUDIO_REFERENCE44");
  win_present_mode = env_set("VLD_PRESENT_REFERENCE44") ? 0 : env_set("VLD_PRESENT_DIB44") ? 1 : 2;
  win_wait_reference = env_set("VLD_WAIT_REFERENCE47");
  win_video_fast47 = !env_set("VLD_VIDEO_REFERENCE47");
  win_bus_fast47 = !env_set("VLD_BUS_REFERENCE47");
  win_detail47 = env_set("VLD_DETAIL47");
  win_gfx_simd = !env_set("VLD_GFX_SCALAR");
  win_scalar_graphics = env_set("VLD_SCALAR_GRAPHICS");
  win_reference = env_set("VLD_REFERENCE");
  win_frame_events = env_set("VLD_FRAME_EVENTS");
  win_headless = env_set("VLD_HEADLESS");
  const char* secs = getenv("VLD_TEST_SECONDS");
  win_test_seconds = secs ? atoi(secs) : 0;
}

void win_init() {
  win_read_switches();
  win_window_init();
  win_pacing_init();
  win_input_init();
  win_start_args.clear();
}

// The arguments of the restart, from the command line the program was started with
// (the same rule as the shutdown's restart).
std::vector<std::string> win_restart_args() {
  std::vector<char*> argv;
  for (std::string& a : win_start_args) argv.push_back(a.data());
  if (argv.empty()) return emu_restart_args(0, nullptr);
  return emu_restart_args(int(argv.size()), argv.data());
}

void win_restart_selector() {
  std::string exe = host_exe_path();
  file_ini_flush();
  fflush(nullptr);
  if (!exe.empty()) {
    std::vector<std::string> args = win_restart_args();
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    host_reexec(exe.c_str(), argv.data());
  }
  perror("Cannot reopen game selector");
  fflush(stderr);
  _exit(2);  // at once: the exit handlers already ran before the restart was asked
}

namespace {

// Standard output as a tee: every write goes to the log file and to the terminal.
struct LogTee {
  FILE* log;
  int terminal;
};

// The one tee of the process: the standard output stream it serves is flushed at exit
// but never closed, so it lives in static storage rather than on the heap.
LogTee log_tee;

ssize_t tee_write(void* cookie, const char* buf, size_t size) {
  LogTee* t = static_cast<LogTee*>(cookie);
  size_t logged = fwrite(buf, 1, size, t->log);
  fflush(t->log);
  // The terminal is a courtesy: a closed or stalled one must not stop the program.
  for (size_t done = 0; t->terminal >= 0 && done < size;) {
    ssize_t w = write(t->terminal, buf + done, size - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      close(t->terminal);
      t->terminal = -1;
      break;
    }
    done += size_t(w);
  }
  return logged == size ? ssize_t(size) : -1;
}

int tee_close(void* cookie) {
  LogTee* t = static_cast<LogTee*>(cookie);
  int r = fclose(t->log);
  if (t->terminal >= 0) close(t->terminal);
  t->log = nullptr;
  t->terminal = -1;
  return r;
}

}  // namespace

// Standard output goes to VELDRANEW.LOG. When it is a terminal, the user also sees
// the lines there (the log file is written all the same); redirected output is
// replaced by the log as before.
void win_redirect_log() {
  if (isatty(STDOUT_FILENO)) {
    FILE* log = fopen("VELDRANEW.LOG", "w");
    int terminal = log ? dup(STDOUT_FILENO) : -1;
    if (log && terminal >= 0) {
      fcntl(terminal, F_SETFD, FD_CLOEXEC);
      cookie_io_functions_t io = {nullptr, tee_write, nullptr, tee_close};
      log_tee = LogTee{log, terminal};
      if (FILE* f = fopencookie(&log_tee, "w", io)) {
        fflush(stdout);
        stdout = f;
        return;
      }
      log_tee = LogTee{nullptr, -1};
    }
    if (terminal >= 0) close(terminal);
    if (log) fclose(log);
  }
  if (!freopen("VELDRANEW.LOG", "w", stdout))
    fprintf(stderr, "Cannot open VELDRANEW.LOG; the log stays on standard output\n");
}

void win_set_start_args(int argc, char** argv) {
  win_start_args.assign(argv, argv + (argc > 0 ? argc : 0));
}

int win_main(int argc, char** argv) {
  win_set_start_args(argc, argv);

  int32_t check = gcs_check_command(argc, argv);
  if (check >= 0) return check;

  win_read_switches();
  host_select_backend(0);

  std::string dir = host_exe_dir();
  if (!dir.empty()) host_chdir(dir.c_str());

  static char prog_default[] = "veldrane";
  static char select_word[] = "select";
  static char* select_argv[3];
  if (argc <= 1) {
    select_argv[0] = argc == 1 && argv[0] ? argv[0] : prog_default;
    select_argv[1] = select_word;
    select_argv[2] = nullptr;
    argv = select_argv;
    argc = 2;
  }

  if (!getenv("VLD_TEST_SECONDS")) win_redirect_log();

  const char* game = argv[1];
  if (strcasecmp(game, "select") == 0 || game[0] == '-') return emu_main(argc, argv);

  // Only a script of the script folder runs: a name with a folder part, or "." and
  // "..", is refused as the settings' default game is (with its "PATH_NAME" report).
  const bool bare = gcs_game_name_ok(game);
  if (strlen(game) > 20 || !bare) {
    fputs("Invalid GCS name.\n", stderr);
    if (!bare) gcs_fail("PATH_NAME");
    return 2;
  }
  char path[128];
  if (!gcs_make_path(game, path, int32_t(sizeof path))) return 2;
  if (FILE* f = file_open_regular(path)) {  // a FIFO or device is no script
    fclose(f);
    return emu_main(argc, argv);
  }
  fprintf(stderr, "Missing GCS: %s\n", path);
  if (!win_headless)
    host_message_box("Veldrane",
                     "Fichier GCS absent. Lancez VELDRANEW.EXE pour ouvrir le selecteur d'origine.");
  return 2;
}

int32_t win_startup() {
  win_read_switches();
  host_select_backend(0);
  setvbuf(stdout, nullptr, _IONBF, 0);
  host_install_crash_handler();
  host_install_capture_signal();
  win_reset_clock();
  win_prof_init();
  const char* events = getenv("VLD_UI_EVENTS");
  inp_script_start_tick = host_ticks_ms();
  if (const char* pidfile = getenv("VLD_UI_PIDFILE")) {
    if (FILE* f = host_fopen(pidfile, "w")) {
      fprintf(f, "%lu", (unsigned long)getpid());
      fclose(f);
    }
  }
  inp_script_init();
  if (events) inp_script_load_file(events);
  inp_script_virtual = events != nullptr;  // a scripted run is the same under any load
  printf("Veldrane 1.0 Linux native %s - %s\n", win_build_tag,
         host_backend == HOST_BACKEND_SDL ? "SDL2 / SDL audio / monotonic clock"
                                          : "headless / virtual audio / monotonic clock");
  fflush(stdout);
  return 0;
}

void win_shutdown() {
  win_frame_trace_close();
  win_prof_report();
  win_release_gdi();
  inp_mouse_capture(0);
  host_pad_shutdown();
  if (win_window_open) {
    if (file_ini_path[0]) file_ini_write_string("window", "fullscreen", win_fullscreen ? "1" : "0");
    win_close_window();
  }
}
