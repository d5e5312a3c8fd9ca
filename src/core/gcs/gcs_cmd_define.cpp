// The define directive: ties one of 56 hardware symbols to a value.
#include "core/gcs/gcs_cmd_define.h"

#include <cstring>

#include "core/gcs/directive_util.h"
#include "core/gcs/gcs.h"
#include "core/gcs/gcs_cmd.h"
#include "core/rom/rom_memory.h"
#include "core/config/settings.h"
#include "cpu68k/m68k.h"
#include "sound/sound_seam.h"

const char* const gcs_define_symbols[GCS_DEFINE_SYMBOLS] = {
    "txt", "vid", "pal", "spr", "io", "iopl1", "iopl2", "iogen", "iods1", "iods2",
    "reghsfg", "regvsfg", "regbs", "reghsbg", "regvsbg", "regpsfg", "regpsbg", "regscract",
    "fakeio", "soundbank", "ext", "reghsbg2", "regvsbg2", "regpsbg2", "reghsbg3", "regvsbg3",
    "regpsbg3", "regsplit0", "regsplit1", "bgtextmode", "bgcolormode", "bgpriority",
    "fgpriority", "dactype", "bgxoffset", "sprxoffset", "regsplit2", "regsplit3", "bglayer",
    "regscract18", "txtoffset", "regscractsega3d", "loopedsample", "xres", "yres",
    "vertical_xres", "vertical_yres", "iopl3", "soundcard", "secondroadon", "z80speed",
    "brightness", "sprpal", "tilepal", "soundsubboard", "s16bvideo"};

uint8_t gcs_def_txt, gcs_def_vid, gcs_def_pal, gcs_def_spr, gcs_def_io, gcs_def_ext;
uint8_t* gcs_def_vid_ptr;
uint8_t* gcs_def_spr_ptr;
uint8_t *gcs_def_reghsfg, *gcs_def_regvsfg, *gcs_def_regbs, *gcs_def_reghsbg, *gcs_def_regvsbg;
uint8_t *gcs_def_regpsfg, *gcs_def_regpsbg, *gcs_def_reghsbg2, *gcs_def_regvsbg2, *gcs_def_regpsbg2;
uint8_t *gcs_def_reghsbg3, *gcs_def_regvsbg3, *gcs_def_regpsbg3;
uint8_t *gcs_def_regsplit0, *gcs_def_regsplit1, *gcs_def_regsplit2, *gcs_def_regsplit3;
uint8_t* gcs_def_secondroadon;
uint32_t gcs_def_regscract, gcs_def_regscract18, gcs_def_regscractsega3d;
uint16_t gcs_def_iopl1, gcs_def_iopl2, gcs_def_iopl3;
uint16_t gcs_def_iogen, gcs_def_iods1, gcs_def_iods2, gcs_def_txtoffset;
uint16_t gcs_def_sprpal, gcs_def_tilepal;
uint8_t gcs_def_bgtextmode, gcs_def_bgcolormode, gcs_def_bgpriority, gcs_def_fgpriority;
uint8_t gcs_def_bglayer, gcs_def_dactype, gcs_def_z80speed;
int32_t gcs_def_bgxoffset, gcs_def_sprxoffset, gcs_def_brightness, gcs_def_s16bvideo;
uint8_t gcs_def_io_defined;

namespace {

// Where each symbol's value goes, in the order of gcs_define_symbols.
enum Kind : uint8_t { BANK, REG, ADDR, U16, U8, I32, SPECIAL };
struct Target {
    Kind kind;
    void* value;
};

const Target targets[GCS_DEFINE_SYMBOLS] = {
    {BANK, &gcs_def_txt}, {SPECIAL, nullptr} /*vid*/, {BANK, &gcs_def_pal}, {SPECIAL, nullptr} /*spr*/,
    {SPECIAL, nullptr} /*io*/, {U16, &gcs_def_iopl1}, {U16, &gcs_def_iopl2}, {U16, &gcs_def_iogen},
    {U16, &gcs_def_iods1}, {U16, &gcs_def_iods2}, {REG, &gcs_def_reghsfg}, {REG, &gcs_def_regvsfg},
    {REG, &gcs_def_regbs}, {REG, &gcs_def_reghsbg}, {REG, &gcs_def_regvsbg}, {REG, &gcs_def_regpsfg},
    {REG, &gcs_def_regpsbg}, {ADDR, &gcs_def_regscract}, {SPECIAL, nullptr} /*fakeio*/,
    {SPECIAL, nullptr} /*soundbank*/, {BANK, &gcs_def_ext}, {REG, &gcs_def_reghsbg2},
    {REG, &gcs_def_regvsbg2}, {REG, &gcs_def_regpsbg2}, {REG, &gcs_def_reghsbg3},
    {REG, &gcs_def_regvsbg3}, {REG, &gcs_def_regpsbg3}, {REG, &gcs_def_regsplit0},
    {REG, &gcs_def_regsplit1}, {U8, &gcs_def_bgtextmode}, {U8, &gcs_def_bgcolormode},
    {U8, &gcs_def_bgpriority}, {U8, &gcs_def_fgpriority}, {U8, &gcs_def_dactype},
    {I32, &gcs_def_bgxoffset}, {I32, &gcs_def_sprxoffset}, {REG, &gcs_def_regsplit2},
    {REG, &gcs_def_regsplit3}, {U8, &gcs_def_bglayer}, {ADDR, &gcs_def_regscract18},
    {U16, &gcs_def_txtoffset}, {ADDR, &gcs_def_regscractsega3d}, {SPECIAL, nullptr} /*loopedsample*/,
    {SPECIAL, nullptr} /*xres*/, {SPECIAL, nullptr} /*yres*/, {SPECIAL, nullptr} /*vertical_xres*/,
    {SPECIAL, nullptr} /*vertical_yres*/, {U16, &gcs_def_iopl3}, {SPECIAL, nullptr} /*soundcard*/,
    {REG, &gcs_def_secondroadon}, {U8, &gcs_def_z80speed}, {I32, &gcs_def_brightness},
    {U16, &gcs_def_sprpal}, {U16, &gcs_def_tilepal}, {SPECIAL, nullptr} /*soundsubboard*/,
    {I32, &gcs_def_s16bvideo}};

void define_special(const char* name, uint32_t v) {
    uint8_t bank = static_cast<uint8_t>(v);
    if (!std::strcmp(name, "vid")) {
        gcs_def_vid = bank;
        gcs_def_vid_ptr = m68k_bank_ptr[bank];
    } else if (!std::strcmp(name, "spr")) {
        gcs_def_spr = bank;
        gcs_def_spr_ptr = m68k_bank_ptr[bank];
    } else if (!std::strcmp(name, "io")) {
        // Plain reads and byte/word writes; a long write is dropped. Every bit no
        // control drives reads as released (active low).
        gcs_def_io = bank;
        gcs_def_io_defined = 1;
        gcs_install_ram_handlers(bank);
        m68k_write_long_table[bank] = m68k_read_byte_ff;
        if (m68k_bank_ptr[bank] && m68k_bank_ptr[bank] != m68k_unmapped_block) std::memset(m68k_bank_ptr[bank], 0xFF, 0x10000);
    } else if (!std::strcmp(name, "soundbank")) {
        m68k_write_byte_table[bank] = m68k_write_byte_soundcmd;
    } else if (!std::strcmp(name, "loopedsample")) {
        snd_bgm_codes[bank] = 1;
    } else if (!std::strcmp(name, "xres")) {
        Settings.xres = static_cast<int16_t>(v);
    } else if (!std::strcmp(name, "yres")) {
        Settings.yres = static_cast<int16_t>(v);
    } else if (!std::strcmp(name, "vertical_xres")) {
        Settings.xres_vert = static_cast<int16_t>(v);
    } else if (!std::strcmp(name, "vertical_yres")) {
        Settings.yres_vert = static_cast<int16_t>(v);
    } else if (!std::strcmp(name, "soundcard")) {
        Settings.soundcard = static_cast<int8_t>(v);
    } else if (!std::strcmp(name, "soundsubboard")) {
        snd_subboard = bank;
    }
    // fakeio: accepted, no effect.
}

}  // namespace

int gcs_define_find(const char* name) {
    for (int i = 0; i < GCS_DEFINE_SYMBOLS; i++)
        if (!std::strcmp(name, gcs_define_symbols[i])) return i;
    return -1;
}

void gcs_define_init() {
    gcs_def_txt = gcs_def_vid = gcs_def_pal = gcs_def_spr = gcs_def_io = gcs_def_ext = 0;
    gcs_def_vid_ptr = gcs_def_spr_ptr = nullptr;
    for (const Target& t : targets)
        if (t.kind == REG) *static_cast<uint8_t**>(t.value) = nullptr;
    gcs_def_regscract = gcs_def_regscract18 = gcs_def_regscractsega3d = 0;
    gcs_def_iopl1 = gcs_def_iopl2 = gcs_def_iopl3 = 0xFFFF;
    gcs_def_iogen = 0x1001;
    gcs_def_iods1 = 0x2003;
    gcs_def_iods2 = 0x2001;
    gcs_def_txtoffset = 0;
    gcs_def_sprpal = 0x800;
    gcs_def_tilepal = 0;
    gcs_def_bgtextmode = gcs_def_bgcolormode = gcs_def_dactype = 0;
    gcs_def_bgpriority = 0x18;
    gcs_def_fgpriority = 0x20;
    gcs_def_bglayer = 0x8F;
    gcs_def_z80speed = 2;
    gcs_def_bgxoffset = gcs_def_sprxoffset = gcs_def_brightness = gcs_def_s16bvideo = 0;
    gcs_def_io_defined = 0;
}

void gcs_cmd_define() {
    int i = gcs_define_find(gcs_params.text[0]);
    if (i < 0) gcs_fail("DEFINE_NAME");  // the validator refuses it before this runs
    uint32_t v = gcs_parse_number(gcs_params.text[1]);
    const Target& t = targets[i];
    switch (t.kind) {
    case BANK: *static_cast<uint8_t*>(t.value) = static_cast<uint8_t>(v); break;
    case REG: *static_cast<uint8_t**>(t.value) = gcs_host_pointer(v); break;
    case ADDR: *static_cast<uint32_t*>(t.value) = v; break;
    case U16: *static_cast<uint16_t*>(t.value) = static_cast<uint16_t>(v); break;
    case U8: *static_cast<uint8_t*>(t.value) = static_cast<uint8_t>(v); break;
    case I32: *static_cast<int32_t*>(t.value) = static_cast<int32_t>(v); break;
    case SPECIAL: define_special(gcs_define_symbols[i], v); break;
    }
}

namespace {
// The initial values hold from process start.
const bool defaults_set = (gcs_define_init(), true);
}  // namespace
