; Mono-mode picture test. A still picture that the picture tests check
; pixel by pixel, so every value here is one the tests work from:
;  - shade table: shades 0-7 are 0, 2, 4, 6, 8, 10, 12, 15;
;  - screen 1: vertical stripes of indices 0 1 2 3, in palette 0 (index 0
;    drawn) on x 0-111 and palette 4 (index 0 transparent) on x 112-223;
;  - screen 2: tile 0 (all index 0) in palette 2 on x 0-55 and palette 6 on
;    x 56-111, a "quad" tile in palette 2 from x 112 on. Lines 0-71 show it
;    without a window; a line-match interrupt at line 71 turns on the
;    window x 0-111, lines 72-143, from line 72 on (a register written
;    during a line shows from the next), and the vertical blank turns it off;
;  - sprites in palettes 8 (index 0 drawn) and 12 (index 0 transparent),
;    two of them clipped by the sprite window x 40-47.

%include "wscart.inc"
%include "picture.inc"

VECTOR_BASE     equ 0x20
SPRITES         equ 0x0400          ; port 0x04 = 2
STACK_TOP       equ 0x0800
MAP1            equ 0x0800          ; map index 1
MAP2            equ 0x1000          ; 2
TILES           equ 0x2000          ; 2-bit tiles, 16 bytes each
SPLIT_LINE      equ 72

T_QUAD          equ 1
T_STRIPES       equ 2

CTRL_TOP        equ 0x0F            ; both screens, sprites, sprite window
CTRL_BOTTOM     equ 0x2F            ; and screen 2 inside its window

%define ENTRY(tile, pal) ((tile) | ((pal) << 9))
; Sprite: tile, palette 8-15, sprite-window flag, priority, hflip, vflip, x, y.
%macro SPRITE 8
    dw (%1) | (((%2) - 8) << 9) | ((%3) << 12) | ((%4) << 13) | ((%5) << 14) | ((%6) << 15)
    db %8, %7
%endmacro

WS_CODE

start:
    PICTURE_START STACK_TOP


    push cs
    pop ds
    COPY_WORDS tile_data, tile_end, TILES + 16   ; tiles 1-2
    COPY_WORDS sprite_data, sprite_end, SPRITES
    xor ax, ax
    mov ds, ax

    ; Every map row alike: [first, count, entry] bands from column 0 on.
    mov di, MAP1
    mov si, map1_bands
    call band_map
    mov di, MAP2
    mov si, map2_bands
    call band_map

    PICTURE_RUN VECTOR_BASE, line_match, vertical_blank, port_data

line_match:
    push ax
    mov al, CTRL_BOTTOM
    out IO_DISP_CTRL, al
    mov al, 0x10
    out IO_INT_STATUS, al
    pop ax
    iret

vertical_blank:
    push ax
    mov al, CTRL_TOP
    out IO_DISP_CTRL, al
    mov al, 0x40
    out IO_INT_STATUS, al
    pop ax
    iret

; 32 x 32 map at di; cs:si lists (column count, entry) bands that cover a
; row of 32 columns, the same for every row.
band_map:
    mov bx, 32
.row:
    push si
    xor dx, dx                      ; columns done
.band:
    mov cl, [cs:si]
    xor ch, ch
    mov ax, [cs:si + 1]
    add si, 3
    add dx, cx
    rep stosw
    cmp dx, 32
    jb .band
    pop si
    dec bx
    jnz .row
    ret

map1_bands:
    db 14
    dw ENTRY(T_STRIPES, 0)
    db 18
    dw ENTRY(T_STRIPES, 4)
map2_bands:
    db 7
    dw ENTRY(0, 2)
    db 7
    dw ENTRY(0, 6)
    db 18
    dw ENTRY(T_QUAD, 2)

port_data:
    db 0x1C, 0x20                   ; shades 0, 1 = 0, 2
    db 0x1D, 0x64                   ; shades 2, 3 = 4, 6
    db 0x1E, 0xA8                   ; shades 4, 5 = 8, 10
    db 0x1F, 0xFC                   ; shades 6, 7 = 12, 15
    db 0x20, 0x21                   ; palette 0: 1 2 3 4
    db 0x21, 0x43
    db 0x24, 0x50                   ; palette 2: 0 5 6 7
    db 0x25, 0x76
    db 0x28, 0x57                   ; palette 4: 7 5 6 4
    db 0x29, 0x46
    db 0x30, 0x76                   ; palette 8: 6 7 5 3
    db 0x31, 0x35
    db 0x38, 0x10                   ; palette 12: 0 1 2 0
    db 0x39, 0x02
    db IO_BACK_COLOR, 0x07          ; shade-table entry 7
    db IO_MAP_BASE, 0x21
    db IO_SCR2_WIN_X0, 0
    db IO_SCR2_WIN_Y0, SPLIT_LINE
    db IO_SCR2_WIN_X1, 111
    db IO_SCR2_WIN_Y1, 143
    db IO_SPR_WIN_X0, 40
    db IO_SPR_WIN_Y0, 0
    db IO_SPR_WIN_X1, 47            ; edges inclusive
    db IO_SPR_WIN_Y1, 144
    db IO_SPR_BASE, SPRITES / 512
    db IO_SPR_FIRST, 0
    db IO_SPR_COUNT, (sprite_end - sprite_data) / 4
    db IO_LINE_CMP, SPLIT_LINE - 1   ; its writes show from the next line
    db IO_INT_BASE, VECTOR_BASE
    db IO_INT_ENABLE, 0x50          ; line match, vertical blank
    db IO_DISP_CTRL, CTRL_TOP
    db 0xFF, 0

tile_data:
    ; 1: quad: rows 0-3 = 1 1 1 1 2 2 2 0, rows 4-7 = 3 3 3 3 0 0 0 1
    times 4 db 0xF0, 0x0E
    times 4 db 0xF1, 0xF0
    ; 2: stripes 0 1 2 3 0 1 2 3
    times 8 db 0x55, 0x33
tile_end:

sprite_data:
    ; With the sprite window on, flag 0 shows a sprite inside it only and
    ; flag 1 outside it only.
    SPRITE T_QUAD, 8, 0, 1, 0, 0, 36, 20          ; 0: window-clipped
    SPRITE T_QUAD, 12, 1, 1, 1, 0, 60, 20         ; 1: hflip
    SPRITE T_QUAD, 8, 0, 1, 0, 1, 36, 100         ; 2: window-clipped, vflip
    SPRITE T_STRIPES, 12, 1, 0, 0, 0, 200, 30     ; 3: under screen 2
    SPRITE T_STRIPES, 12, 1, 0, 0, 0, 200, 90     ; 4: no screen 2 here
sprite_end:

    WS_FOOTER start, 0x00, 0, 0x02, 0x00, 0x04
