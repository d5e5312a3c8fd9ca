/*
 * Checks a board packet and gives the other code access to its header and regions. A packet is a
 * 256-byte header followed by 14 regions without gaps, and boardd_check_packet compares nearly
 * every header value with fixed tables for the board type and variant. Once a packet has passed,
 * boardd_packet_bind turns its region table into views that point into the packet itself. The
 * small readers at the end answer from the header of the bound packet or from the board type.
 */
#include "boards8/dedicated/packet.h"

#include <cstring>
#include <initializer_list>

#include "boards8/boards8.h"
#include "core/bytes_below.h"

// Row type - 1 holds the exact values a packet must carry: size, offsets, the two clocks, then the
// frame rate as a fraction. For type 13 that is 15625 / 256, about 61.04 Hz. expected_header
// replaces some values for two variants.
const DPacketTypeHeader boardd_type_headers[DPACKET_TYPES] = {
    {256, 224, 0, 16, 3072000, 1789772, 60606061, 1000000},   // 1
    {288, 224, 0, 0, 3072000, 0, 60606061, 1000000},          // 2
    {240, 224, 8, 0, 4000000, 4000000, 60000000, 1000000},    // 3
    {224, 224, 24, 16, 2578080, 0, 61034091, 1000000},        // 4
    {224, 224, 24, 16, 2578080, 0, 61034091, 1000000},        // 5
    {256, 224, 0, 16, 3072000, 0, 60000000, 1000000},         // 6
    {256, 224, 0, 16, 3072000, 0, 60000000, 1000000},         // 7
    {256, 240, 0, 8, 6000000, 4000000, 60000000, 1000000},    // 8
    {256, 240, 0, 8, 6000000, 4000000, 60000000, 1000000},    // 9
    {288, 224, 0, 16, 3072000, 3072000, 59673660, 1000000},   // 10
    {288, 224, 0, 16, 3072000, 3072000, 59673660, 1000000},   // 11
    {256, 224, 0, 0, 4992000, 0, 59090909, 1000000},          // 12 TURBO
    {128, 192, 0, 0, 4000000, 0, 15625, 256},                 // 13
    {256, 224, 0, 0, 1933560, 0, 60, 1},                      // 14 VIC48
    {512, 224, 0, 0, 4992000, 0, 59090909, 1000000},          // 15 T3
    {512, 224, 0, 0, 4992000, 4992000, 59090909, 1000000},    // 16 T3
    {256, 224, 0, 16, 3000000, 0, 60, 1},                     // 17
    {288, 224, 0, 0, 3072000, 0, 60606061, 1000000},          // 18
    {256, 224, 0, 16, 3000000, 0, 15625, 263},                // 19 KICK48
    {256, 224, 0, 16, 4000000, 3000000, 15625, 264},          // 20
    {256, 224, 0, 16, 3072000, 1789772, 2000, 33},            // 21
    {256, 224, 0, 16, 3000000, 1500000, 60, 1},               // 22
    {256, 224, 0, 16, 3072000, 1789772, 2000, 33},            // 23
    {256, 224, 0, 16, 3072000, 3072000, 60, 1},               // 24 ALPHA83
    {288, 224, 0, 16, 4608000, 4608000, 2000, 33},            // 25 FLOWER
    {240, 192, 8, 32, 3000000, 3000000, 60, 1},               // 26 WITCH
    {256, 224, 0, 16, 6000000, 6000000, 115, 2},              // 27 DJBOY
    {1024, 832, 0, 0, 3867120, 0, 40, 1},                     // 28 G80VECTOR
    {256, 224, 0, 0, 2079000, 0, 5197500, 86460},             // 29 BOARD49
    {256, 232, 0, 0, 1933560, 0, 5156160, 85936},             // 30 ST50
    {1024, 768, 0, 0, 4980750, 0, 4980750, 131072},           // 31 SS50
    {256, 208, 0, 24, 3000000, 6000000, 60, 1},               // 32 EQ50
};

// Row type - 1, one size for each region. A 0 is an empty region, which still needs a table entry
// with the right offset. Changing a size changes the only packet length accepted for that type.
const uint32_t boardd_type_region_sizes[DPACKET_TYPES][DPACKET_REGIONS] = {
    {0x10000, 0x10000, 0x10000, 0x4000, 0, 0, 0x4000, 0, 0, 0, 0x20, 0, 0, 0},                                // 1
    {0x10000, 0x10000, 0x10000, 0x8000, 0, 0, 0x8000, 0, 0, 0, 0x420, 0, 0x200, 0},                           // 2
    {0x10000, 0x10000, 0x10000, 0x10000, 0, 0, 0, 0, 0, 0x8000, 0x620, 0, 0, 0},                              // 3
    {0x10000, 0x10000, 0x10000, 0x10000, 0x20000, 0, 0, 0, 0, 0, 0x220, 0, 0, 0},                             // 4
    {0x10000, 0x10000, 0x10000, 0x10000, 0x20000, 0, 0, 0, 0, 0, 0x220, 0, 0, 0},                             // 5
    {0x14000, 0x14000, 0x10000, 0x20000, 0x20000, 0, 0x20000, 0x20000, 0, 0, 0x220, 0x10000, 0, 0},           // 6
    {0x1C000, 0x1C000, 0x10000, 0x40000, 0x40000, 0, 0x40000, 0x40000, 0, 0, 0x220, 0x10000, 0, 0},           // 7
    {0x10000, 0x10000, 0x10000, 0x10000, 0x80000, 0x80000, 0x20000, 0, 0, 0, 0x20, 0, 0, 0x40000},            // 8
    {0x10000, 0x10000, 0x10000, 0x10000, 0x60000, 0x30000, 0x20000, 0, 0, 0, 0x20, 0, 0, 0x40000},            // 9
    {0x10000, 0x10000, 0x10000, 0x4000, 0x10000, 0, 0x40000, 0, 0, 0, 0x340, 0, 0, 0},                        // 10
    {0x10000, 0x10000, 0x10000, 0x4000, 0x10000, 0, 0x40000, 0, 0, 0, 0x340, 0, 0, 0},                        // 11
    {0x10000, 0x10000, 0x10000, 0x4000, 0x4800, 0, 0, 0, 0, 0x20000, 0x1020, 0, 0, 0},                        // 12
    {0x10000, 0x10000, 0x10000, 0x40, 0, 0, 0, 0, 0, 0, 0x20, 0, 0, 0},                                       // 13
    {0x10000, 0x10000, 0x10000, 0x40, 0, 0, 0, 0, 0, 0, 0x120, 0, 0, 0},                                      // 14
    {0x10000, 0x10000, 0x10000, 0x4000, 0, 0, 0, 0, 0, 0x40000, 0xA00, 0, 0, 0},                              // 15
    {0x10000, 0x10000, 0x10000, 0x4000, 0, 0, 0, 0, 0, 0x40000, 0xB00, 0x2000, 0, 0},                         // 16
    {0x10000, 0x10000, 0x10000, 0x10000, 0, 0, 0x4000, 0x10000, 0, 0, 0x200, 0, 0, 0},                        // 17
    {0x10000, 0x10000, 0x10000, 0x4000, 0x3000, 0, 0x4000, 0, 0, 0, 0x120, 0, 0x200, 0},                      // 18
    {0x10000, 0x10000, 0x10000, 0x20000, 0, 0, 0x20000, 0, 0, 0, 0x600, 0x8000, 0x2000, 0x10000},             // 19
    {0x10000, 0x10000, 0x10000, 0x10000, 0x20000, 0, 0x20000, 0x20000, 0, 0x2000, 0x20, 0, 0, 0},             // 20
    {0x10000, 0x10000, 0x10000, 0x4000, 0, 0, 0x4000, 0, 0, 0, 0x20, 0, 0, 0},                                // 21
    {0x10000, 0x10000, 0x10000, 0x10000, 0x8000, 0, 0x10000, 0, 0, 0x2000, 0xA0, 0, 0, 0},                    // 22
    {0x10000, 0x10000, 0x10000, 0x8000, 0x200, 0, 0x8000, 0, 0, 0, 0x160, 0, 0, 0},                           // 23
    {0x10000, 0x10000, 0x10000, 0x8000, 0, 0, 0x8000, 0, 0, 0, 0x120, 0, 0, 0x2000},                          // 24
    {0x10000, 0x10000, 0x10000, 0x8000, 0x10000, 0, 0x10000, 0, 0, 0, 0x300, 0x8000, 0x4000, 0x10000},        // 25
    {0x10000, 0x10000, 0x10000, 0x40000, 0x80000, 0, 0, 0, 0, 0, 0x100, 0x40000, 0, 0x20000},                 // 26
    {0x10000, 0x10000, 0x10000, 0x200000, 0, 0, 0x400000, 0, 0, 0x40000, 0x20, 0x40000, 0x30000, 0x21000},    // 27
    {0x10000, 0x10000, 0x10000, 0x40, 0, 0, 0, 0, 0, 0, 0x420, 0x10000, 0x800, 0x1000},                       // 28
    {0x10000, 0x10000, 0x10000, 0x4000, 0, 0, 0, 0, 0, 0, 0x20, 0, 0, 0},                                     // 29
    {0x10000, 0x10000, 0x10000, 0x40, 0, 0, 0, 0, 0, 0x820, 0x1040, 0, 0, 0},                                 // 30
    {0x10000, 0x10000, 0x10000, 0x40, 0, 0, 0, 0, 0, 0, 0x1A0, 0, 0, 0},                                      // 31
    {0x10000, 0x10000, 0x10000, 0x4000, 0x20000, 0, 0x20000, 0, 0, 0, 0x700, 0, 0, 0x2000},                   // 32
};

// Indexed by the variant of a type 14 packet. type_rule makes each value here a requirement, so
// the number of rows must match the highest variant it allows.
const DPacketVicVariant boardd_vic_variants[24] = {
    {1, 0, 0, {0xFF, 0x7E, 0x00, 0x00}}, {0, 0, 0, {0xFF, 0x7E, 0x00, 0x00}},  // 0, 1
    {2, 1, 3, {0xFF, 0x6E, 0x7E, 0x00}}, {0, 1, 3, {0xF3, 0xF3, 0xF3, 0xF3}},  // 2, 3
    {2, 1, 0, {0xF8, 0x7E, 0x00, 0x00}}, {2, 1, 0, {0xFF, 0xFF, 0x7F, 0x00}},  // 4, 5
    {0, 1, 3, {0xF3, 0xF3, 0xF3, 0xF3}}, {3, 1, 3, {0xFF, 0x60, 0x7E, 0x00}},  // 6, 7
    {0, 1, 3, {0xF3, 0xF3, 0xF3, 0xF3}}, {4, 1, 3, {0xF3, 0xF7, 0xF3, 0xF3}},  // 8, 9
    {4, 1, 3, {0xF3, 0xF7, 0xF3, 0xF3}}, {0, 1, 3, {0xFF, 0xF1, 0xF1, 0xF1}},  // 10, 11
    {3, 1, 3, {0xFF, 0x7E, 0x00, 0x00}}, {0, 1, 3, {0xF7, 0xF3, 0xF5, 0xF1}},  // 12, 13
    {0, 1, 3, {0xE3, 0xF3, 0xF3, 0xF3}}, {0, 1, 3, {0xE3, 0xF3, 0xF3, 0xF3}},  // 14, 15
    {0, 1, 3, {0xFF, 0x7E, 0x00, 0x00}}, {0, 1, 3, {0xF3, 0xF7, 0xF7, 0xFF}},  // 16, 17
    {2, 1, 3, {0xFF, 0x63, 0x7E, 0x00}}, {0, 1, 3, {0xF7, 0xF3, 0xF3, 0xF3}},  // 18, 19
    {0, 1, 3, {0xF3, 0xF3, 0xF3, 0xF3}}, {4, 1, 3, {0xF7, 0xF7, 0xF3, 0xF7}},  // 20, 21
    {0, 1, 3, {0xF7, 0xF7, 0xD5, 0xF3}}, {0, 1, 3, {0xF3, 0xF3, 0xF3, 0xF3}},  // 22, 23
};

// Views into the packet and not copies: they hold only while the packet's memory stays in place,
// and have to be bound again when boardd_packet changes.
BoarddRegion boardd_region[DPACKET_REGIONS];

namespace {

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The top byte is widened to unsigned before the shift, since a value of 0x80 or more would not
// fit a signed int.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// What a board type asks of the layout, the variant, the port bytes and option byte A.
struct TypeRule {
    int32_t layout = -1;        // required layout, -1 free
    int32_t max_variant = 255;  // highest variant allowed
    uint8_t ports[8] = {};      // required port bytes 8-15
    uint8_t port_mask = 0;      // bit i set: byte 8 + i is checked
    int32_t option_a = -1;      // required byte 40, -1 free
    int32_t option_b = -1;      // required byte 41, -1 free
};

void require_ports(TypeRule& r, uint8_t mask, std::initializer_list<uint8_t> bytes) {
    // Fills the ports from the first on and takes eight bytes at most. The mask must cover only
    // the bytes given: five bytes go with 0x1F.
    int i = 0;
    for (uint8_t b : bytes) r.ports[i++] = b;
    r.port_mask = mask;
}

// The rule row of a type for one variant (the variant is checked against max_variant
// afterwards; rows that depend on the variant read it only when it is in range).
TypeRule type_rule(int32_t type, int32_t v) {
    TypeRule r;
    switch (type) {
    case 10: r.max_variant = 1; break;
    case 14:
        r.max_variant = 23;
        // The variant comes unchecked from the packet, so it has to be tested before it picks a
        // row. A larger one gets a rule without these demands and is refused afterwards by
        // max_variant.
        if (v <= 23) {
            const DPacketVicVariant& row = boardd_vic_variants[v];
            r.layout = row.layout;
            require_ports(r, 0x0F, {row.ports[0], row.ports[1], row.ports[2], row.ports[3]});
            r.option_a = row.map;
            r.option_b = row.palette;
        }
        break;
    case 15: case 16: r.layout = 0; r.max_variant = 0; break;
    case 17: r.layout = 1; r.max_variant = 0; require_ports(r, 0xFF, {0, 0, 0x40, 0, 0, 0, 0, 0}); break;
    case 18: r.layout = 1; r.max_variant = 0; require_ports(r, 0xFF, {0xFF, 0xFF, 0xC9, 0, 0, 0, 0, 0}); break;
    case 19:
        r.layout = v == 0 ? 0 : 3;
        r.max_variant = 3;
        // Only the third byte depends on the variant: 0x1F for 0, 0x3F for 1 and 2, 0xBF for 3.
        // Bytes 5 to 7 stay unchecked.
        require_ports(r, 0x1F, {0xFF, 0xFF, static_cast<uint8_t>(v == 0 ? 0x1F : v == 3 ? 0xBF : 0x3F), 0xFF, 0xFE});
        break;
    case 20: r.layout = 0; r.max_variant = 0; require_ports(r, 0xFF, {0, 0, 0, 0x30, 0x40, 0, 0, 0}); break;
    case 21:
        r.layout = 1;
        r.max_variant = 1;
        if (v == 0) require_ports(r, 0xFF, {0xFF, 0xFD, 0xF3, 0, 0, 0, 0, 0});
        else require_ports(r, 0xFF, {0xFF, 0xFC, 0xF1, 0, 0, 0, 0, 0});
        break;
    case 22: r.layout = 1; r.max_variant = 0; require_ports(r, 0xFF, {0, 0, 0x80, 0, 0, 0, 0, 0}); break;
    case 23: {
        // The third and fourth port bytes for variants 0 to 2; variant 1, for example, needs 0xC0
        // and 0x00.
        static const uint8_t x[3] = {0xF6, 0xC0, 0xFF}, y[3] = {0xFF, 0x00, 0x7F};
        r.layout = 1;
        r.max_variant = 2;
        if (v <= 2) require_ports(r, 0xFF, {0xFF, 0xFF, x[v], y[v], 0, 0, 0, 0});
        break;
    }
    case 24: r.layout = 0; r.max_variant = 1; require_ports(r, 0xFF, {0xFF, 0xFF, 0x26, 0xFF, 0, 0, 0, 0}); break;
    case 25: r.layout = 0; r.max_variant = 0; require_ports(r, 0xFF, {0xFF, 0xFF, 0xFF, 0x9D, 0, 0, 0, 0}); break;
    case 26: r.layout = 0; r.max_variant = 0; require_ports(r, 0xFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xE7, 0x0F, 0xBF}); break;
    case 27: r.layout = 0; r.max_variant = 1; require_ports(r, 0xFF, {0xFF, 0xFF, 0xFF, 0, 0x80, 0, 0, 0}); break;
    case 28: {
        static const uint8_t scrambler[5] = {0x46, 0x40, 0x52, 0x4C, 0x40};
        r.layout = 0;
        r.max_variant = 4;
        require_ports(r, 0xFF, {0xFF, 0xFF, static_cast<uint8_t>(v == 0 ? 0x47 : 0x8D), 0x33,
                                static_cast<uint8_t>(v == 1 ? 0xE0 : 0x00), 0, 0, 0});
        // Each of the five variants demands its own option byte, so a packet whose variant and
        // option disagree is refused.
        if (v <= 4) r.option_a = scrambler[v];
        break;
    }
    case 29:
        r.layout = 0;
        r.max_variant = 4;
        // Variant 1 rests with bit 0x08 of the first port low, variant 2 with bit 0x01 of the
        // third; the others have both ports at 0xFF.
        require_ports(r, 0xFF, {static_cast<uint8_t>(v == 1 ? 0xF7 : 0xFF), 0xFF,
                                static_cast<uint8_t>(v == 2 ? 0xFE : 0xFF), 0, 0, 0, 0, 0});
        break;
    case 30: case 31: r.layout = 0; r.max_variant = 0; require_ports(r, 0xFF, {0, 0, 0, 0, 0, 0, 0, 0}); break;
    case 32: r.layout = 1; r.max_variant = 1; require_ports(r, 0xFF, {0, 0, 0, 0, 0, 0, 0, 0}); break;
    default: break;  // 1-9, 11, 12, 13: free (type 12's layout is rule 2)
    }
    return r;
}

// The eight header values the type (and variant) must carry.
DPacketTypeHeader expected_header(int32_t type, int32_t variant) {
    DPacketTypeHeader h = boardd_type_headers[type - 1];
    // Variant 1 of type 23 is the wide one: 288 pixels instead of 256.
    if (type == 23 && variant == 1) h.width = 288;
    // Here the whole row is replaced. The rate becomes 1933560 / 32226, exactly 60 Hz, where the
    // table's row gives about 60.11.
    if (type == 29 && variant == 4) h = {256, 224, 0, 0, 1933560, 0, 1933560, 32226};
    return h;
}

}  // namespace

// The header size plus all region sizes. Type 13 gives 256 + 3 * 65536 + 64 + 32 = 196960 bytes.
// An unknown type gives 0, which no real packet can have.
uint32_t boardd_packet_length(int32_t board_type) {
    if (board_type < 1 || board_type > DPACKET_TYPES) return 0;
    uint32_t n = DPACKET_HEADER_SIZE;
    for (uint32_t s : boardd_type_region_sizes[board_type - 1]) n += s;
    return n;
}

// The regions of type 27 alone come to about 7 MB, beyond the 4 MB that is enough for the others.
uint32_t boardd_packet_limit(int32_t board_type) { return board_type == 27 ? 0x800000u : 0x400000u; }

// Returns 1 for a packet that passes every step and 0 at the first failure, without saying which
// step it was. The steps build on each other: the length test makes the header readable, the type
// test makes the table indexes valid, and the region test keeps the pixel scan within the data.
// Nothing is changed or bound here.
int32_t boardd_check_packet(const uint8_t* data, uint32_t length, int32_t board_type) {
    // 1. Length and type.
    if (!data || length < DPACKET_HEADER_SIZE || board_type < 1 || board_type > DPACKET_TYPES) return 0;
    if (length > boardd_packet_limit(board_type)) return 0;
    // 2. Magic, type, layout, version.
    const uint8_t layout = data[DPK_LAYOUT], variant = data[DPK_VARIANT];
    if (std::memcmp(data, "Z834", 4) != 0 || data[DPK_TYPE] != board_type || layout > 3 || data[DPK_VERSION] != 1)
        return 0;
    if (board_type == 12 && layout != 3) return 0;
    // 3. Per-type layout, variant, port bytes and option bytes.
    const TypeRule rule = type_rule(board_type, variant);
    // Comes before the other demands of the rule, as type_rule leaves some of them out when the
    // variant is too high.
    if (variant > rule.max_variant) return 0;
    if (rule.layout >= 0 && layout != rule.layout) return 0;
    // Bits of the mask that are 0 leave their port byte free.
    for (int i = 0; i < 8; i++)
        if ((rule.port_mask >> i & 1) && data[DPK_PORTS + i] != rule.ports[i]) return 0;
    if (rule.option_a >= 0 && data[DPK_OPTION_A] != rule.option_a) return 0;
    if (rule.option_b >= 0 && data[DPK_OPTION_B] != rule.option_b) return 0;
    // 4. Limits of the geometry and clocks.
    const uint32_t width = le16(data + DPK_WIDTH), height = le16(data + DPK_HEIGHT);
    // Types 28 and 31 have frames of 1024 by 832 and 1024 by 768, far over the limits of the other
    // types.
    const bool vector_frame = board_type == 28 || board_type == 31;
    const uint32_t max_width = vector_frame ? 1024 : board_type < 15 ? 288 : 512;
    if (width < 1 || width > max_width || height < 1 || height > (vector_frame ? 832u : 256u)) return 0;
    if (le16(data + DPK_X_OFFSET) > 32 || le16(data + DPK_Y_OFFSET) > 32) return 0;
    const uint32_t main_clock = le32(data + DPK_MAIN_CLOCK);
    // The main clock has a lower limit, the second one has none: 0 is accepted here, and many rows
    // of the table demand it.
    if (main_clock < 1000000 || main_clock > 8000000 || le32(data + DPK_SECOND_CLOCK) > 6000000) return 0;
    // 5. The header values of the type's row.
    const DPacketTypeHeader want = expected_header(board_type, variant);
    // Both arrays list the fields in the same order and as 32-bit values, which lets a single
    // comparison cover all eight.
    const uint32_t have[8] = {width, height, le16(data + DPK_X_OFFSET), le16(data + DPK_Y_OFFSET), main_clock,
                              le32(data + DPK_SECOND_CLOCK), le32(data + DPK_RATE_NUM), le32(data + DPK_RATE_DEN)};
    const uint32_t need[8] = {want.width, want.height, want.x_offset, want.y_offset,
                              want.main_clock, want.second_clock, want.rate_num, want.rate_den};
    if (std::memcmp(have, need, sizeof have) != 0) return 0;
    // 6. Regions back to back from offset 256, each of the type's size; pixels below 16.
    uint32_t end = DPACKET_HEADER_SIZE;
    for (int32_t i = 0; i < DPACKET_REGIONS; i++) {
        const uint8_t* e = data + DPK_REGION_TABLE + 8 * i;
        const uint32_t offset = le32(e), size = le32(e + 4);
        // Each region must start exactly where the one before it ended, so regions cannot overlap,
        // leave gaps or change order. An empty region repeats the running end as its offset.
        if (size != boardd_type_region_sizes[board_type - 1][i] || offset != end) return 0;
        // Written as a subtraction because offset + size could wrap around in 32 bits and look
        // small.
        if (offset > length || size > length - offset) return 0;
        end = offset + size;
        // Regions 3 to 8 hold pixels with values 0 to 15, except for region 4 of type 12, which is
        // exempt from both tests.
        const bool pixels = i >= 3 && i <= 8 && !(board_type == 12 && i == 4);
        if (pixels && (size % 64 != 0 || !bytes_below_pow2(data + offset, size, 16))) return 0;
    }
    // 7. Nothing after region 13.
    if (end != length) return 0;
    // 8. Sizes of the fixed regions (every table row satisfies them; kept as the guard
    // the driver's 64 KB copies rely on).
    const uint32_t* sizes = boardd_type_region_sizes[board_type - 1];
    if (sizes[0] < 0x10000 || sizes[1] != sizes[0] || sizes[2] != 0x10000 || sizes[3] < 64 || sizes[10] < 32)
        return 0;
    return 1;
}

// Takes offset and size from the table as they stand, so the packet must have passed
// boardd_check_packet. A null packet or a region number outside the table gives an empty view.
BoarddRegion boardd_region_view(const uint8_t* packet, int32_t r) {
    if (!packet || r < 0 || r >= DPACKET_REGIONS) return {nullptr, 0};
    const uint8_t* e = packet + DPK_REGION_TABLE + 8 * r;
    return {packet + le32(e), le32(e + 4)};
}

// Call it again after boardd_packet changes. With a null packet all views become empty.
void boardd_packet_bind() {
    for (int32_t r = 0; r < DPACKET_REGIONS; r++) boardd_region[r] = boardd_region_view(boardd_packet, r);
}

void boardd_packet_init() {
    for (BoarddRegion& r : boardd_region) r = {nullptr, 0};
}

// Without a packet, or past the header, this and the two wider readers give 0, which cannot be
// told apart from a stored 0.
uint8_t boardd_hdr_u8(uint32_t offset) {
    return boardd_packet && offset < DPACKET_HEADER_SIZE ? boardd_packet[offset] : 0;
}
uint16_t boardd_hdr_u16(uint32_t offset) {
    // The whole value has to lie within the header: 254 is the last offset that works here, and
    // 252 for the 32-bit reader.
    return boardd_packet && offset + 2 <= DPACKET_HEADER_SIZE ? le16(boardd_packet + offset) : 0;
}
uint32_t boardd_hdr_u32(uint32_t offset) {
    return boardd_packet && offset + 4 <= DPACKET_HEADER_SIZE ? le32(boardd_packet + offset) : 0;
}

// Not always the header's byte: up to type 28 only types 14 and 19 report their variant and the
// others report 0. Code that needs the real byte of such a type reads DPK_VARIANT itself, as
// boardd_map_inputs does.
uint8_t boardd_variant() {
    if (boardd_board_type <= 28 && boardd_board_type != 14 && boardd_board_type != 19) return 0;
    return boardd_hdr_u8(DPK_VARIANT);
}

bool boardd_has_analog_input() {
    if (!boardd_packet) return false;
    // The same condition under which kick48_inputs lets the mouse and the stick turn the dial.
    if (boardd_board_type == 19) return boardd_hdr_u8(DPK_VARIANT) != 0;
    if (boardd_board_type == 28) return boardd_hdr_u8(DPK_VARIANT) >= 2;
    return boardd_board_type == 30;
}

// The packet's rate ratio; the check guarantees a non-zero denominator. Without a
// packet the default 60 Hz stands in (no caller asks then).
double boardd_frame_rate() {
    const uint32_t den = boardd_hdr_u32(DPK_RATE_DEN);
    if (!boardd_packet || den == 0) return 60.0;
    // Dividing as double keeps the fraction: 60606061 / 1000000 gives 60.606061 Hz, where integers
    // would give 60.
    return static_cast<double>(boardd_hdr_u32(DPK_RATE_NUM)) / static_cast<double>(den);
}

// Depends on the board type alone, so it works without a packet. Types 15 and 16 differ here: the
// first has two buses, the second gets 0 like the types not listed.
int32_t boardd_audio_buses() {
    if (boardd_board_type == 12) return 4;
    if (boardd_board_type == 15 || boardd_board_type == 27) return 2;
    return 0;
}
