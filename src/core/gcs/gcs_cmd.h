// Directive handlers, one file per directive group (gcs_cmd_<group>.cpp).
// A handler takes no argument (the folder directives share gcs_cmd_path, which
// takes the folder kind), reads its parameters from gcs_params, changes global
// state and ends the run through gcs_fail on any error.
//
// Every directive of the dispatch table runs; what the directives record is read
// by the board drivers, renderers and sound set-up, whose own limits their
// headers list.
#pragma once

#include <cstdint>

// gcs_cmd_graphics.cpp: Graphics ROM and display directives: tile and sprite ROMs, viewport, vertical, road graphics.
void gcs_cmd_viewport();
void gcs_cmd_scrsize();
void gcs_cmd_scrload();
void gcs_cmd_objsize();
void gcs_cmd_objload();
void gcs_cmd_objat();
void gcs_cmd_objoffs();
void gcs_cmd_vertical();
void gcs_cmd_reversebgpage();
void gcs_cmd_objload2();
void gcs_cmd_32bitobj();
void gcs_cmd_grscrload();
void gcs_cmd_inversedtile();
void gcs_cmd_tilehimask();
void gcs_cmd_objloadslice();

// gcs_cmd_boards8.cpp: 8-bit board directives and their data packets.
void gcs_cmd_boardd();
void gcs_cmd_ddata();
void gcs_cmd_boardg();
void gcs_cmd_gdata();
void gcs_cmd_boardz();
void gcs_cmd_zdata();
void gcs_cmd_boarde();
void gcs_cmd_edata();
void gcs_cmd_board1();
void gcs_cmd_s1data();
// The packet check of the G-80 ('g'), Zaxxon ('z'), System E ('e') and System 1/2
// ('1') data lines on a packet in memory: null when the kind accepts it, else the
// script error's token. The data lines apply it to the file they load.
const char* gcs_packet8_check(char family, const uint8_t* p, uint32_t size, int32_t kind);

// gcs_cmd_boards68k.cpp: System C/C2, Mega-Play, System 24 and road/X/Y board directives.
void gcs_cmd_boardmp();
void gcs_cmd_mpbios();
void gcs_cmd_board24();
void gcs_cmd_s24data();
void gcs_cmd_boardc2();
void gcs_cmd_yboard();
void gcs_cmd_ysize();
void gcs_cmd_yload();
void gcs_cmd_xboard();
void gcs_cmd_xroad();
void gcs_cmd_outboard();
void gcs_cmd_outdata();
void gcs_cmd_hangboard();
void gcs_cmd_hangdata();

// gcs_cmd_sound.cpp: Sound directives: sound modes, code ranges, sound Z80, FM chips, speech.
void gcs_cmd_c2samples();
void gcs_cmd_sound();
void gcs_cmd_sfxrange();
void gcs_cmd_bgmrange();
void gcs_cmd_bgm();
void gcs_cmd_voicerange();
void gcs_cmd_z80load();
void gcs_cmd_z80data();
void gcs_cmd_z80com();
void gcs_cmd_z80patch();
void gcs_cmd_ym2151();
void gcs_cmd_ym2203();
void gcs_cmd_ym3438();
void gcs_cmd_s18sound();
void gcs_cmd_updstream();
void gcs_cmd_mcu7751();
void gcs_cmd_speech();
// The sound directives' own state back to its start (the firmware CRC not logged yet);
// called by gcs_init.
void gcs_sound_init();

// gcs_cmd_input.cpp: Identity, input and display directives: end, shortname, DIP switches, controls, system.
void gcs_cmd_system();
void gcs_cmd_end();
void gcs_cmd_gamenumber();
void gcs_cmd_shortname();
void gcs_cmd_analogstick();
void gcs_cmd_diplist();
void gcs_cmd_dipswitch();
void gcs_cmd_labelgen();
void gcs_cmd_labeljoy();
void gcs_cmd_defaultgcs();
void gcs_cmd_nordtsc();
void gcs_cmd_frame();
void gcs_cmd_mouse();
void gcs_cmd_leds();

// gcs_cmd_memory.cpp: CPU memory directives: game, romsize, defram, mapram, dup, patchcode, saverom, loaddata, specialfunc, commonarea, saveextra, defmappedram.
void gcs_cmd_game();
void gcs_cmd_romsize();
void gcs_cmd_defram();
void gcs_cmd_mapram();
void gcs_cmd_patchcode();
void gcs_cmd_dup();
void gcs_cmd_saverom();
void gcs_cmd_loaddata();
void gcs_cmd_defmappedram();
void gcs_cmd_specialfunc();
void gcs_cmd_commonarea();
void gcs_cmd_saveextra();

// gcs_cmd_rom.cpp: ROM loading directives: romload, zip and the six folder directives.
void gcs_cmd_romload();
void gcs_cmd_zip();
void gcs_cmd_path(int32_t folder_kind);

// gcs_cmd_define.cpp: The define directive (hardware symbols).
void gcs_cmd_define();

// gcs_cmd_board16.cpp: System 16, System 18 and pre-System 16 board, key and microcontroller directives.
void gcs_cmd_pre16();
void gcs_cmd_specialforshangon();
void gcs_cmd_s16a();
void gcs_cmd_board5358();
void gcs_cmd_preboard();
void gcs_cmd_wb3mcu();
void gcs_cmd_i8751();
void gcs_cmd_board5797();
void gcs_cmd_b12profile();
void gcs_cmd_board5521();
void gcs_cmd_s18controls();
void gcs_cmd_board18();
void gcs_cmd_board16c();
void gcs_cmd_fd1089a();
void gcs_cmd_fd1089b();
void gcs_cmd_fd1094();
void gcs_cmd_board16a();
