; VELDRANE demo game for the System E board (kind 2), written for this project.
;
; Display processor A draws a landscape that scrolls to the left in three bands at
; their own speeds (sky, mountains, hills and ground: the scroll register is set again
; as the picture reaches each band); processor B, laid over it, holds the title and
; score text and the sprites: the player's ship, its laser shot and four drifting orbs
; that burst when shot. Tone chip 0 plays a three-voice tune, tone chip 1 the effects
; (laser, orb blown up, ship bumped). Player 1's stick or arrow keys move the ship,
; button 1 fires; left alone for three seconds, an autopilot flies the ship.
;
; The tables (palettes, tiles, map, font, sprites, tune) come from demo_data.asm,
; which tools/demo_gen.py makes out of graphics.txt and tune.txt.

CTRL_A:     equ 0xbb            ; display processor A: control/status, data below
DATA_A:     equ 0xba
CTRL_B:     equ 0xbf            ; display processor B (its frame interrupt drives us)
DATA_B:     equ 0xbe
PSG_MUSIC:  equ 0x7b            ; tone chip 0
PSG_FX:     equ 0x7f            ; tone chip 1
PLAYER1:    equ 0xe1            ; active low: up, down, left, right, button 1, 2
LINE_PORT:  equ 0x7e            ; the line being drawn
MOUNTAIN_LINE: equ 80           ; the landscape's bands: sky, mountains, hills and ground
HILL_LINE:  equ 128

NAME_TABLE: equ 0x3800
SAT:        equ 0x3f00
SPRITE_VRAM: equ 0x2000
ORBS:       equ 4
BURST_FRAMES: equ 16
IDLE_FRAMES: equ 180            ; no input this long: the autopilot flies
HOME_X:     equ 40              ; where the ship starts and the autopilot keeps it
SLOTS:      equ 8               ; sprite slots in the table copied each frame

; ---- RAM ----------------------------------------------------------------------------
vblank:     equ 0xc000          ; set by the frame interrupt
frame:      equ 0xc001          ; 16-bit frame count
player_x:   equ 0xc004
player_y:   equ 0xc005
shot_on:    equ 0xc006
shot_x:     equ 0xc007
shot_y:     equ 0xc008
fire_prev:  equ 0xc009
score:      equ 0xc00a          ; 4 BCD digits, low byte first
score_dirty: equ 0xc00c
rng:        equ 0xc00d
tune_ptr:   equ 0xc00e
tune_wait:  equ 0xc010
vol:        equ 0xc011          ; attenuation of the three music voices
fx_laser:   equ 0xc014          ; frames left of each effect
fx_boom:    equ 0xc015
fx_bump:    equ 0xc016
input:      equ 0xc017          ; player 1, active high
idle:       equ 0xc018          ; frames without input, up to IDLE_FRAMES
orb_table:  equ 0xc020          ; ORBS records: x, y, dy, speed
sat_y:      equ 0xc040          ; SLOTS sprite y values
sat_xt:     equ 0xc050          ; SLOTS (x, tile) pairs

    org 0
    di
    ld sp,0xfff0
    im 1
    jp start

    ds 0x38 - $, 0xff           ; (z80asm's org does not pad the output)
irq:
    push af
    in a,(CTRL_B)               ; reading the status releases the interrupt
    ld a,1
    ld (vblank),a
    pop af
    ei
    reti

    ds 0x66 - $, 0xff
    retn

start:
    ld hl,0xc000                ; clear the variables
    ld de,0xc001
    ld bc,0xff
    ld (hl),0
    ldir
    call sound_off
    ld c,CTRL_A
    ld hl,regs
    call set_regs
    ld c,CTRL_B
    ld hl,regs
    call set_regs
    ld c,CTRL_A
    call clear_vram
    ld c,CTRL_B
    call clear_vram

    ; processor A: landscape colours, tiles and map
    ld c,CTRL_A
    ld e,0
    ld hl,pal_a
    call load_colours
    ld e,16
    ld hl,pal_s
    call load_colours
    ld hl,0
    call vram_address
    ld hl,tiles_a
    ld de,TILES_A_BYTES
    call copy_out
    ld hl,NAME_TABLE
    call vram_address
    ld hl,map_a
    ld de,24*32
map_loop:
    ld a,(hl)
    out (DATA_A),a
    xor a
    out (DATA_A),a
    inc hl
    dec de
    ld a,d
    or e
    jr nz,map_loop
    ld hl,SAT                   ; no sprites on A
    call vram_address
    ld a,0xd0
    out (DATA_A),a

    ; processor B: text colours, font, sprites, the text
    ld c,CTRL_B
    ld e,0
    ld hl,pal_b
    call load_colours
    ld e,16
    ld hl,pal_s
    call load_colours
    ld hl,FONT_FIRST*32
    call vram_address
    ld hl,font
    ld de,FONT_BYTES
    call copy_out
    ld hl,BIG_FIRST*32
    call vram_address
    ld hl,big_tiles
    ld de,BIG_BYTES
    call copy_out
    ld hl,SPRITE_VRAM
    call vram_address
    ld hl,sprites
    ld de,SPRITE_BYTES
    call copy_out
    ld hl,texts
text_loop:
    ld e,(hl)                   ; name-table address, attribute, text, 0
    inc hl
    ld d,(hl)
    inc hl
    ld a,d
    or e
    jr z,text_done
    ld b,(hl)
    inc hl
    call print
    jr text_loop
text_done:
    ld de,NAME_TABLE + 1*row + 32 - TITLE_COLUMNS
    ld hl,title_rows            ; the big title: two rows, centred
    call title_row
    ld de,NAME_TABLE + 2*row + 32 - TITLE_COLUMNS
    call title_row

    ; the game
    ld a,HOME_X
    ld (player_x),a
    ld a,96
    ld (player_y),a
    ld a,0x5a
    ld (rng),a
    ld a,1
    ld (score_dirty),a
    ld (tune_wait),a
    ld hl,tune
    ld (tune_ptr),hl
    ld a,15
    ld (vol),a
    ld (vol+1),a
    ld (vol+2),a
    ld ix,orb_table
    ld b,ORBS
    ld a,120                    ; first orbs spread over the right half
orb_init:
    ld (ix+0),a
    push af
    call orb_new_course
    ld de,4
    add ix,de
    pop af
    add a,36
    djnz orb_init

    ld a,0x40                   ; display on
    out (CTRL_A),a
    ld a,0x81
    out (CTRL_A),a
    ld a,0x62                   ; display on, frame interrupt, 8x16 sprites
    out (CTRL_B),a
    ld a,0x81
    out (CTRL_B),a
    ei

main:
    halt
    ld a,(vblank)
    or a
    jr z,main
    xor a
    ld (vblank),a
    di
    call video_update
    ei
    call move_player
    call move_shot
    call move_orbs
    call build_sprites
    call music
    call effects
    ld hl,(frame)
    inc hl
    ld (frame),hl
    ld b,1                      ; mountains at half the ground's speed
    call scroll_of
    ld c,MOUNTAIN_LINE
    call scroll_at_line
    ld b,0                      ; hills and ground: one pixel a frame
    call scroll_of
    ld c,HILL_LINE
    call scroll_at_line
    jr main

; A = the scroll of a band moving one pixel every 2^B frames (to the left).
scroll_of:
    ld hl,(frame)
    inc b
    jr scroll_count
scroll_halve:
    srl h
    rr l
scroll_count:
    djnz scroll_halve
    ld a,l
    neg
    ret

; A = horizontal scroll of processor A from the line C on: waits for the new frame,
; then for that line (port 0x7e gives the line being drawn), then sets it.
scroll_at_line:
    ld b,a
scroll_wait_frame:
    in a,(LINE_PORT)
    cp c
    jr nc,scroll_wait_frame
scroll_wait_line:
    in a,(LINE_PORT)
    cp c
    jr c,scroll_wait_line
    ld a,b
set_scroll:
    out (CTRL_A),a
    ld a,0x88
    out (CTRL_A),a
    ret

; ---- display ------------------------------------------------------------------------

; C = control port, HL = table of (value, 0x80 + register) pairs ending with 0.
set_regs:
    ld a,(hl)
    inc hl
    ld b,(hl)
    inc hl
    bit 7,b
    ret z
    out (c),a
    out (c),b
    jr set_regs

regs:
    db 0x00,0x80, 0x00,0x81, 0xff,0x82, 0xff,0x83, 0xff,0x84, 0xff,0x85
    db 0xff,0x86, 0x00,0x87, 0x00,0x88, 0x00,0x89, 0xff,0x8a, 0,0

; C = control port, HL = address: the next data bytes go to video RAM there.
vram_address:
    out (c),l
    ld a,h
    or 0x40
    out (c),a
    ret

; C = control port, E = colour number, HL = 16 colours.
load_colours:
    out (c),e
    ld a,0xc0
    out (c),a
    dec c
    ld b,16
    otir
    inc c
    ret

; C = control port, HL = source, DE = byte count (after vram_address).
copy_out:
    dec c
copy_loop:
    outi
    dec de
    ld a,d
    or e
    jr nz,copy_loop
    inc c
    ret

; C = control port: all 16 KB of video RAM to 0.
clear_vram:
    ld hl,0
    call vram_address
    dec c
    ld de,0x4000
clear_loop:
    xor a
    out (c),a
    dec de
    ld a,d
    or e
    jr nz,clear_loop
    inc c
    ret

; Processor B's text: DE = name-table address, B = attribute, HL = text ending with 0.
; Returns HL past the 0.
print:
    call name_address
print_loop:
    ld a,(hl)
    inc hl
    or a
    ret z
    out (DATA_B),a
    ld a,b
    out (DATA_B),a
    jr print_loop

; DE = processor B address: the next data bytes go there.
name_address:
    ld a,e
    out (CTRL_B),a
    ld a,d
    or 0x40
    out (CTRL_B),a
    ret

; DE = name-table address, HL = TITLE_COLUMNS tile numbers. Returns HL past them.
title_row:
    call name_address
    ld b,TITLE_COLUMNS
title_loop:
    ld a,(hl)
    inc hl
    out (DATA_B),a
    xor a
    out (DATA_B),a
    djnz title_loop
    ret

row:        equ 64              ; name-table bytes a row
SCORE_AT:   equ NAME_TABLE + 21*row + 7*2
texts:
    dw NAME_TABLE + 3*row + 10*2
    db 0x08,"ARCADE DEMO",0
    dw NAME_TABLE + 21*row + 1*2
    db 0x08,"SCORE",0
    dw NAME_TABLE + 22*row + 4*2
    db 0x08,"ARROWS MOVE   CTRL FIRES",0
    dw 0

; The title's colours, one every four frames.
title_colours:
    db 0x0f,0x0b,0x07,0x03,0x13,0x23,0x33,0x32,0x31,0x30,0x34,0x3c,0x2c,0x1c,0x0c,0x0e

; Sprite table, landscape scroll, title colour and score into the display processors.
video_update:
    ld c,CTRL_B
    ld hl,SAT
    call vram_address
    ld hl,sat_y
    ld b,SLOTS
    dec c
    otir
    inc c
    ld hl,SAT+128
    call vram_address
    ld hl,sat_xt
    ld b,2*SLOTS
    dec c
    otir
    ld b,2                      ; the sky band: a quarter of the ground's speed
    call scroll_of
    call set_scroll
    ld a,1                      ; text colour 1 of processor B
    out (CTRL_B),a
    ld a,0xc0
    out (CTRL_B),a
    ld a,(frame)
    rrca
    rrca
    and 15
    ld e,a
    ld d,0
    ld hl,title_colours
    add hl,de
    ld a,(hl)
    out (DATA_B),a
    ld a,(score_dirty)
    or a
    ret z
    xor a
    ld (score_dirty),a
    ld de,SCORE_AT
    call name_address
    ld a,(score+1)
    call put_bcd
    ld a,(score)
put_bcd:                        ; two digits of A, attribute 0x08
    push af
    rrca
    rrca
    rrca
    rrca
    call put_digit
    pop af
put_digit:
    and 15
    add a,'0'
    out (DATA_B),a
    ld a,0x08
    out (DATA_B),a
    ret

; ---- game ---------------------------------------------------------------------------

move_player:
    in a,(PLAYER1)
    cpl
    and 0x3f
    ld (input),a
    ld b,a
    ld hl,idle
    or a
    jr z,no_input
    ld (hl),0
    jr steer
no_input:
    ld a,(hl)
    cp IDLE_FRAMES
    jr nc,autopilot
    inc (hl)
    jr steer
autopilot:                      ; back to x = HOME_X, follow orb 0 up and down,
    ld a,(player_x)             ; fire when level with it
    ld b,0
    cp HOME_X
    jr z,auto_level
    ld b,4                      ; left
    jr nc,auto_level
    ld b,8                      ; right
auto_level:
    ld a,(orb_table+1)
    ld c,a
    ld a,(player_y)
    sub c
    jr z,steer_fire
    ld c,1                      ; up
    jr nc,auto_dir
    ld c,2                      ; down
auto_dir:
    call absolute
    ld e,a
    ld a,b
    or c
    ld b,a
    ld a,e
    cp 8
    jr nc,steer
steer_fire:
    ld a,(frame)                ; a press every 8 frames
    and 4
    rlca
    rlca
    or b
    ld b,a
steer:
    ld hl,player_y
    bit 0,b
    jr z,not_up
    ld a,(hl)
    cp 30
    jr c,not_up
    sub 2
    ld (hl),a
not_up:
    bit 1,b
    jr z,not_down
    ld a,(hl)
    cp 158
    jr nc,not_down
    add a,2
    ld (hl),a
not_down:
    ld hl,player_x
    bit 2,b
    jr z,not_left
    ld a,(hl)
    cp 10
    jr c,not_left
    sub 2
    ld (hl),a
not_left:
    bit 3,b
    jr z,not_right
    ld a,(hl)
    cp 224
    jr nc,not_right
    add a,2
    ld (hl),a
not_right:
    ld a,(fire_prev)            ; fire on the press, one shot at a time
    ld c,a
    ld a,b
    and 0x10
    ld (fire_prev),a
    ret z
    cp c
    ret z
    ld a,(shot_on)
    or a
    ret nz
    inc a
    ld (shot_on),a
    ld a,(player_x)
    add a,12
    ld (shot_x),a
    ld a,(player_y)
    ld (shot_y),a
    ld a,14
    ld (fx_laser),a
    ret

move_shot:
    ld a,(shot_on)
    or a
    ret z
    ld a,(shot_x)
    add a,6
    ld (shot_x),a
    cp 244
    jr nc,shot_off
    ld ix,orb_table
    ld b,ORBS
shot_test:
    ld a,(ix+3)                 ; a bursting orb is not hit again
    or a
    jr z,shot_next
    ld a,(shot_x)
    sub (ix+0)
    call absolute
    cp 8
    jr nc,shot_next
    ld a,(shot_y)
    sub (ix+1)
    call absolute
    cp 12
    jr nc,shot_next
    ld (ix+3),0                 ; the orb bursts
    ld (ix+2),BURST_FRAMES
    ld a,(score)
    add a,1
    daa
    ld (score),a
    ld a,(score+1)
    adc a,0
    daa
    ld (score+1),a
    ld a,1
    ld (score_dirty),a
    ld a,24
    ld (fx_boom),a
    ld a,0xe6                   ; noise: white, the slow rate
    out (PSG_FX),a
shot_off:
    xor a
    ld (shot_on),a
    ret
shot_next:
    ld de,4
    add ix,de
    djnz shot_test
    ret

; A = |A| as a signed byte.
absolute:
    bit 7,a
    ret z
    neg
    ret

move_orbs:
    ld ix,orb_table
    ld b,ORBS
orb_move:
    ld a,(ix+3)                 ; speed 0: bursting, climb = frames left
    or a
    jr nz,orb_flying
    dec (ix+2)
    jr nz,orb_next
    ld (ix+0),248               ; burst over: a new orb comes
    call orb_new_course
    jr orb_next
orb_flying:
    ld a,(ix+0)
    sub (ix+3)
    ld (ix+0),a
    jr nc,orb_on
    ld (ix+0),248
    call orb_new_course
orb_on:
    ld a,(ix+1)
    add a,(ix+2)
    ld (ix+1),a
    cp 28
    jr c,orb_turn
    cp 164
    jr c,orb_bump
orb_turn:
    ld a,(ix+2)
    neg
    ld (ix+2),a
orb_bump:
    ld a,(player_x)
    add a,4
    sub (ix+0)
    call absolute
    cp 10
    jr nc,orb_next
    ld a,(player_y)
    sub (ix+1)
    call absolute
    cp 12
    jr nc,orb_next
    ld (ix+0),248               ; the orb bounces off the ship and leaves
    call orb_new_course
    ld a,16
    ld (fx_bump),a
orb_next:
    ld de,4
    add ix,de
    djnz orb_move
    ret

; A fresh height, climb and speed for the orb at IX.
orb_new_course:
    call random
    and 0x7f
    add a,30
    ld (ix+1),a
    call random
    and 1
    add a,a
    dec a                       ; -1 or +1
    ld (ix+2),a
    call random
    and 1
    inc a
    ld (ix+3),a
    ret

; A = next value of an 8-bit shift register.
random:
    ld a,(rng)
    srl a
    jr nc,random_same
    xor 0xb8
random_same:
    ld (rng),a
    ret

; The sprite table in RAM: ship (two sprites), shot, orbs, end of list.
build_sprites:
    ld a,(player_y)
    dec a
    ld (sat_y),a
    ld (sat_y+1),a
    ld a,(player_x)
    ld (sat_xt),a
    add a,8
    ld (sat_xt+2),a
    ld a,SPR_SHIP
    ld (sat_xt+1),a
    ld a,SPR_SHIP+2
    ld (sat_xt+3),a
    ld a,(shot_y)
    dec a
    ld c,a
    ld a,(shot_on)
    or a
    ld a,c
    jr nz,shot_shown
    ld a,0xe0                   ; below the picture
shot_shown:
    ld (sat_y+2),a
    ld a,(shot_x)
    ld (sat_xt+4),a
    ld a,SPR_SHOT
    ld (sat_xt+5),a
    ld c,SPR_ORB                ; orbs blink between two pictures
    ld a,(frame)
    and 8
    jr z,orb_picture
    ld c,SPR_ORB2
orb_picture:
    ld ix,orb_table
    ld hl,sat_y+3
    ld de,sat_xt+6
    ld b,ORBS
orb_sprite:
    ld a,(ix+1)
    dec a
    ld (hl),a
    inc hl
    ld a,(ix+0)
    ld (de),a
    inc de
    ld a,(ix+3)
    or a
    ld a,c
    jr nz,orb_whole
    ld a,SPR_BURST              ; two pictures as the burst spreads
    bit 3,(ix+2)
    jr nz,orb_whole
    ld a,SPR_BURST2
orb_whole:
    ld (de),a
    inc de
    push de
    ld de,4
    add ix,de
    pop de
    djnz orb_sprite
    ld (hl),0xd0                ; end of the list
    ret

; ---- sound --------------------------------------------------------------------------

sound_off:
    ld a,0x9f
    ld b,4
sound_off_loop:
    out (PSG_MUSIC),a
    out (PSG_FX),a
    add a,0x20
    djnz sound_off_loop
    ret

; The voices fade every other frame down to their floor; every TUNE_TEMPO frames the
; next step of the tune starts its notes.
music:
    ld a,(frame)
    and 1
    jr nz,music_step
    ld hl,vol
    ld de,floors
    ld c,0x90                   ; volume command of voice 0
    ld b,3
fade:
    ld a,(de)
    cp (hl)
    jr z,fade_next
    jr c,fade_next
    inc (hl)
    ld a,(hl)
    or c
    out (PSG_MUSIC),a
fade_next:
    inc hl
    inc de
    ld a,c
    add a,0x20
    ld c,a
    djnz fade
music_step:
    ld hl,tune_wait
    dec (hl)
    ret nz
    ld (hl),TUNE_TEMPO
    ld hl,(tune_ptr)
    ld a,(hl)
    inc hl
    and (hl)
    dec hl
    inc a
    jr nz,tune_more
    ld hl,tune                  ; 0xffff: from the top
tune_more:
    ld ix,vol
    ld iy,attacks
    ld c,0x80                   ; tone command of voice 0
    ld b,3
voice:
    ld e,(hl)
    inc hl
    ld d,(hl)
    inc hl
    ld a,d
    or a
    jr nz,voice_note
    ld a,e
    or a
    jr z,voice_next             ; 0: the note holds
    dec a
    jr nz,voice_note
    ld (ix+0),15                ; 1: silence
    ld a,c
    or 0x1f
    out (PSG_MUSIC),a
    jr voice_next
voice_note:
    ld a,e
    and 15
    or c
    out (PSG_MUSIC),a
    ld a,e                      ; period bits 4-9
    srl d
    rra
    srl d
    rra
    srl d
    rra
    srl d
    rra
    and 0x3f
    out (PSG_MUSIC),a
    ld a,(iy+0)
    ld (ix+0),a
    or c
    or 0x10
    out (PSG_MUSIC),a
voice_next:
    inc ix
    inc iy
    ld a,c
    add a,0x20
    ld c,a
    djnz voice
    ld (tune_ptr),hl
    ret

attacks:    db 0,4,1            ; attenuation at a note's start: melody, harmony, bass
floors:     db 6,9,6            ; and where it fades to

; Tone chip 1: the laser's falling whistle (voice 0), the orb blown up (noise), the
; ship bumped (voice 1, low).
effects:
    ld hl,fx_laser
    ld a,(hl)
    or a
    jr z,laser_done
    dec (hl)
    ld a,14
    sub (hl)                    ; frames since the shot: 1..14
    ld e,a
    add a,a
    add a,a
    add a,a
    add a,24                    ; period 32 upwards
    ld d,a
    and 15
    or 0x80
    out (PSG_FX),a
    ld a,d
    rrca
    rrca
    rrca
    rrca
    and 15
    out (PSG_FX),a
    ld a,e
    srl a
    ld d,(hl)
    inc d
    dec d
    jr nz,laser_on
    ld a,15
laser_on:
    or 0x90
    out (PSG_FX),a
laser_done:
    ld hl,fx_boom
    ld a,(hl)
    or a
    jr z,boom_done
    dec (hl)
    ld a,(hl)
    srl a
    ld e,a
    ld a,15
    sub e                       ; 3 at the blast, 15 when over
    or 0xf0
    out (PSG_FX),a
boom_done:
    ld hl,fx_bump
    ld a,(hl)
    or a
    ret z
    dec (hl)
    ld a,0xa0 | (700 & 15)
    out (PSG_FX),a
    ld a,700 >> 4
    out (PSG_FX),a
    ld a,(hl)
    ld e,a
    ld a,15
    sub e
    or 0xb0
    out (PSG_FX),a
    ret

    include "demo_data.asm"
