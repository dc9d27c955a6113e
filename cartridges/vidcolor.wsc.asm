; Colour-mode picture test. A still picture that the picture tests check
; pixel by pixel, so every value here is one the tests work from:
;  - lines 0-71 use 4-bit packed tiles (mode 7); a line-match interrupt at
;    line 71 switches to 4-bit planar tiles (mode 6) and to a second pair
;    of maps from line 72 on (a register written during a line shows from
;    the next); the vertical-blank interrupt switches back for the next frame;
;  - screen 1: a checkerboard of solid tiles and empty squares, scrolled 3, 5;
;  - screen 2: a "quad" tile (quarters 1 2 / 3 4, last column transparent),
;    flipped by column and row parity, scrolled 2, 250, shown inside the
;    window x 64-159, lines 32-111;
;  - twelve sprites with flips, both priorities and overlaps.
; Palettes are written into palette RAM at 0xFE00 as 0x0RGB words.

%include "wscart.inc"
%include "picture.inc"

VECTOR_BASE     equ 0x20            ; vectors at (0x20 + n) * 4
SPRITES         equ 0x0400          ; port 0x04 = 2
STACK_TOP       equ 0x0800
MAP1_TOP        equ 0x0800          ; map index 1
MAP2_TOP        equ 0x1000          ; 2
MAP1_BOTTOM     equ 0x1800          ; 3
MAP2_BOTTOM     equ 0x2000          ; 4
TILES           equ 0x4000          ; 4-bit tiles, 32 bytes each
PALETTES        equ 0xFE00
SPLIT_LINE      equ 72

T_QUAD_PACKED   equ 1
T_SOLID_PACKED  equ 2
T_QUAD_PLANAR   equ 4
T_SOLID_PLANAR  equ 5

%define ENTRY(tile, pal) ((tile) | ((pal) << 9))
; Sprite: tile, palette 8-15, priority, hflip, vflip, x, y.
%macro SPRITE 7
    dw (%1) | (((%2) - 8) << 9) | ((%3) << 13) | ((%4) << 14) | ((%5) << 15)
    db %7, %6
%endmacro

WS_CODE

start:
    PICTURE_START STACK_TOP

    mov al, 0xE0                    ; colour, 4-bit, packed
    out IO_VIDEO_MODE, al

    push cs
    pop ds
    COPY_WORDS palette_data, palette_end, PALETTES
    COPY_WORDS tile_data, tile_end, TILES + 32   ; tiles 1-5
    COPY_WORDS sprite_data, sprite_end, SPRITES
    xor ax, ax
    mov ds, ax

    mov di, MAP1_TOP
    mov ax, ENTRY(T_SOLID_PACKED, 1)
    call checker_map
    mov di, MAP1_BOTTOM
    mov ax, ENTRY(T_SOLID_PLANAR, 3)
    call checker_map
    mov di, MAP2_TOP
    mov ax, ENTRY(T_QUAD_PACKED, 2)
    call flipped_map
    mov di, MAP2_BOTTOM
    mov ax, ENTRY(T_QUAD_PLANAR, 2)
    call flipped_map

    PICTURE_RUN VECTOR_BASE, line_match, vertical_blank, port_data

; Lines from 72 on: planar tiles and the second maps.
line_match:
    push ax
    mov al, 0xC0
    out IO_VIDEO_MODE, al
    mov al, 0x43
    out IO_MAP_BASE, al
    mov al, 0x10
    out IO_INT_STATUS, al
    pop ax
    iret

vertical_blank:
    push ax
    mov al, 0xE0
    out IO_VIDEO_MODE, al
    mov al, 0x21
    out IO_MAP_BASE, al
    mov al, 0x40
    out IO_INT_STATUS, al
    pop ax
    iret

; 32 x 32 map at di: entry ax where column + row is even, else tile 0.
checker_map:
    xor bx, bx
.row:
    xor dx, dx
.col:
    mov cx, bx
    add cx, dx
    test cl, 1
    mov cx, 0                       ; mov leaves the flags alone
    jnz .put
    mov cx, ax
.put:
    mov [di], cx
    add di, 2
    inc dx
    cmp dx, 32
    jb .col
    inc bx
    cmp bx, 32
    jb .row
    ret

; 32 x 32 map at di: entry ax, flipped horizontally in odd columns and
; vertically in odd rows.
flipped_map:
    xor bx, bx
.row:
    xor dx, dx
.col:
    mov cx, ax
    test dl, 1
    jz .no_h
    or cx, 0x4000
.no_h:
    test bl, 1
    jz .no_v
    or cx, 0x8000
.no_v:
    mov [di], cx
    add di, 2
    inc dx
    cmp dx, 32
    jb .col
    inc bx
    cmp bx, 32
    jb .row
    ret

; Port, value pairs, ended by port 0xFF. The display goes on last.
port_data:
    db IO_BACK_COLOR, 0x00          ; palette 0 colour 0
    db IO_MAP_BASE, 0x21
    db IO_SCR1_X, 3
    db IO_SCR1_Y, 5
    db IO_SCR2_X, 2
    db IO_SCR2_Y, 250
    db IO_SCR2_WIN_X0, 64
    db IO_SCR2_WIN_Y0, 32
    db IO_SCR2_WIN_X1, 159
    db IO_SCR2_WIN_Y1, 111
    db IO_SPR_BASE, SPRITES / 512
    db IO_SPR_FIRST, 0
    db IO_SPR_COUNT, (sprite_end - sprite_data) / 4
    db IO_LINE_CMP, SPLIT_LINE - 1   ; its writes show from the next line
    db IO_INT_BASE, VECTOR_BASE
    db IO_INT_ENABLE, 0x50          ; line match, vertical blank
    db IO_DISP_CTRL, 0x27           ; both screens, sprites, screen 2 inside its window
    db 0xFF, 0

; Palettes 0-9, sixteen 0x0RGB words each (unlisted colours are 0).
palette_data:
    dw 0x0123                       ; 0: background
    times 15 dw 0
    dw 0, 0, 0, 0, 0, 0x0F80        ; 1: top checker squares (index 5)
    times 10 dw 0
    dw 0, 0x000F, 0x0FF0, 0x0F0F, 0x00FF   ; 2: screen 2 quad
    times 11 dw 0
    dw 0, 0, 0, 0, 0, 0x008F        ; 3: bottom checker squares
    times 10 dw 0
    times 4 * 16 dw 0               ; 4-7
    dw 0, 0x0888, 0x0FFF, 0x0800, 0x0080   ; 8: sprites
    times 11 dw 0
    dw 0, 0x0444, 0x0CCC, 0x0008, 0x0880   ; 9: sprites
    times 11 dw 0
palette_end:

tile_data:
    ; 1: quad, packed: rows 0-3 = 1 1 1 1 2 2 2 0, rows 4-7 = 3 3 3 3 4 4 4 0
    times 4 db 0x11, 0x11, 0x22, 0x20
    times 4 db 0x33, 0x33, 0x44, 0x40
    ; 2: solid index 5, packed
    times 32 db 0x55
    ; 3: empty
    times 32 db 0
    ; 4: the quad again, planar (planes 0-3 per row)
    times 4 db 0xF0, 0x0E, 0x00, 0x00
    times 4 db 0xF0, 0xF0, 0x0E, 0x00
    ; 5: solid index 5, planar
    times 8 db 0xFF, 0x00, 0xFF, 0x00
tile_end:

sprite_data:
    SPRITE T_QUAD_PACKED, 8, 0, 0, 0, 20, 10     ; 0
    SPRITE T_QUAD_PACKED, 8, 0, 1, 0, 30, 10     ; 1: hflip
    SPRITE T_QUAD_PACKED, 8, 0, 0, 1, 40, 10     ; 2: vflip
    SPRITE T_QUAD_PACKED, 9, 0, 1, 1, 50, 10     ; 3: both
    SPRITE T_QUAD_PACKED, 8, 0, 0, 0, 80, 40     ; 4: under screen 2
    SPRITE T_QUAD_PACKED, 8, 1, 0, 0, 100, 40    ; 5: over screen 2
    SPRITE T_QUAD_PACKED, 9, 1, 0, 0, 120, 40    ; 6: over 7
    SPRITE T_QUAD_PACKED, 8, 1, 0, 0, 124, 44    ; 7
    SPRITE T_QUAD_PLANAR, 8, 0, 0, 0, 220, 100   ; 8: half off the right edge
    SPRITE T_QUAD_PLANAR, 9, 0, 0, 1, 10, 140    ; 9: half below the bottom
    SPRITE T_QUAD_PLANAR, 8, 1, 1, 0, 100, 90    ; 10: over screen 2
    SPRITE T_QUAD_PACKED, 8, 0, 0, 0, 16, 250    ; 11: does not wrap to line 0
sprite_end:

    WS_FOOTER start, 0x00, 1, 0x01, 0x00, 0x04
