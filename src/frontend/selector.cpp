// Game selector (see selector.h).
#include "frontend/selector.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/config/settings.h"
#include "core/emu_main.h"
#include "core/gcs/gcs.h"
#include "frontend/menu.h"
#include "frontend/menu_paths.h"
#include "frontend/ui_screen.h"
#include "platform/platform.h"

// Lists the game scripts of the GCS folder by system and lets the user pick one with keys or
// pointer. sel_run allocates the entry array, sel_scan fills, sorts and counts it, and open_page
// turns it into the rows of one page, which the loop draws and moves through. A kind number is an
// index into this table, into sel_kind_counts and, when not negative, the value of sel_page. Rows
// refer to entries by index, so each scan must be followed by open_page. The array is freed on
// each way out of the loop.
const SelectorKind sel_kinds[SEL_KINDS] = {
    {1985, "Pre-System 16"}, {1986, "System 16A"},     {1986, "System 16B"},           {2008, "System 16C"},
    {1989, "System 18"},     {1985, "Hang-On family"}, {1986, "OutRun family"},        {1987, "X Board"},
    {0, "Other systems"},    {1988, "Y Board"},        {1989, "System C"},             {1990, "System C2"},
    {1988, "System 24"},     {1993, "Mega Play"},      {1983, "System 1"},             {1985, "System 2"},
    {1985, "System E"},      {1984, "SG-1000 arcade"}, {1982, "Zaxxon family"},        {1981, "G-80 raster"},
    {1981, "Dedicated Z80 boards"}, {1981, "Turbo family"}, {1977, "VIC Dual"},        {1981, "G-80 vector"},
    {1976, "Gremlin 8080"},  {1984, "Alpha Denshi 68000"}, {1978, "Cinematronics vector"}, {1981, "Space Tactics"},
};

// A permutation of the kind numbers by rising year, with the undated kind 8 last. A kind left out
// of it would never show on the systems page, even with games counted.
const int32_t sel_display_order[SEL_KINDS] = {24, 22, 26, 20, 21, 19, 23, 27, 18, 14, 17, 25, 0, 5,
                                              15, 16, 1,  2,  6,  7,  9,  12, 4,  10, 11, 13, 3, 8};

// Null except while sel_run is working; sel_add_entry refuses entries when it is null.
SelectorEntry* sel_entries;
int32_t sel_count;
int32_t sel_kind_counts[SEL_KINDS];
// -1 is the systems page; any other value is the kind whose games are listed.
int32_t sel_page = -1;
// An index into the current page's rows, not into sel_entries; sel_first is the row at the top of
// the visible part.
int32_t sel_selected;
int32_t sel_first;

namespace {

// Holds kind numbers and FOLDERS_ROW on the systems page, indexes into sel_entries on a game page.
int32_t rows[SEL_MAX_ENTRIES + 1];  // the current page's rows
int32_t row_count;
bool redraw;
int32_t last_x = -1, last_y = -1;   // pointer position at the previous poll

// Negative, so it cannot be mistaken for a kind or an entry index.
constexpr int32_t FOLDERS_ROW = -1;

void underscores_to_blanks(char* s) {
    for (; *s; ++s)
        if (*s == '_') *s = ' ';
}

// Any row may be passed as selected: sel_run clamps it and scrolls it into view before the next
// drawing.
void open_page(int32_t page, int32_t selected) {
    sel_page = page;
    row_count = sel_page_rows(page, rows);
    sel_selected = selected;
    sel_first = 0;
    redraw = true;
}

void free_entries() {
    std::free(sel_entries);
    // Clearing the pointer lets this run again without freeing the block twice, as sel_init may do
    // after sel_run.
    sel_entries = nullptr;
    sel_count = 0;
}

// ---- Drawing -----------------------------------------------------------------------

void draw_row(int32_t k, int32_t row) {
    // Row k covers the 14 lines ending at y, the first starting near 120. pointer_key divides by
    // the same 14 from 120, so both must change together.
    int32_t y = 133 + 14 * k;
    if (row == sel_selected) bmp_rectfill(ui_screen, 40, y - 13, 600, y, 50);
    int32_t r = rows[row];
    char text[100];
    if (sel_page >= 0) {
        ui_text_outlined(45, y - 10, 51, sel_entries[r].name);
        ui_text_outlined(365, y - 10, 52, sel_entries[r].title);
    } else if (r == FOLDERS_ROW) {
        ui_text_outlined(45, y - 10, 51, "Folders / paths...");
    } else {
        // Kind 8 has year 0 in the table, so it is shown by name alone.
        if (r == 8) std::snprintf(text, sizeof text, "%s", sel_kinds[r].name);
        else std::snprintf(text, sizeof text, "%u  %s", sel_kinds[r].year, sel_kinds[r].name);
        ui_text_outlined(45, y - 10, 51, text);
        std::snprintf(text, sizeof text, "%d games", static_cast<int>(sel_kind_counts[r]));
        ui_text_outlined(365, y - 10, 52, text);
    }
}

void draw_no_scripts() {
    ui_text_outlined(45, 170, 52, "NO READABLE GCS FOUND - CHECK THE GCS FOLDER");
    ui_text_outlined(45, 194, 55, "Folder searched (relative to current directory):");
    std::string folder = PathSettings.gcs_folder;
    // A long path is split after 68 characters and the remainder goes on a second line.
    ui_text_outlined(45, 214, 52, folder.substr(0, 68).c_str());
    if (folder.size() > 68) ui_text_outlined(45, 230, 52, folder.substr(68).c_str());
    ui_text_outlined(45, 260, 55, "F1: FOLDERS / PATHS, then F2: GCS SCRIPTS.");
    ui_text_outlined(45, 280, 55, "Return here after correcting the path to reload.");
}

// The page is drawn on the front-end screen, then put on the display under the arrow
// in one presentation.
void draw() {
    bmp_clear_to_color(ui_screen, 255);
    bmp_text_mode(-1);
    if (ui_logo_bitmap)
        bmp_blit(ui_logo_bitmap, ui_screen, 0, 0, (640 - ui_logo_bitmap->width) / 2, 0, ui_logo_bitmap->width,
                 ui_logo_bitmap->height);
    ui_text_outlined(40, 100, 55, sel_page < 0 ? "SELECT A SYSTEM" : sel_kinds[sel_page].name);
    for (int32_t k = 0; k < SEL_VISIBLE_ROWS && sel_first + k < row_count; ++k) draw_row(k, sel_first + k);
    if (sel_count == 0) draw_no_scripts();
    char footer[120];
    std::snprintf(footer, sizeof footer, "1.0 - %s   WHEEL: SCROLL   RIGHT CLICK: BACK", win_build_tag);
    ui_text_outlined(40, 436, 55, footer);
    ui_text_outlined(40, 450, 55, "ENTER: OPEN   ESC: BACK   F1: FOLDERS / PATHS");
    menu_show_picture(ui_screen);
}

// ---- Pointer -----------------------------------------------------------------------

// The pointer selects the row under it once it moved (or clicked); a click with no
// key counts as Enter.
int32_t pointer_key(int32_t clicked, int32_t key) {
    int32_t x = menu_pointer.x, y = menu_pointer.y;
    // The first poll only records the position; a pointer merely resting on the list does not take
    // the selection away from the remembered game.
    bool first_poll = last_x == -1 && last_y == -1;
    bool moved = !first_poll && (x != last_x || (y != last_y && x >= 40));
    last_x = x;
    last_y = y;
    if (!(moved || clicked) || x < 40 || x > 600 || y < 120 || y > 427) return key;
    // With y = 150 and sel_first = 5, (150 - 120) / 14 is 2, so row 7 is meant.
    int32_t row = (y - 120) / 14 + sel_first;
    if (row >= row_count) return key;
    if (row != sel_selected) {
        sel_selected = row;
        redraw = true;
    }
    // 28 is the code sel_run treats as Enter. A real key read in the same round wins over the
    // click.
    return clicked && !key ? 28 : key;
}

// ---- Actions -----------------------------------------------------------------------

// The first page after a scan: the remembered game's list when it is found (given
// on the first scan only), else the systems page.
void first_page(const std::string& remembered) {
    // Opened first as the fallback, which stays when nothing is remembered or the remembered file
    // is not in the list.
    open_page(-1, 0);
    if (sel_count == 0) {
        ui_log_event("NO_GCS");
        return;
    }
    if (remembered.empty()) return;
    for (int32_t i = 0; i < sel_count; ++i) {
        // Case is ignored because sel_remembered_name may have added an upper-case .GCS to a name
        // whose file is spelled otherwise.
        if (strcasecmp(sel_entries[i].file, remembered.c_str()) != 0) continue;
        int32_t kind = sel_entries[i].kind, position = 0;
        // Game pages keep the array's order, so the row is the number of earlier entries of the
        // same kind: with kinds 2, 1, 2, 2 the last entry is row 2.
        for (int32_t j = 0; j < i; ++j) position += sel_entries[j].kind == kind;
        open_page(kind, position);
        ui_log_event("RESTORE_LAST_GAME");
        return;
    }
}

// Folders editor in the menu look; the folder is searched again afterwards.
void run_folders() {
    menu_restore_pointer();
    menu_load_logo();
    menu_paths();
    // Puts the list's palette back after the folder menu, before the next drawing.
    bmp_set_palette(ui_palette);
    sel_scan();
    // The empty name leads to the systems page, whatever game was remembered.
    first_page("");
}

// Enter on a game row: 1 when the game is chosen.
int32_t choose_game(char* dst) {
    const SelectorEntry& e = sel_entries[rows[sel_selected]];
    menu_restore_pointer();
    char message[112] = {};
    if (gcs_probe_missing_rom(e.file, message, sizeof message) == 0) {
        // dst must have room for 80 bytes. e refers into sel_entries, so the name is copied and
        // saved before free_entries runs.
        std::snprintf(dst, 80, "%s", e.file);
        file_ini_write_string("window", "lastgcs", e.file);
        ui_log_event("SELECT_GAME");
        free_entries();
        menu_wait_release();
        return 1;
    }
    menu_wait_release();
    ui_log_event("MISSING_ROM");
    emu_alert(message);
    menu_wait_release();
    // The alert took over the display, so the list has to be drawn again.
    redraw = true;
    return 0;
}

}  // namespace

void sel_init() {
    free_entries();
    std::memset(sel_kind_counts, 0, sizeof sel_kind_counts);
    sel_page = -1;
    sel_selected = sel_first = 0;
    row_count = 0;
    redraw = false;
    last_x = last_y = -1;
}

// Callback of file_for_each in sel_scan. Files are passed over when the array is full, when the
// bare name exceeds 14 characters (ten plus .gcs just fits) or when no title can be read.
void sel_add_entry(const char* path, int32_t, void*) {
    if (!sel_entries || sel_count >= SEL_MAX_ENTRIES) return;
    const char* file = file_name_part(path);
    if (std::strlen(file) > 14) return;
    SelectorEntry& e = sel_entries[sel_count];
    // The slot is filled in place but counted only at the end, so after a failed title the next
    // file reuses it; clearing it removes what the failed one left.
    e = SelectorEntry{};
    if (!gcs_read_title(path, e.name, sizeof e.name, e.title, sizeof e.title)) return;
    std::snprintf(e.file, sizeof e.file, "%s", file);
    underscores_to_blanks(e.name);
    underscores_to_blanks(e.title);
    e.kind = gcs_read_system_kind(path);
    ++sel_count;
}

// Sorts by byte value, capitals before small letters, after the underscores have become blanks.
// Equal names keep the order in which the files were found.
void sel_sort_entries() {
    std::stable_sort(sel_entries, sel_entries + sel_count, [](const SelectorEntry& a, const SelectorEntry& b) {
        return std::strcmp(a.name, b.name) < 0;
    });
}

void sel_scan() {
    sel_count = 0;
    std::memset(sel_kind_counts, 0, sizeof sel_kind_counts);
    // The folder setting must end with a separator, as none is added here.
    std::string pattern = std::string(PathSettings.gcs_folder) + "*.gcs";
    file_for_each(pattern.c_str(), 0, sel_add_entry, nullptr);
    sel_sort_entries();
    // The kind is used as an index unchecked, so gcs_read_system_kind has to return 0 to SEL_KINDS
    // - 1.
    for (int32_t i = 0; i < sel_count; ++i) ++sel_kind_counts[sel_entries[i].kind];
    inp_clear_keybuf();
    ui_log_event("SYSTEMS");
}

int32_t sel_page_rows(int32_t page, int32_t* out) {
    int32_t n = 0;
    if (page < 0) {
        for (int32_t kind : sel_display_order)
            if (sel_kind_counts[kind] > 0) out[n++] = kind;
        // Added even when no script was found, so the systems page has at least one row and the
        // folder can still be corrected.
        out[n++] = FOLDERS_ROW;
    } else {
        for (int32_t i = 0; i < sel_count; ++i)
            if (sel_entries[i].kind == page) out[n++] = i;
    }
    return n;
}

// Reduces the saved setting to a bare file name: "games/abc" becomes "abc.GCS", while "abc.gcs"
// stays as it is. The limit of 74 keeps the result with its extension under 79 characters.
std::string sel_remembered_name(const char* setting) {
    std::string name = std::string(setting).substr(0, 79);
    size_t sep = name.find_last_of("/\\");
    if (sep != std::string::npos) name = name.substr(sep + 1);
    if (!name.empty() && name.find('.') == std::string::npos && name.size() <= 74) name += ".GCS";
    return name;
}

// Returns 1 with the file name in dst, or 0 when the user quits, the program is closing, or the
// logo or memory could not be had.
int32_t sel_run(char* dst) {
    std::string remembered = sel_remembered_name(file_ini_read_string("window", "lastgcs", ""));
    if (!ui_screen) {
        if (ui_load_logo() != 0) return 0;
        bmp_set_palette(ui_palette);
    }
    sel_entries = static_cast<SelectorEntry*>(std::calloc(SEL_MAX_ENTRIES, sizeof(SelectorEntry)));
    if (!sel_entries) return 0;
    sel_scan();
    last_x = last_y = -1;
    first_page(remembered);
    inp_mouse_frame_presses();  // presses made before the list was up (on the title) are no clicks in it

    for (;;) {
        // The handlers below change only the selection. Here it is first clamped to the page, then
        // the window moves just far enough to show it, and only then is the page drawn.
        if (sel_selected >= row_count) sel_selected = row_count > 0 ? row_count - 1 : 0;
        if (sel_selected < sel_first) sel_first = sel_selected;
        if (sel_selected >= sel_first + SEL_VISIBLE_ROWS) sel_first = sel_selected - (SEL_VISIBLE_ROWS - 1);
        if (redraw) {
            draw();
            redraw = false;
        }
        int32_t clicked = menu_poll_pointer();
        int32_t key = menu_read_key();
        key = pointer_key(clicked, key);
        if (emu_quit) {
            menu_restore_pointer();
            free_entries();
            return 0;
        }
        const int32_t last = row_count > 0 ? row_count - 1 : 0;
        // Worked out after pointer_key, which may have moved the selection, so that a click on the
        // folders row acts on that row.
        bool on_folders = sel_page < 0 && row_count > 0 && rows[sel_selected] == FOLDERS_ROW;
        switch (key) {
        case 80: sel_selected = row_count ? (sel_selected + 1) % row_count : 0; redraw = true; break;
        // Adding row_count - 1 steps back without a negative remainder: from row 0 of 5, (0 + 4) %
        // 5 gives 4, the last row.
        case 72: sel_selected = row_count ? (sel_selected + row_count - 1) % row_count : 0; redraw = true; break;
        case 73: sel_selected = std::max(sel_selected - SEL_VISIBLE_ROWS, 0); redraw = true; break;
        // Paging stops at the ends, unlike the single steps, which wrap round.
        case 81: sel_selected = std::min(sel_selected + SEL_VISIBLE_ROWS, last); redraw = true; break;
        case 71: sel_selected = 0; redraw = true; break;
        case 79: sel_selected = last; redraw = true; break;
        case 59: run_folders(); break;
        case 1:
            menu_restore_pointer();
            // Esc goes back from a game page to the systems page; only there does it ask whether
            // to quit.
            if (sel_page >= 0) {
                ui_log_event("SYSTEMS");
                menu_wait_release();
                open_page(-1, 0);
                break;
            }
            menu_load_logo();
            if (menu_confirm("QUIT THE EMULATOR?")) {
                free_entries();
                return 0;
            }
            bmp_set_palette(ui_palette);
            redraw = true;
            break;
        case 28:
            if (on_folders) {
                run_folders();
            } else if (sel_page < 0 && row_count > 0) {
                menu_restore_pointer();
                // Read before open_page, which overwrites rows with the new page's contents.
                int32_t kind = rows[sel_selected];
                ui_log_event(sel_kinds[kind].name);
                menu_wait_release();
                open_page(kind, 0);
            } else if (sel_page >= 0 && row_count > 0 && choose_game(dst)) {
                return 1;
            }
            break;
        default: break;
        }
    }
}
