/*
 * Looks at nine key slots in a fixed priority, runs the action of the first one held, and writes
 * numbered PCX pictures of the screen. While the pause depth is nonzero the same function keeps
 * looping, so it is the pause loop as well as the per-frame check. Actions that open the menu or
 * touch files run between emu_pause and emu_resume. The frame stamps and the snapshot number
 * persist between calls, and hotkeys_init resets both.
 */
#include "core/hotkeys.h"

#include "boards68k/board16.h"
#include "core/emu_main.h"
#include "core/frame_runner.h"
#include "core/input/input_map.h"
#include "core/input/movie.h"
#include "core/config/settings.h"
#include "core/state/state_save.h"
#include "frontend/frontend.h"
#include "platform/platform.h"
#include "video/video.h"

#include <cstdio>
#include <cstring>

uint32_t emu_hotkey_stamps[9];
int32_t emu_snapshot_number = -1;

void hotkeys_init() {
    std::memset(emu_hotkey_stamps, 0, sizeof emu_hotkey_stamps);
    emu_snapshot_number = -1;
}

// With number 5, "abcdef" gives abcdef05.PCX, while the eight-letter "abcdefgh" is first cut to
// six letters and gives the same name.
std::string emu_snapshot_file_name(const char* short_name, int32_t number) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%02d.PCX", static_cast<int>(number));
    std::string name = short_name;
    // Long short names keep an 8.3 name: the number replaces their last two letters.
    if (name.size() >= 7) name.resize(name.size() - 2);
    return name + digits;
}

namespace {

// The picture on the screen: the 8-bit families' own bitmaps, else the view (turned
// for vertical games).
Bitmap* snapshot_bitmap() {
    switch (emu_family()) {
    case EMU_FAMILY_DEDICATED: return vid_dedicated_bitmap();
    case EMU_FAMILY_G80: return vid_g80_bitmap();
    case EMU_FAMILY_ZAXXON: return vid_zaxxon_bitmap();
    case EMU_FAMILY_SYSE: return vid_systeme_bitmap();
    case EMU_FAMILY_SYS1: return vid_system1_bitmap();
    default: break;
    }
    if (!emu_vertical) return vid_view_bitmap;
    vid_rotate_view();
    return vid_vertical_bitmap;
}

// Codes outside 0-255 count as released, so an odd table entry never indexes the key state.
bool key_down(int32_t code) { return code >= 0 && code < 256 && inp_key_state[code] != 0; }

int32_t hotkey_code(int index) {
    if (index == 2 && board16_pre16_kind == 11) return 68;  // F10 pauses this board
    return emu_hotkeys[index];
}

void quick_state(bool save) {
    std::string name = std::string(Settings.short_name) + ".saq";
    // Emulation is held only around the file work; success or failure changes nothing but the
    // message.
    emu_pause();
    int32_t r = save ? state_save(name.c_str(), "Quicksave") : state_load(name.c_str());
    emu_resume();
    if (save) ui_message_show(1, 2, r == 0 ? "Quicksave complete." : "Quicksave failed.");
    else ui_message_show(1, 2, r == 0 ? "Quickload complete." : "Quickload failed.");
}

// Returns true when the handler must return at once (exit key, game ended).
bool act(int index) {
    switch (index) {
    case 0: {
        emu_pause();
        int32_t r = menu_run((key_down(42) || key_down(54)) ? 1 : 0);
        // This path skips the matching emu_resume, so the depth is cleared by hand before the quit
        // flags are set.
        if (r != 0) {
            emu_pause_depth = 0;
            emu_quit = 1;
            emu_return_to_selector = 1;
            return true;
        }
        emu_resume();
        return false;
    }
    case 4:
        // Flips bit 0 and forces the other seven on: 0xFF becomes 0xFE and 0xFE becomes 0xFF. The
        // value is never zero, so only bit 0 tells the states apart.
        vid_background_enabled = static_cast<int32_t>(static_cast<uint8_t>(~vid_background_enabled) | 0xFE);
        return false;
    case 3:
        emu_pause();
        emu_save_snapshot();
        emu_resume();
        return false;
    case 1:
        emu_pause_depth = 0;
        return true;
    case 2:
        if (emu_pause_depth != 0) {
            ui_message_show(0, 1, "Game resumed !");
            emu_resume();
        } else {
            ui_message_show(0, 1, "Game paused !");
            emu_pause();
        }
        return false;
    case 7: quick_state(true); return false;
    case 8: quick_state(false); return false;
    case 5:
        emu_pause();
        // Movie state 0 is idle, 1 recording, 2 playing. This key is ignored during playback, and
        // a failed start stays idle without a message.
        if (movie_state == 0) {
            if (movie_record_start(input_frame, nullptr) == 0) {
                movie_state = 1;
                ui_message_show(0, 2, "START RECORDING");
            }
        } else if (movie_state == 1) {
            movie_record_stop();
            movie_state = 0;
            ui_message_show(0, 2, "END RECORDING");
        }
        emu_resume();
        return false;
    case 6:
        emu_pause();
        if (movie_state == 0) {
            if (movie_load() == 0) {
                movie_state = 2;
                movie_play_start(input_frame);
                ui_message_show(0, 2, "START PLAYING");
            }
        } else if (movie_state == 2) {
            movie_state = 0;
            ui_message_show(0, 2, "END PLAYING");
        }
        emu_resume();
        return false;
    default: return false;
    }
}

}  // namespace

void emu_handle_hotkeys() {
    static const int ORDER[9] = {0, 4, 3, 1, 2, 7, 8, 5, 6};
    for (;;) {
        // The ten-frame lockout below needs a running frame count during a pause too, so it is
        // taken from win_frame_due.
        if (emu_pause_depth != 0) {
            emu_frames_done = win_frame_due();
            ui_message_redraw();
        }
        for (int index : ORDER) {
            if (!key_down(hotkey_code(index))) continue;
            // A key stamped at frame 100 acts again at 111. A held key that is still locked out
            // reaches the break too, so it hides the keys after it.
            if (emu_frames_done > emu_hotkey_stamps[index] + 10u) {
                emu_hotkey_stamps[index] = emu_frames_done;
                if (act(index)) return;
            }
            break;  // the keys after a held one are not looked at
        }
        if (emu_pause_depth == 0) return;
        vid_render_frame();
        win_rest(16);
        // Testing emu_quit here lets a closed window end the loop without a key.
        if (emu_pause_depth == 0 || emu_quit) return;
    }
}

int32_t emu_save_snapshot() {
    PaletteEntry palette[256];
    bmp_get_palette(palette);
    std::string file, path;
    // The number advances before each test: with 00 and 01 on disk a fresh start writes 02. It is
    // kept afterwards, so the next call goes on from there.
    do {
        emu_snapshot_number++;
        file = emu_snapshot_file_name(Settings.short_name, emu_snapshot_number);
        path = std::string(PathSettings.pcx_folder) + file;
    } while (file_exists_ex(path.c_str(), 0, nullptr));
    Bitmap* bitmap = snapshot_bitmap();
    file_make_folder(PathSettings.pcx_folder);
    int32_t r = bitmap ? bmp_save_pcx(path.c_str(), bitmap, palette) : -1;
    char message[128];
    if (r == 0) std::snprintf(message, sizeof message, "%s SAVED", file.c_str());
    else std::snprintf(message, sizeof message, "CANNOT SAVE %s", file.c_str());
    ui_message_show(1, 2, message);
    return r == 0 ? 0 : -1;
}
