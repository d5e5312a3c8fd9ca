// Game-data packets of the dedicated boards ("Z834"): the header layout, the per-type
// tables, the strict check and the queries other subsystems ask of a loaded packet.
//
// What it models: a packet is a 256-byte header followed by fourteen regions laid
// back to back; for every board type (1-32) the header's geometry, clocks and
// frame-rate ratio and every region size are fixed, so a valid packet of a type has
// one exact length. The driver reads regions only through BoarddRegion, a bounds-
// checked view (0 past the end), so a renderer or generator whose mask outgrows its
// region reads silence instead of another region's bytes.
//
// Public calls: boardd_check_packet, boardd_packet_length, boardd_packet_limit,
// boardd_has_analog_input, boardd_frame_rate, boardd_audio_buses, boardd_variant,
// boardd_hdr_u8/u16/u32, boardd_region_view, boardd_region (cached views of the
// loaded packet, filled by boardd_packet_bind).
//
// Not done here: the contents of the regions (program bytes, pixels, PROMs) come with
// the packets; nothing ever writes into a packet.
#pragma once

#include <cstdint>

constexpr uint32_t DPACKET_HEADER_SIZE = 256;
constexpr int32_t DPACKET_REGIONS = 14;
constexpr int32_t DPACKET_TYPES = 32;

// Header field offsets (little-endian throughout).
enum DPacketField : uint32_t {
    DPK_MAGIC = 0,
    DPK_TYPE = 4,
    DPK_LAYOUT = 5,
    DPK_VERSION = 6,
    DPK_VARIANT = 7,
    DPK_PORTS = 8,        // eight resting port bytes
    DPK_WIDTH = 16,
    DPK_HEIGHT = 18,
    DPK_X_OFFSET = 20,
    DPK_Y_OFFSET = 22,
    DPK_MAIN_CLOCK = 24,
    DPK_SECOND_CLOCK = 28,
    DPK_RATE_NUM = 32,
    DPK_RATE_DEN = 36,
    DPK_OPTION_A = 40,    // type 14: memory map; type 28: write-scrambler kind
    DPK_OPTION_B = 41,    // type 14: palette flag
    DPK_REGION_TABLE = 128,
};

// The eight fixed header values of a board type, in header order.
struct DPacketTypeHeader {
    uint32_t width, height, x_offset, y_offset, main_clock, second_clock, rate_num, rate_den;
};

// One row of the VIC Dual (type 14) variant table.
struct DPacketVicVariant {
    uint8_t map;          // option byte A
    uint8_t palette;      // option byte B
    uint8_t layout;
    uint8_t ports[4];     // resting values of ports 0-3
};

extern const DPacketTypeHeader boardd_type_headers[DPACKET_TYPES];           // row n-1: type n
extern const uint32_t boardd_type_region_sizes[DPACKET_TYPES][DPACKET_REGIONS];
extern const DPacketVicVariant boardd_vic_variants[24];

// 1 when data[0..length) is a valid packet of board_type, else 0. Reads only.
int32_t boardd_check_packet(const uint8_t* data, uint32_t length, int32_t board_type);
// The one length a valid packet of the type has (0 for a type outside 1-32).
uint32_t boardd_packet_length(int32_t board_type);

// A bounds-checked view of one packet region: at(i) is 0 for i >= size.
struct BoarddRegion {
    const uint8_t* data;
    uint32_t size;
    uint8_t at(uint32_t i) const { return i < size ? data[i] : 0; }
};
// Table reads of a renderer written once for both paths: checked against the region's
// size (the reference path) or plain, where the region is known to hold every byte
// the caller can reach.
struct BoarddCheckedRead {
    const BoarddRegion& r;
    uint8_t operator[](uint32_t i) const { return r.at(i); }
};
struct BoarddPlainRead {
    const uint8_t* p;
    uint8_t operator[](uint32_t i) const { return p[i]; }
};
// The view of region r of a packet the check accepted (empty for r out of range).
BoarddRegion boardd_region_view(const uint8_t* packet, int32_t r);
// Views of the loaded packet's regions (empty until boardd_packet_bind).
extern BoarddRegion boardd_region[DPACKET_REGIONS];
void boardd_packet_bind();   // fills boardd_region from boardd_packet
void boardd_packet_init();   // empties the views

// Header fields of the loaded packet (0 when none is loaded).
uint8_t boardd_hdr_u8(uint32_t offset);
uint16_t boardd_hdr_u16(uint32_t offset);
uint32_t boardd_hdr_u32(uint32_t offset);
