// Bitmaps, the palette and 8x8 text: the small raster interface every picture of the
// system is drawn through.
//
// A Bitmap is an 8-bit indexed picture addressed only through its row pointers, so a
// sub-bitmap (rows pointing into a parent) draws into its parent. The 256-entry
// palette holds 6-bit components (0..63); presentation turns each into v * 255 / 63.
//
// Public calls: bmp_create, bmp_create_sub, bmp_destroy, bmp_clear, bmp_clear_to_color,
// bmp_putpixel, bmp_rectfill, bmp_rect, bmp_blit, bmp_stretch_blit, the palette calls
// (bmp_set_color, bmp_set_palette, bmp_get_palette, ...), the text calls (bmp_textout,
// bmp_textout_centre, bmp_textprintf, bmp_text_length, bmp_text_mode), bmp_save_pcx,
// bmp_read_pcx, bmp_decode_pcx.
// Every drawing call clips silently; only bitmap creation can fail (exit code 2).
//
// Not emulated: fonts other than the built-in 8x8 one (the font argument is ignored),
// retrace waits (bmp_vsync does nothing), planar screens; the PCX reader takes only
// the 256-colour single-plane form.
#pragma once

#include <cstddef>
#include <cstdint>

struct Bitmap {
  int32_t width;        // pixels per row, above 0
  int32_t height;       // rows
  uint8_t** rows;       // row y begins at rows[y]; pixel (x, y) is rows[y][x]
  uint8_t* pixels;      // the owned pixel block (row y at pixels + y * width); null for a sub-bitmap
  int32_t owns_pixels;  // 1 when pixels belongs to this bitmap and is freed with it
};

struct PaletteEntry {
  uint8_t r, g, b;  // 0..63
  uint8_t filler;   // ignored
};

// The font argument of the text calls; never set, the built-in font is always used.
struct BmpFont;

extern Bitmap* bmp_screen;               // the screen bitmap the window presents (null until a mode is set)
extern PaletteEntry bmp_palette[256];    // the palette of every presentation and snapshot
extern int32_t bmp_text_bg;              // text background colour; -1 draws text transparently
extern BmpFont* bmp_font;                // always null
extern const uint8_t (&bmp_font_glyphs)[224][8];  // codes 32..255, one byte per row, bit 7 leftmost

Bitmap* bmp_create(int32_t width, int32_t height);
Bitmap* bmp_create_sub(Bitmap* parent, int32_t x, int32_t y, int32_t width, int32_t height);
void bmp_destroy(Bitmap* bitmap);

void bmp_clear_to_color(Bitmap* bitmap, int32_t color);
void bmp_clear(Bitmap* bitmap);
void bmp_putpixel(Bitmap* bitmap, int32_t x, int32_t y, int32_t color);
void bmp_rectfill(Bitmap* bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t color);
void bmp_rect(Bitmap* bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t color);
void bmp_blit(const Bitmap* source, Bitmap* dest, int32_t sx, int32_t sy, int32_t dx, int32_t dy,
              int32_t w, int32_t h);
void bmp_stretch_blit(const Bitmap* source, Bitmap* dest, int32_t sx, int32_t sy, int32_t sw,
                      int32_t sh, int32_t dx, int32_t dy, int32_t dw, int32_t dh);
// Frees the stretch offset table (the presentation release calls it).
void bmp_release_stretch_table();

void bmp_set_color(int32_t index, PaletteEntry entry);
void bmp_set_color_alt(int32_t index, PaletteEntry entry);
void bmp_set_palette(const PaletteEntry* palette);       // 256 entries, no presentation
void bmp_get_palette(PaletteEntry* palette);             // 256 entries out
void bmp_set_palette_show(const PaletteEntry* palette);  // copies and presents
void bmp_black_palette();                                // all 0, presents

void bmp_text_mode(int32_t color);
int32_t bmp_text_length(const BmpFont* font, const char* text);
void bmp_textout(Bitmap* bitmap, const BmpFont* font, const char* text, int32_t x, int32_t y,
                 int32_t color);
int32_t bmp_textout_centre(Bitmap* bitmap, const BmpFont* font, const char* text, int32_t x,
                           int32_t y, int32_t color);
int32_t bmp_textprintf(Bitmap* bitmap, const BmpFont* font, int32_t x, int32_t y, int32_t color,
                       const char* format, ...) __attribute__((format(printf, 6, 7)));

void bmp_vsync();
int32_t bmp_is_linear(const Bitmap* bitmap);
int32_t bmp_is_planar(const Bitmap* bitmap);

// Writes a 256-colour PCX file of the bitmap with the palette (the 24-bit three-plane
// form for the screen or game view of an X/Y board whose RGB layer is valid); 0 on
// success, -1 when the file cannot be created (short writes are not reported).
int32_t bmp_save_pcx(const char* path, const Bitmap* bitmap, const PaletteEntry* palette);
// Reads an 8-bit single-plane PCX into a new bitmap (palette components as 6 bits into
// palette when given); null for a missing file or another kind of PCX.
Bitmap* bmp_read_pcx(const char* path, PaletteEntry* palette);
Bitmap* bmp_load_pcx(const char* path, PaletteEntry* palette);
// The reader on a file already in memory. Refuses (null) a short header, another
// manufacturer, depth or plane count, and pictures beyond 8192 x 8192; a file shorter
// than 769 bytes leaves the palette alone.
Bitmap* bmp_decode_pcx(const uint8_t* data, size_t size, PaletteEntry* palette);

// A palette component 0..63 as 8 bits (v * 255 / 63, truncated).
inline uint32_t bmp_component8(uint32_t v) { return v * 255u / 63u; }

// Puts the module in its start state (palette black, text background -1, no screen).
void bmp_init();
