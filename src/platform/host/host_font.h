// System fonts for text drawn over pictures (the splash): one line of UTF-8 text
// rendered antialiased into an 8-bit coverage mask, with SDL2_ttf and the DejaVu fonts
// of the host (Debian fonts-dejavu-core).
//
// SDL2_ttf is loaded at run time, so the program starts and runs without it; then,
// and whenever a font file is missing, host_text_render answers -1 and the caller
// draws with the built-in font. The headless back end never uses system fonts (its
// pictures must be the same on every machine) unless a test allows it.
//
// Public calls: host_text_available, host_text_render, host_text_allow_headless.
// Not emulated: font faces other than DejaVu Sans and DejaVu Serif (regular and bold).
#pragma once

#include <cstdint>
#include <vector>

struct HostTextMask {
  int32_t w = 0, h = 0;        // the line's box: advance width x font height
  std::vector<uint8_t> alpha;  // w * h coverage values, rows from the top
};

// 1 when system fonts can be used now (back end, library and at least one font file).
int32_t host_text_available();
// Renders text with DejaVu Serif (serif) or Sans, bold or regular, at an em size of px
// pixels. 0 on success, -1 when no system font can be used for it.
int32_t host_text_render(const char* utf8, int32_t serif, int32_t bold, int32_t px, HostTextMask* out);
// Tests: lets the headless back end use system fonts (1) or not (0, the default).
void host_text_allow_headless(int32_t on);
