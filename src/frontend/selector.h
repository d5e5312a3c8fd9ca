// The game selector: the first screen of a run started with "select" (or with no game
// name). It lists the game scripts of the GCS folder grouped by arcade system, lets
// the player pick one with keys, mouse, wheel or pad, checks that the game's ROM
// archive is there, remembers the choice (key "lastgcs" of section "window") and
// hands the script's file name back to the core, which loads it in the same process.
// It draws on the front-end screen (ui_screen.h).
//
// Public calls: sel_run, sel_add_entry, sel_sort_entries, sel_scan, sel_page_rows,
// sel_remembered_name, sel_init; the state below (for tests).
//
// Not emulated: nothing is left out. Unreadable or invalid scripts, scripts past the
// 256th and file names longer than 14 characters are skipped silently.
#pragma once

#include <cstdint>
#include <string>

struct SelectorEntry {
    char name[40];   // the script's game name, underscores shown as blanks
    char file[16];   // file name without folder, at most 14 characters
    int32_t kind;    // system kind 0..27
    char title[80];  // the script's remark title, underscores shown as blanks; may be empty
};
static_assert(sizeof(SelectorEntry) == 140, "a selector entry is 140 bytes");

constexpr int32_t SEL_MAX_ENTRIES = 256;
constexpr int32_t SEL_KINDS = 28;
constexpr int32_t SEL_VISIBLE_ROWS = 22;

struct SelectorKind {
    uint32_t year;     // shown before the name (0 for "Other systems")
    const char* name;  // list title and the UI event written when the system is opened
};
extern const SelectorKind sel_kinds[SEL_KINDS];
extern const int32_t sel_display_order[SEL_KINDS];

extern SelectorEntry* sel_entries;          // 256 zeroed entries while sel_run runs
extern int32_t sel_count;                   // entries in use
extern int32_t sel_kind_counts[SEL_KINDS];  // entries of each kind
extern int32_t sel_page;                    // -1 systems page, else the kind listed
extern int32_t sel_selected;                // selected row
extern int32_t sel_first;                   // first visible row

// 1 with the chosen script's file name in dst (at least 80 bytes) and in the settings
// file; 0 when the player quits or the screen or the entries cannot be set up.
int32_t sel_run(char* dst);

// Folder-search callback: adds one readable script.
void sel_add_entry(const char* path, int32_t attrib, void* user);
// Stable sort by name (byte-wise); equal names keep the search order.
void sel_sort_entries();
// Empties the entries and searches the GCS folder again (sorted, kinds counted).
void sel_scan();
// The rows of a page: kind numbers then -1 (the folders row) on the systems page,
// entry indices on a game page.
int32_t sel_page_rows(int32_t page, int32_t* rows);
// The settings' "lastgcs" as the selector looks it up: folder removed, ".GCS" added
// to a name without a dot (up to 74 characters).
std::string sel_remembered_name(const char* setting);

void sel_init();
