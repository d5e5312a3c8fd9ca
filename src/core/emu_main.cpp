#include "core/emu_main.h"

#include "boards68k/board16.h"
#include "boards8/boards8.h"
#include "core/emu_seams.h"
#include "core/exit.h"
#include "core/gcs/gcs.h"
#include "core/hotkeys.h"
#include "core/input/input_map.h"
#include "core/input/movie.h"
#include "core/state/nvram.h"
#include "core/state/save_files.h"
#include "core/config/options.h"
#include "core/config/settings.h"
#include "frontend/frontend.h"
#include "platform/host/host_process.h"
#include "platform/platform.h"
#include "sound/sound_seam.h"
#include "video/video.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <unistd.h>
#include <string>
#include <vector>

uint32_t emu_frames_done = 0;
int32_t emu_frames_behind = 0;
int32_t emu_frame_counter = 0;
uint8_t emu_quit = 0;
uint8_t emu_return_to_selector = 0;
int32_t emu_pause_depth = 0;
uint8_t emu_joystick_found = 0;
uint8_t emu_vertical = 0;

static const char* const EMU_TITLE = "The Veldrane Arcade Emulator 1.0 - Linux";

void emu_main_init() {
    emu_frames_done = 0;
    emu_frames_behind = 0;
    emu_frame_counter = 0;
    emu_quit = 0;
    emu_return_to_selector = 0;
    emu_pause_depth = 0;
    emu_joystick_found = 0;
    emu_vertical = 0;
    emu_masked_irq_count = 0;
}

int32_t emu_get_pause_depth() { return emu_pause_depth; }

void emu_pause() {
    if (emu_pause_depth++ > 0) return;
    inp_mouse_capture(0);
    if (snd_audio_active) snd_set_volume(0);
}

void emu_resume() {
    if (emu_pause_depth <= 0) return;
    if (--emu_pause_depth > 0) return;
    inp_mouse_capture(1);
    // Paused time is not caught up: the frame clock restarts from the frame due now.
    emu_frames_done = win_frame_due();
    if (snd_audio_active) {
        snd_set_volume(64);
        snd_stream_resync();
    }
}

void emu_probe_joystick() {
    if (Settings.joystick_mode) {
        if (inp_install_joystick(Settings.joytype) != 0) Settings.joystick_mode = 0;
        else emu_joystick_found = 1;
    }
    if (!Settings.joystick_mode) inp_install_joystick(-1);
}

void emu_loop_pass() {
    uint32_t due = win_frame_due();
    emu_frames_behind = static_cast<int32_t>(due - emu_frames_done);
    // At most one frame per pass: a lagging emulation catches up over the next passes.
    // A clock behind the frames already done (a lower rate set mid-run) only waits.
    if (emu_frames_behind > 0) {
        emu_frames_done++;
        ui_message_tick();
        win_frame_tick();
        win_prof_begin(6);
        if (Settings.game_number == 20) emu_run_frame_interleaved();
        else emu_run_frame();
        win_prof_end(6);
        win_frame_trace();
    }

    // Quit confirmation over a paused game.
    int32_t exit_key = emu_hotkeys[1];
    bool exit_down = inp_key_state[1] || (exit_key >= 0 && exit_key < 256 && inp_key_state[exit_key]);
    if (exit_down && !emu_quit) {
        emu_pause();
        if (menu_run(2)) {
            emu_return_to_selector = 1;
            emu_quit = 1;
        }
        emu_resume();
    }

    emu_handle_hotkeys();
    win_wait_frame();
}

namespace {

// The start-up's bitmaps: the work bitmap, its visible view and, for vertical games,
// the turned view. They live until the next start-up in the same process (tests run
// the program several times), which frees them first.
Bitmap* frame_bitmaps[3] = {};

void create_frame_bitmaps() {
    for (Bitmap*& b : frame_bitmaps) {
        if (b) bmp_destroy(b);
        b = nullptr;
    }
    vid_work_bitmap = bmp_create(1024, 400);
    if (s24_board_kind) vid_view_bitmap = bmp_create_sub(vid_work_bitmap, 264, 8, 496, 384);
    else vid_view_bitmap = bmp_create_sub(vid_work_bitmap, 352, 88, 320, 224);
    vid_view_pixels = vid_view_bitmap->rows[0];
    vid_vertical_bitmap = emu_vertical ? bmp_create(224, 320) : nullptr;
    frame_bitmaps[0] = vid_vertical_bitmap;
    frame_bitmaps[1] = vid_view_bitmap;  // a view goes before the bitmap it shows
    frame_bitmaps[2] = vid_work_bitmap;
}

// The front end cannot open without its logo picture. It says so in the log; when the
// log reaches no terminal the error output says so too, rather than end silently.
void report_missing_logo() {
    if (!isatty(STDOUT_FILENO))
        std::fputs("Error, can't load vdlogo.pcx ! The front end needs this picture beside the program.\n",
                   stderr);
}

// Rate codes the pacing turns into the exact rates of System E, System 24 and the
// game-data-packet boards; only when the frame rate is the default 60.
void apply_frame_rate_code() {
    if (Settings.frame_rate != 60) return;
    int32_t code = 0;
    if (syse_board_kind) code = -31;
    else if (s24_board_kind) code = -24;
    else if (boardd_board_type) code = -34;
    if (!code) return;
    win_stop_frame_timer();
    win_set_frame_rate(code);
}

}  // namespace

void emu_print_statistics() {
    std::printf("Video mode used : ");
    std::printf("%s indexed framebuffer.\n", win_headless ? "Headless" : "SDL2");
    std::printf("Resolution : %dx%d\n", Settings.video_width, Settings.video_height);
    if (emu_frames_done != 0) {
        double fps = static_cast<double>(emu_frame_counter) /
                     (static_cast<double>(emu_frames_done) / static_cast<double>(Settings.frame_rate));
        std::printf("Average frame rate = %6.2lf FPS\n", fps);
    }
    std::printf("\n%s\n\n", EMU_TITLE);
    std::printf("Arcade boards brought back by the Veldrane team.\n\n");
    std::printf("See you later...\n");
}

namespace {

// Re-executes the program into the selector; returns only on failure.
int restart_into_selector(int argc, char** argv) {
    std::vector<std::string> args = emu_restart_args(argc, argv);
    std::vector<char*> av;
    for (std::string& a : args) av.push_back(a.data());
    av.push_back(nullptr);
    file_ini_flush();
    std::fflush(stdout);
    std::fflush(stderr);
    std::string self = host_exe_path();
    host_reexec(self.empty() ? argv[0] : self.c_str(), av.data());
    std::fprintf(stderr, "Cannot reopen game selector: %s\n", std::strerror(errno));
    return 2;
}

}  // namespace

// Every argument after the program name is kept except the game name, so an option
// given first survives the restart; "-notitle" is added unless it is already there.
std::vector<std::string> emu_restart_args(int argc, char** argv) {
    std::vector<std::string> args;
    args.push_back(argc > 0 && argv[0] ? argv[0] : "veldrane");
    args.push_back("select");
    int first = (argc > 1 && argv[1][0] != '-') ? 2 : 1;
    bool notitle = false;
    for (int i = first; i < argc; i++) {
        if (strcasecmp(argv[i], "-notitle") == 0) notitle = true;
        args.push_back(argv[i]);
    }
    if (!notitle) args.push_back("-notitle");
    return args;
}

int emu_main(int argc, char** argv) {
    SettingsRecord& s = Settings;

    // 1-3: settings file, command line, forced values. A first run with no settings
    // file leaves the default one behind for the user to edit.
    file_ini_set_path("VELDRANE.INI");
    bool had_settings = file_exists(file_ini_path);
    ini_read_settings();
    if (!had_settings) ini_write_defaults();
    save_remove_stale_temporaries();  // what a save ended by a kill left behind
    if (opt_parse(argc, argv) != 0) {
        emu_alert("Command line error !\n");
        opt_print_usage();
    }
    s.rdtsc = s.vsync = s.arcade = s.doublelines = s.scanlines = s.eagle = 0;
    s.escexit = 1;

    // 4-7: host start-up, title, selector, controller.
    win_startup();
    inp_install_keyboard();
    win_set_frame_rate(s.frame_rate);
    if (!s.notitle && ui_title_screen() != 0) {
        win_shutdown();
        report_missing_logo();
        emu_exit(-1);
    }
    if (std::strcmp(s.gcs_name, "select") == 0 && sel_run(s.gcs_name) == 0) {
        win_shutdown();
        if (!ui_screen) report_missing_logo();  // the selector could not open
        std::printf("Back to dos !\n");
        emu_exit(0);
    }
    emu_probe_joystick();

    // 8-12: memory map and game script, sound CPU, SRAM, per-game sections, 68000s.
    emu_open_log_and_allocate();
    if (snd_z80_present) {
        snd_subboard_init(snd_subboard);
        snd_command_latch = 0;
    }
    nvram_load_sram();
    ini_read_game_settings();
    ini_read_controls(0);
    emu_init_cpus();

    // 13-17: bitmaps, keyboard, sound, mouse, display size.
    create_frame_bitmaps();
    inp_clear_keybuf();
    inp_remove_keyboard();
    inp_install_keyboard();
    if (snd_sound_mode != 0 && snd_init() != 0) {
        snd_z80_present = 0;
        snd_audio_active = 0;
    }
    inp_mouse_init();
    input_mouse_setup();
    if (!s.rx_given) s.video_width = emu_vertical ? s.xres_vert : s.xres;
    if (!s.ry_given) s.video_height = emu_vertical ? s.yres_vert : s.yres;

    // 18-26: information page, display mode, message line, pacing base.
    if (menu_game_info() == 0) {
        emu_quit = 1;
        emu_return_to_selector = 1;
    }
    ui_close();
    emu_hotkeys[1] = 1;  // escexit: the exit hotkey is Esc
    emu_set_video_mode(1);
    vid_select_present();
    movie_init();
    emu_cache_view_pointers();
    pal_build_gamma_tables();
    bmp_clear(vid_view_bitmap);
    ui_message_show(0, 5, EMU_TITLE);
    input_poll();
    emu_frames_behind = 0;
    emu_frames_done = 0;
    apply_frame_rate_code();
    if ((boardd_board_type == 8 || boardd_board_type == 29) && emu_hotkeys[3] == 31) emu_hotkeys[3] = 88;
    win_reset_clock();
    if (snd_audio_active) {
        snd_set_volume(64);
        snd_stream_resync();
    }

    do {
        emu_loop_pass();
    } while (!emu_quit);

    // Shutdown.
    upd7751_print_stats();
    snd_shutdown();
    inp_remove_keyboard();
    win_stop_frame_timer();
    win_shutdown();
    nvram_save_sram();
    ini_write_settings();
    movie_shutdown();
    emu_print_statistics();

    if (!emu_return_to_selector) return 0;

    // Return to the selector: the exit savers run now, once; the game is remembered.
    emu_run_exit_handlers();
    file_ini_write_string("window", "lastgcs", s.gcs_name);
    std::fflush(stdout);
    return restart_into_selector(argc, argv);
}
