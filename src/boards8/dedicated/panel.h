// Drawing helpers of the instrument panels that some dedicated boards show beside
// their game picture (the TURBO dashboard, the T3 score panels): the built-in 5 x 7
// capital font and the segment patterns of a 7447 BCD-to-seven-segment decoder.
//
// Public calls: boardd_panel_text, boardd_panel_font, boardd_7447_segments.
#pragma once

#include <cstdint>

// Letters A-Z: five column bytes each, left column first; bit 0 is the top row.
extern const uint8_t boardd_panel_font[26][5];
// Segment masks for the values 0-15 (bit 0 a top, 1 b upper right, 2 c lower right,
// 3 d bottom, 4 e lower left, 5 f upper left, 6 g middle; 15 is blank).
extern const uint8_t boardd_7447_segments[16];

// Writes text into a store of 16-bit cells with `pitch` cells a row: each character
// advances 6 cells; only A-Z draw, their set bits as `pen` with the top row at `row`.
void boardd_panel_text(uint16_t* store, int32_t pitch, int32_t row, int32_t column, const char* text, uint16_t pen);
