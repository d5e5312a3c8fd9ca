/*
 * Runs one emulated frame and decides whether to draw it. The frame loop sets emu_frames_behind
 * and then calls one of the two runners, which executes the CPUs, polls input, raises the frame
 * interrupts, runs the sound slices and lowers the count before the draw decision reads it. Boards
 * outside the System 16 family hand their CPU work to their own runner. The display size, centring
 * and cached pixel pointers are set up separately, after the game's script and bitmaps exist.
 */
#include "core/frame_runner.h"

#include "boards68k/board16.h"
#include "boards68k/fd1094.h"
#include "boards8/boards8.h"
#include "core/emu_main.h"
#include "core/emu_seams.h"
#include "core/exit.h"
#include "core/input/input_map.h"
#include "core/config/settings.h"
#include "core/state/nvram.h"
#include "cpu68k/m68k.h"
#include "cpuz80/z80.h"
#include "frontend/frontend.h"
#include "platform/platform.h"
#include "platform/profiler.h"
#include "sound/sound_seam.h"
#include "video/video.h"

#include <cstdio>

// Frames left undrawn since the last drawn one.
uint8_t emu_skip_counter = 0;
// Z80 cycles the 16A sound path has run beyond its slices; the next slice is shortened by this
// much.
int32_t emu_sound_carry = 0;
int32_t emu_perf_cpu_ticks = 0;
int32_t emu_perf_sound_ticks = 0;
int32_t emu_frame_width = 320;
int32_t emu_frame_height = 224;
int32_t emu_center_x = 0;
int32_t emu_center_y = 0;
uint32_t emu_sync_timeouts = 0;
VidFramePointersRecord VidFramePointers;

namespace {
PaletteEntry mode_palette_store[256];  // the palette kept across display-mode changes
}

void frame_runner_init() {
    emu_skip_counter = 0;
    emu_sound_carry = 0;
    emu_perf_cpu_ticks = emu_perf_sound_ticks = 0;
    emu_frame_width = 320;
    emu_frame_height = 224;
    emu_center_x = emu_center_y = 0;
    emu_sync_timeouts = 0;
    VidFramePointers = VidFramePointersRecord{};
    for (PaletteEntry& p : mode_palette_store) p = PaletteEntry{};
}

// The first board flag that is set wins, so the order of the tests is a priority. System 16 is the
// fallback when none is set.
EmuFamily emu_family() {
    if (boardd_board_type) return EMU_FAMILY_DEDICATED;
    if (g80_board_kind) return EMU_FAMILY_G80;
    if (zaxxon_board_kind) return EMU_FAMILY_ZAXXON;
    if (syse_board_kind) return EMU_FAMILY_SYSE;
    if (sys1_board_kind) return EMU_FAMILY_SYS1;
    if (mp_board_kind) return EMU_FAMILY_MEGAPLAY;
    if (s24_board_kind) return EMU_FAMILY_S24;
    if (c2_board_kind) return EMU_FAMILY_C2;
    if (road_board_kind) return EMU_FAMILY_ROAD;
    return EMU_FAMILY_S16;
}

namespace {

// Runs the handler of the interrupt just raised until its RTE toggles bit 0 of the
// sync word, one instruction at a time after a first 50. Bounded by one frame budget
// so a handler that never returns cannot hang the frame loop.
void wait_for_rte(int32_t cpu) {
    // Bit 0 is cleared first so that an RTE from earlier code cannot end the wait; the handler's
    // own RTE then turns it to 1.
    m68k_sync_word &= ~1u;
    m68k_execute(50);
    int32_t bound = Settings.cycles_per_frame > 0 ? Settings.cycles_per_frame : 15000;
    for (int32_t n = 0; !(m68k_sync_word & 1u); n++) {
        if (n >= bound) {
            // Only the first timeout is printed, while the counter goes on counting the later
            // ones.
            if (emu_sync_timeouts++ == 0)
                std::printf("CPU %d: no RTE within one frame budget; not waiting for it\n",
                            static_cast<int>(cpu));
            return;
        }
        m68k_execute(1);
    }
}

void run_family_runner(EmuFamily f, int32_t budget) {
    switch (f) {
    case EMU_FAMILY_DEDICATED: boardd_run_frame(budget); break;
    case EMU_FAMILY_G80: g80_run_frame(budget); break;
    case EMU_FAMILY_ZAXXON: zaxxon_run_frame(budget); break;
    case EMU_FAMILY_SYSE: syse_run_frame(budget); break;
    case EMU_FAMILY_SYS1: sys1_run_frame(budget); break;
    case EMU_FAMILY_MEGAPLAY: mp_run_frame(budget); break;
    case EMU_FAMILY_S24: s24_run_frame(budget); break;
    case EMU_FAMILY_C2: c2_run_frame(budget); break;
    case EMU_FAMILY_ROAD: road_run_frame(budget); break;
    // Nothing to do here: emu_run_frame executes these 68000s itself.
    case EMU_FAMILY_S16: break;
    }
}

// For these boards emu_run_frame raises no level 4 interrupt and skips the timer tick.
bool board_has_mcu() { return board16_pre16_mcu || i8751_present; }

}  // namespace

void emu_frame_draw_decision() {
    if (!win_frame_events) {
        // With frame_skip 3 the counter goes 0, 1, 2: two frames are skipped and the third is
        // drawn. When frames are still owed, skipping also goes on for counter values 0 to 8, so a
        // lagging game still draws at least every tenth frame. When win_frame_events is set,
        // neither test applies.
        bool skip = emu_skip_counter + 1 < Settings.frame_skip ||
                    (emu_skip_counter <= 8 && emu_frames_behind != 0);
        if (skip) {
            emu_skip_counter++;
            return;
        }
    }
    win_prof_begin(PROF_RENDER_PALETTE);
    vid_render_frame();
    win_prof_end(PROF_RENDER_PALETTE);
    emu_skip_counter = 0;
}

void emu_run_frame() {
    // A count of 1 on entry means the game is on time; it drops to 0 below, so whatever remains at
    // the draw decision is real lag.
    if (emu_frames_behind != 0) {
        nvram_game_ran = 1;  // from now on the game's memory is worth saving
        win_prof_begin(0);
        // The result is dropped on purpose: this reading sets the starting point for the one taken
        // after the CPUs have run.
        if (Settings.perf) win_timestamp_delta();
        EmuFamily f = emu_family();
        int32_t budget = Settings.cycles_per_frame;
        if (f != EMU_FAMILY_S16) {
            run_family_runner(f, budget);
        } else {
            // Each CPU runs its whole frame budget before the next is selected, so on multi-CPU
            // boards they are not in step within a frame.
            for (int32_t i = 0; i < board16_cpu_count; i++) {
                board16_select_cpu(i);
                if (board16_pre16_kind && board16_pre16_mcu) board16_pre16_run_slice(budget);
                else if (i8751_present) i8751_run_slice(budget);
                else m68k_execute(budget);
            }
        }
        if (Settings.perf) emu_perf_cpu_ticks = static_cast<int32_t>(win_timestamp_delta());
        // Polled after the CPUs ran and before the interrupt is raised, so the handler sees fresh
        // controls.
        input_poll();
        if (f == EMU_FAMILY_S16) {
            for (int32_t i = 0; i < board16_cpu_count; i++) {
                board16_select_cpu(i);
                if (!board_has_mcu()) {
                    m68k_interrupt(4);
                    board16_wb3mcu_vblank();
                    board16_pre16_timer_tick();
                }
                // With several CPUs the handler is run to its end before another CPU is selected.
                // On a single CPU it simply runs at the start of the next frame's budget.
                if (board16_cpu_count >= 2) wait_for_rte(i);
            }
        }
        win_prof_end(0);
        emu_sound_tick();
        emu_frames_behind--;
        if (snd_audio_active) snd_frame_update();
    }
    emu_frame_draw_decision();
}

// Runner for two 68000s that take turns within the frame. CPU 0 gets its full budget between CPU
// 1's turns, and CPU 1 gets two level 4 interrupts with 25000 cycles each. The order of selects
// matters, because every interrupt and execute call acts on the CPU selected last.
void emu_run_frame_interleaved() {
    if (emu_frames_behind != 0) {
        nvram_game_ran = 1;
        win_prof_begin(0);
        if (Settings.perf) win_timestamp_delta();
        board16_select_cpu(0);
        m68k_interrupt(2);
        m68k_execute(Settings.cycles_per_frame);
        board16_select_cpu(1);
        m68k_interrupt(4);
        m68k_execute(25000);
        board16_select_cpu(0);
        input_poll();
        // A count of 2 withholds CPU 0's level 4 interrupt for this frame and the next; the third
        // frame raises it again.
        if (emu_masked_irq_count != 0) {
            emu_masked_irq_count--;
        } else {
            m68k_interrupt(4);
            wait_for_rte(0);
        }
        board16_select_cpu(1);
        m68k_interrupt(4);
        m68k_execute(25000);
        if (Settings.perf) emu_perf_cpu_ticks = static_cast<int32_t>(win_timestamp_delta());
        emu_frames_behind--;
        win_prof_end(0);
        emu_sound_tick();
        if (snd_audio_active) snd_frame_update();
    }
    emu_frame_draw_decision();
}

void emu_sound_tick() {
    if (road_board_kind || !snd_z80_present) return;
    win_prof_begin(1);
    if (Settings.perf) win_timestamp_delta();
    int32_t n = gcs_def_z80speed;
    // Z80 cycles for one frame, fixed whatever frame rate is set. With two slices a System 18
    // board gets 133333 / 2 = 66666 cycles in each; the remainder is dropped.
    int32_t rate = s18_board_kind ? 133333 : board16a_enabled ? 66666 : 83333;
    if (n > 0) {
        int32_t cycles = rate / n;
        for (int32_t slice = 0; slice < n; slice++) {
            if (s18_board_kind) {
                snd_s18_z80_run(cycles);
            } else if (board16a_enabled) {
                // With 33333 cycles a slice and no carry, an elapsed count of 33340 leaves a carry
                // of 7, so the next slice asks for 33326. A carry of 40000 gives -6667: that slice
                // is skipped and 6667 stays owed.
                int32_t d = cycles - emu_sound_carry;
                if (d > 0) {
                    upd7751_sync_reset();
                    z80_exec(d);
                    upd7751_run();
                    emu_sound_carry = static_cast<int32_t>(z80_get_elapsed_ticks(0)) - d;
                } else {
                    emu_sound_carry = -d;
                }
            } else if (snd_upd7759_streamed || board16_b12_profile == 3) {
                snd_z80_run(cycles);
            } else {
                z80_exec(cycles);
            }
            // Both low status bits are raised after each slice and their hold count is reloaded,
            // so the slice count also sets how often per frame the sound program can find them
            // set.
            snd_fm_status |= 3;
            snd_fm_status_count = snd_fm_status_hold;
        }
    }
    if (Settings.perf) emu_perf_sound_ticks = static_cast<int32_t>(win_timestamp_delta());
    win_prof_end(1);
}

// Works out the display size (dw, dh) and the game picture's size (fw, fh), then enters or leaves
// the mode. The board blocks are not exclusive: each one that applies overwrites the earlier
// result, so their order decides the outcome.
void emu_set_video_mode(int32_t enter) {
    ui_menu_mode = 0;
    const bool vert = emu_vertical != 0;
    int32_t dw = Settings.video_width, dh = Settings.video_height;
    int32_t fw = 320, fh = 224;
    if (s24_board_kind) {
        dw = vert ? 384 : 496;
        dh = vert ? 496 : 384;
        fw = dw;
        fh = dh;
    } else if (vert) {
        dw = fw = 224;
        dh = fh = 320;
    }
    if (sys1_board_kind) {
        int32_t h = sys1_screen_height();
        dw = fw = vert ? 224 : h;
        dh = fh = vert ? h : 224;
    }
    if (vid_viewport.width) {
        dw = vid_viewport.width;
        dh = vid_viewport.height;
        fw = vert ? vid_viewport.height : vid_viewport.width;
        fh = vert ? vid_viewport.width : vid_viewport.height;
    }
    if (boardd_board_type) {
        dw = boardd_screen_width();
        dh = boardd_screen_height();
        fw = vert ? dh : dw;
        fh = vert ? dw : dh;
    }
    if (g80_board_kind || zaxxon_board_kind) {
        dw = g80_board_kind ? g80_screen_width() : zaxxon_screen_width();
        dh = g80_board_kind ? g80_screen_height() : zaxxon_screen_height();
        fw = vert ? 224 : 256;
        fh = vert ? 256 : 224;
    }
    if (syse_board_kind) {
        dw = syse_screen_width();
        dh = syse_screen_height();
        fw = vert ? 192 : 256;
        fh = vert ? 256 : 192;
    }
    // A horizontal 68000 game other than System 24 gets at least the 320 x 224 view.
    if (!vert && emu_family() >= EMU_FAMILY_MEGAPLAY && !s24_board_kind && !vid_viewport.width) {
        // Widens only the display, not the picture: a video_width of 256 with a 320 picture would
        // otherwise centre at -32.
        if (dw < 320) dw = 320;
        if (dh < 224) dh = 224;
    }
    emu_frame_width = fw;
    emu_frame_height = fh;
    if (!enter) {
        // The palette has to be saved before the mode changes, so that the next entry can put it
        // back.
        bmp_get_palette(mode_palette_store);
        win_set_gfx_mode(0, dw, dh, 0, 0);
        return;
    }
    // Mode 3 is tried only when mode 2 fails; the program ends only if both do.
    if (win_set_gfx_mode(2, dw, dh, 0, 0) < 0 && win_set_gfx_mode(3, dw, dh, 0, 0) < 0) {
        win_shutdown();
        std::printf("Error, cannot set %dx%d video mode !\n", static_cast<int>(dw), static_cast<int>(dh));
        emu_exit(-1);
    }
    bmp_set_palette(mode_palette_store);
    // A 640 x 480 display with a 320 x 224 picture gives offsets of 160 and 128.
    emu_center_x = (dw - emu_frame_width) / 2;
    emu_center_y = (dh - emu_frame_height) / 2;
}

// Keeps raw pointers into the bitmaps and memory banks, so it must run again whenever either is
// rebuilt, and after the script has set the text bank and offset.
void emu_cache_view_pointers() {
    VidFramePointersRecord& p = VidFramePointers;
    if (vid_work_bitmap) {
        p.work_pixels = vid_work_bitmap->rows[0];
        // Row 88 is the top of the standard 320 x 224 view and column 344 lies 8 pixels left of
        // its edge at 352. Row 312 is 88 + 224, the first row below the view.
        p.view_origin = vid_work_bitmap->rows[88] + 344;
        p.view_end = vid_work_bitmap->rows[312];
    }
    p.work_ram = m68k_bank_ptr[0xFF];
    if (emu_vertical && vid_vertical_bitmap) p.vertical_pixels = vid_vertical_bitmap->rows[0];
    p.text_origin = m68k_bank_ptr[gcs_def_txt] + gcs_def_txtoffset + 46;
}
