; The built-in demo: a colour title in tile text, a scrolling two-speed
; background on screen 1 (the speed changes at a line-match interrupt), a
; 16 x 16 ball made of four sprites that the X pad moves over screen 2.
; A cycles the ball's colour, B reverses the scroll, START pauses it.
; A short tune loops on channels 1 and 2; A also plays a rising sweep on
; channel 3 and B a burst of noise on channel 4.
; Everything after start-up runs in the vertical-blank interrupt.
;
; Colours the end-to-end test relies on (palette words 0x0RGB):
;   background colour      0x113   (sky between the stars)
;   title and help bands   0x226
;   ball body              0xF0F   (palette 12, index 3; only the ball uses it)
; Layout: bands on screen 2 rows 0-2 and 17, ball starts at 104, 64.

%include "wscart.inc"
%include "font.inc"

; Internal RAM layout.
VECTOR_BASE     equ 0x20            ; vectors at (0x20 + n) * 4
MAP1            equ 0x0800          ; screen 1 map (map base index 1)
MAP2            equ 0x1000          ; screen 2 map (index 2)
SPRITES         equ 0x0E00          ; sprite table (port 0x04 = 7)
TILES           equ 0x2000          ; 2-bit tiles
PALETTES        equ 0xFE00

; Variables.
VAR_X           equ 0x0100          ; ball left
VAR_Y           equ 0x0101          ; ball top
VAR_PAL         equ 0x0102          ; ball palette 0-3 (12-15 on screen)
VAR_PREV        equ 0x0103          ; last A / B / START bits, for edges
VAR_DIR         equ 0x0104          ; scroll step per frame: 1 or 0xFF
VAR_PAUSED      equ 0x0105
VAR_SKY_X       equ 0x0106          ; screen 1 scroll above the split
VAR_GROUND_X    equ 0x0107          ; and below it
VAR_TICK        equ 0x0108          ; frames left of the tune's current step
VAR_STEP        equ 0x0109          ; tune step 0-31
VAR_SFX_A       equ 0x010A          ; frames left of A's sweep
VAR_SFX_B       equ 0x010B          ; frames left of B's noise
WAVES           equ 0x0180          ; sound wave table (port 0x8F = 6)

SPLIT_LINE      equ 72
BALL_MIN_Y      equ 24              ; stay between the bands
BALL_MAX_Y      equ 120
BALL_MAX_X      equ 208

; Tile numbers; glyph tiles carry their ASCII code.
T_EMPTY         equ 0
T_BAND          equ 1
T_SKY_A         equ 2
T_SKY_B         equ 3
T_GROUND        equ 4
T_BALL          equ 8               ; 8-11: top left, top right, bottom left, bottom right

; Map entry: tile | palette << 9.
%define ENTRY(tile, pal) ((tile) | ((pal) << 9))

WS_CODE

start:
    cli
    xor ax, ax
    mov ds, ax
    mov es, ax
    mov ss, ax
    mov sp, 0x2000
    cld

    xor al, al
    out IO_DISP_CTRL, al
    mov al, 0x80                    ; colour, 2-bit tiles
    out IO_VIDEO_MODE, al

    ; Palettes, graphics tiles and the sprite tiles come straight from ROM.
    push cs
    pop ds
    mov si, palette_data
    mov di, PALETTES
    mov cx, (palette_end - palette_data) / 2
    rep movsw
    mov si, tile_data
    mov di, TILES
    mov cx, (tile_end - tile_data) / 2
    rep movsw

    ; Font: one bit per pixel in ROM; a set bit becomes index 3, a clear
    ; one index 2, so text sits on an opaque band.
    FONT_TILES TILES, 0xFF
    xor ax, ax
    mov ds, ax

    ; Screen 1: stars above the split, stripes below.
    mov di, MAP1
    xor bx, bx                      ; row
.map1_row:
    xor dx, dx                      ; column
.map1_col:
    cmp bx, SPLIT_LINE / 8
    jae .ground
    mov ax, bx
    add ax, dx
    and ax, 1
    add ax, ENTRY(T_SKY_A, 0)
    jmp .put1
.ground:
    mov ax, ENTRY(T_GROUND, 4)
.put1:
    stosw
    inc dx
    cmp dx, 32
    jb .map1_col
    inc bx
    cmp bx, 32
    jb .map1_row

    ; Screen 2: transparent (index 0 in a palette from 4-7 or 12-15),
    ; bands at the top and bottom.
    mov di, MAP2
    mov cx, 32 * 32
    mov ax, ENTRY(T_EMPTY, 4)
    rep stosw
    mov di, MAP2
    mov ax, ENTRY(T_BAND, 1)
    mov cx, 28
    rep stosw
    mov di, MAP2 + 2 * 64
    mov cx, 28
    rep stosw
    mov si, title_text
    mov di, MAP2 + 64
    mov dl, 1                       ; rainbow: palettes 1-3, 5-7 in turn
    call print
    mov si, help_text
    mov di, MAP2 + 17 * 64
    mov dl, 8
    call print

    ; Variables.
    mov byte [VAR_X], 104
    mov byte [VAR_Y], 64
    mov byte [VAR_PAL], 0
    mov byte [VAR_PREV], 0
    mov byte [VAR_DIR], 1
    mov byte [VAR_PAUSED], 0
    mov byte [VAR_SKY_X], 0
    mov byte [VAR_GROUND_X], 0
    mov byte [VAR_TICK], 1
    mov byte [VAR_STEP], 31
    mov byte [VAR_SFX_A], 0
    mov byte [VAR_SFX_B], 0
    call update_sprites
    call sound_init

    ; Display registers.
    mov al, 7
    out IO_SPR_BASE, al
    xor al, al
    out IO_SPR_FIRST, al
    mov al, 4
    out IO_SPR_COUNT, al
    mov al, (MAP2 / 0x800) << 4 | (MAP1 / 0x800)
    out IO_MAP_BASE, al
    xor al, al
    out IO_BACK_COLOR, al
    out IO_SCR1_X, al
    out IO_SCR1_Y, al
    out IO_SCR2_X, al
    out IO_SCR2_Y, al

    ; Interrupts: vertical blank and line match.
    mov word [(VECTOR_BASE + 4) * 4], line_match
    mov word [(VECTOR_BASE + 4) * 4 + 2], WS_CODE_SEG
    mov word [(VECTOR_BASE + 6) * 4], vblank
    mov word [(VECTOR_BASE + 6) * 4 + 2], WS_CODE_SEG
    mov al, VECTOR_BASE
    out IO_INT_BASE, al
    mov al, SPLIT_LINE - 1          ; its writes show from the next line
    out IO_LINE_CMP, al
    mov al, 0xFF
    out IO_INT_STATUS, al
    mov al, 0x50
    out IO_INT_ENABLE, al

    mov al, 0x07                    ; screen 1, screen 2, sprites
    out IO_DISP_CTRL, al
    sti
idle:
    hlt
    jmp idle

; Writes the zero-terminated text at CS:SI into the map at DI. DL is the
; palette; 1 means cycle through palettes 1-3 and 5-7, one per letter.
print:
    push ds
    push cs
    pop ds
    mov dh, dl
.next:
    lodsb
    or al, al
    jz .done
    xor ah, ah
    mov bl, dh
    xor bh, bh
    shl bx, 1                       ; palette << 9 = (palette << 1) in AH
    or ah, bl
    stosw
    cmp dl, 1
    jne .next
    inc dh
    cmp dh, 4                       ; the ground's
    jne .not_ground
    inc dh
.not_ground:
    cmp dh, 8
    jb .next
    mov dh, 1
    jmp .next
.done:
    pop ds
    ret

; The ball's four sprites from VAR_X, VAR_Y and VAR_PAL; drawn over screen 2.
update_sprites:
    mov bl, [VAR_PAL]
    add bl, 4                       ; sprite palettes 12-15: index 0 transparent
    shl bl, 1                       ; palette sits in bits 9-11
    or bl, 0x20                     ; priority: above screen 2
    mov di, SPRITES
    xor cx, cx                      ; sub-sprite: bit 0 right half, bit 1 bottom half
.one:
    mov al, cl
    add al, T_BALL
    mov ah, bl
    mov [di], ax
    mov al, [VAR_Y]
    test cl, 2
    jz .top
    add al, 8
.top:
    mov ah, [VAR_X]
    test cl, 1
    jz .left
    add ah, 8
.left:
    mov [di + 2], ax
    add di, 4
    inc cx
    cmp cx, 4
    jb .one
    ret

line_match:
    push ax
    push ds
    xor ax, ax
    mov ds, ax
    mov al, [VAR_GROUND_X]
    out IO_SCR1_X, al
    mov al, 0x10
    out IO_INT_STATUS, al
    pop ds
    pop ax
    iret

vblank:
    pusha
    push ds
    xor ax, ax
    mov ds, ax

    ; Keypad: X row, then the A / B / START row.
    mov al, 0x20
    out IO_KEYPAD, al
    in al, IO_KEYPAD
    and al, 0x0F
    mov bl, al                      ; bit 0 X1 up, 1 X2 right, 2 X3 down, 3 X4 left
    mov al, 0x40
    out IO_KEYPAD, al
    in al, IO_KEYPAD
    and al, 0x0E                    ; bit 1 START, 2 A, 3 B
    mov bh, al
    mov ah, [VAR_PREV]
    mov [VAR_PREV], al
    not ah
    and bh, ah                      ; buttons that went down this frame

    test bh, 0x04
    jz .no_a
    mov al, [VAR_PAL]
    inc al
    and al, 3
    mov [VAR_PAL], al
.no_a:
    test bh, 0x08
    jz .no_b
    neg byte [VAR_DIR]
.no_b:
    test bh, 0x02
    jz .no_start
    xor byte [VAR_PAUSED], 1
.no_start:
    call sound_frame

    test bl, 0x01
    jz .no_up
    cmp byte [VAR_Y], BALL_MIN_Y
    jbe .no_up
    dec byte [VAR_Y]
.no_up:
    test bl, 0x04
    jz .no_down
    cmp byte [VAR_Y], BALL_MAX_Y
    jae .no_down
    inc byte [VAR_Y]
.no_down:
    test bl, 0x08
    jz .no_left
    cmp byte [VAR_X], 0
    je .no_left
    dec byte [VAR_X]
.no_left:
    test bl, 0x02
    jz .no_right
    cmp byte [VAR_X], BALL_MAX_X
    jae .no_right
    inc byte [VAR_X]
.no_right:
    call update_sprites

    ; Sky moves one pixel a frame, the ground two: the line-match
    ; interrupt switches the scroll at the split.
    cmp byte [VAR_PAUSED], 0
    jne .scrolled
    mov al, [VAR_DIR]
    add [VAR_SKY_X], al
    add al, al
    add [VAR_GROUND_X], al
.scrolled:
    mov al, [VAR_SKY_X]
    out IO_SCR1_X, al

    mov al, 0x40
    out IO_INT_STATUS, al
    pop ds
    popa
    iret

; Waves from ROM, square on channels 1 and 3, a triangle for the bass on
; channel 2; speaker (shift 2) and headphones on.
sound_init:
    mov si, wave_data
    mov di, WAVES
    mov cx, 64
    push ds
    push cs
    pop ds
    rep movsb
    pop ds
    mov al, WAVES / 64
    out 0x8F, al
    mov al, 0x0D
    out 0x91, al
    mov al, 0x03
    out 0x90, al
    ret

; Once a frame: the tune's next step when its time is up, the effects
; started by the buttons that went down (BH bit 2 A, bit 3 B) and counted
; down, and the channel enables that follow from them.
sound_frame:
    push bx
    dec byte [VAR_TICK]
    jnz .held
    mov byte [VAR_TICK], 9
    mov al, [VAR_STEP]
    inc al
    and al, 31
    mov [VAR_STEP], al
    xor ah, ah
    mov si, ax
    shl si, 1
    mov ax, [cs:melody + si]
    mov cl, 0xCC
    or ax, ax
    jnz .note
    xor cl, cl                      ; a rest
.note:
    out 0x80, ax
    mov al, cl
    out 0x88, al
    mov ax, si
    and ax, 0x30                    ; one bass note per 8 steps
    shr ax, 3
    mov si, ax
    mov ax, [cs:bass + si]
    out 0x82, ax
    mov al, 0x66
    out 0x89, al
    jmp .effects
.held:
    cmp byte [VAR_TICK], 2          ; a short gap between notes
    jne .effects
    mov al, 0x33
    out 0x88, al
.effects:
    test bh, 0x04
    jz .no_sweep
    mov byte [VAR_SFX_A], 14
    mov ax, 0x580
    out 0x84, ax
    mov al, 6
    out 0x8C, al
    xor al, al
    out 0x8D, al
    mov al, 0xBB
    out 0x8A, al
.no_sweep:
    test bh, 0x08
    jz .no_noise
    mov byte [VAR_SFX_B], 10
    mov ax, 0x7A0
    out 0x86, ax
    mov al, 0x18                    ; reset and run, tap mode 0
    out 0x8E, al
    mov al, 0xCC
    out 0x8B, al
.no_noise:
    mov bl, 0x03
    cmp byte [VAR_SFX_A], 0
    je .a_done
    dec byte [VAR_SFX_A]
    or bl, 0x44
.a_done:
    cmp byte [VAR_SFX_B], 0
    je .b_done
    dec byte [VAR_SFX_B]
    or bl, 0x88
.b_done:
    mov al, bl
    out 0x90, al
    pop bx
    ret

; ---------------------------------------------------------------- sound data

; Frequency values f = 2048 - 96000 / Hz.
%define C3 1314
%define G3 1558
%define C4 1681
%define D4 1721
%define E4 1757
%define G4 1803

melody:
    dw E4, D4, C4, D4, E4, E4, E4, 0
    dw D4, D4, D4, 0, E4, G4, G4, 0
    dw E4, D4, C4, D4, E4, E4, E4, E4
    dw D4, D4, E4, D4, C4, 0, C4, 0
bass:
    dw C3, G3, C3, C3

wave_data:
    db 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0
    db 0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01
    db 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0
    times 16 db 0

; One tile row from eight pixel indices 0-3, leftmost first.
%macro ROW 1
    %assign p0 0
    %assign p1 0
    %assign i 1
    %rep 8
        %substr c %1 i
        %assign v c - '0'
        %assign p0 (p0 << 1) | (v & 1)
        %assign p1 (p1 << 1) | (v >> 1)
        %assign i i + 1
    %endrep
    db p0, p1
%endmacro

palette_data:
    ; 0: sky. Index 0 is the background colour (port 0x01 = 0).
    dw 0x113, 0x668, 0xFFF, 0xAAC
    times 12 dw 0
    ; 1-3, 5-7: title letters on the band colour (index 2), one colour each.
    dw 0, 0, 0x226, 0xF44
    times 12 dw 0
    dw 0, 0, 0x226, 0xFA0
    times 12 dw 0
    dw 0, 0, 0x226, 0xFF4
    times 12 dw 0
    ; 4: ground stripes.
    dw 0, 0x163, 0x2A4, 0x4D6
    times 12 dw 0
    dw 0, 0, 0x226, 0x4F4
    times 12 dw 0
    dw 0, 0, 0x226, 0x4CF
    times 12 dw 0
    dw 0, 0, 0x226, 0xA8F
    times 12 dw 0
    ; 8: help text.
    dw 0, 0, 0x226, 0xFFF
    times 12 dw 0
    times 3 * 16 dw 0
    ; 12-15: the ball; A cycles them. Index 1 eyes, 2 outline, 3 body.
    dw 0, 0xFFF, 0x400, 0xF0F
    times 12 dw 0
    dw 0, 0xFFF, 0x420, 0xF80
    times 12 dw 0
    dw 0, 0xFFF, 0x044, 0x0FF
    times 12 dw 0
    dw 0, 0xFFF, 0x440, 0xFF0
    times 12 dw 0
palette_end:

tile_data:
    ; 0: empty (transparent everywhere)
    times 16 db 0
    ; 1: band, solid index 2
    %rep 8
    ROW "22222222"
    %endrep
    ; 2, 3: sky with stars
    ROW "00000000"
    ROW "00000300"
    ROW "00000000"
    ROW "00000000"
    ROW "01000000"
    ROW "00000000"
    ROW "00000000"
    ROW "00000000"
    ROW "00000000"
    ROW "00000000"
    ROW "00100000"
    ROW "00000000"
    ROW "00000000"
    ROW "00000020"
    ROW "00000000"
    ROW "00000000"
    ; 4: ground, diagonal stripes
    ROW "11223311"
    ROW "12233112"
    ROW "22331122"
    ROW "23311223"
    ROW "33112233"
    ROW "31122331"
    ROW "11223311"
    ROW "12233112"
    ; 5-7: unused
    times 3 * 16 db 0
    ; 8-11: the ball, 16 x 16
    ROW "00000222"
    ROW "00022333"
    ROW "00233333"
    ROW "02333333"
    ROW "02331133"
    ROW "23331133"
    ROW "23331133"
    ROW "23333333"
    ROW "22200000"
    ROW "33322000"
    ROW "33333200"
    ROW "33333320"
    ROW "33113320"
    ROW "33113332"
    ROW "33113332"
    ROW "33333332"
    ROW "23333333"
    ROW "23313333"
    ROW "23331333"
    ROW "02333111"
    ROW "02333333"
    ROW "00233333"
    ROW "00022333"
    ROW "00000222"
    ROW "33333332"
    ROW "33331332"
    ROW "33313332"
    ROW "11133320"
    ROW "33333320"
    ROW "33333200"
    ROW "33322000"
    ROW "22200000"
tile_end:

    FONT_DATA

;                  0123456789012345678901234567
title_text: db "    ZEB  WONDERSWAN  DEMO   ", 0
help_text:  db "  A COLOR  B DIR  START STOP", 0

    WS_FOOTER start, 0x7A, 1, 0x01, 0x00, 0x04
