; A raster effect as games make one: a line-match interrupt changes a
; display register and sets the line compare to the next split. Line 72
; moves screen 1 three pixels (scroll X), line 100 moves the left edge of
; screen 2's window from x 100 to 150, line 120 lightens shade 0; the
; vertical blank puts all of it back. Each write is made during its line,
; so it shows from the next line on.
;
; Screen 1: tile 1 everywhere, a stripe of index 1 in each tile's pixel 0
; on index 0. Screen 2: tile 2, solid index 3, inside its window x 100-200,
; lines 0-143. Palette 0 maps index n to shade-table entry n; shades 0, 1,
; 2, 3 = 0, 7, 10, 15.
%include "wscart.inc"
%include "picture.inc"

BASE            equ 0x20            ; vectors at (0x20 + n) * 4
STACK_TOP       equ 0x2000
STEP            equ 0x0100          ; offset of the next split in `splits`
MAP1            equ 0x0800          ; port 0x07 = 0x21
MAP2            equ 0x1000
TILES           equ 0x2000

    WS_CODE

start:
    PICTURE_START STACK_TOP
    ; Tiles 0 (empty), 1 (the stripe), 2 (solid index 3).
    mov di, TILES
    xor ax, ax
    mov cx, 8
    rep stosw
    mov ax, 0x0080
    mov cx, 8
    rep stosw
    mov ax, 0xFFFF
    mov cx, 8
    rep stosw
    mov di, MAP1
    mov ax, 1
    mov cx, 32 * 32
    rep stosw
    mov di, MAP2
    mov ax, 2
    mov cx, 32 * 32
    rep stosw
    call top_of_frame

    PICTURE_RUN BASE, line_match, vblank, port_data

; The registers the splits change, as lines 0 on show them.
top_of_frame:
    xor al, al
    out IO_SCR1_X, al
    mov al, 100
    out IO_SCR2_WIN_X0, al
    mov al, 0x70                    ; shades 0, 1 = 0, 7
    out 0x1C, al
    mov al, [cs:splits]
    out IO_LINE_CMP, al
    mov word [STEP], 1
    ret

vblank:
    push ax
    call top_of_frame
    mov al, 0x40
    out IO_INT_STATUS, al
    pop ax
    iret

; One split: the port and value at `splits + STEP`, then the next line to
; match.
line_match:
    push ax
    push bx
    push dx
    mov bx, [STEP]
    mov dl, [cs:splits + bx]
    xor dh, dh
    mov al, [cs:splits + bx + 1]
    out dx, al
    mov al, [cs:splits + bx + 2]
    out IO_LINE_CMP, al
    add bx, 3
    mov [STEP], bx
    mov al, 0x10
    out IO_INT_STATUS, al
    pop dx
    pop bx
    pop ax
    iret

; The first line to match, then per split: port, value, next line (0xFF:
; none, past the last line).
splits:
    db 72
    db IO_SCR1_X, 3, 100
    db IO_SCR2_WIN_X0, 150, 120
    db 0x1C, 0x74, 0xFF             ; shade 0 = 4

port_data:
    db 0x1D, 0xFA                   ; shades 2, 3 = 10, 15
    db 0x20, 0x10                   ; palette 0: entries 0-3 = 0-3
    db 0x21, 0x32
    db IO_BACK_COLOR, 0x00
    db IO_MAP_BASE, 0x21
    db IO_SCR1_Y, 0
    db IO_SCR2_X, 0
    db IO_SCR2_Y, 0
    db IO_SCR2_WIN_Y0, 0
    db IO_SCR2_WIN_X1, 200
    db IO_SCR2_WIN_Y1, 143
    db IO_INT_BASE, BASE
    db IO_INT_ENABLE, 0x50          ; line match, vertical blank
    db IO_DISP_CTRL, 0x23           ; both screens, screen 2 inside its window
    db 0xFF, 0

    WS_FOOTER start, 0, 0, 0, 0, 0x04
