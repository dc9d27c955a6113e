; 128 sprites and a split scroll, moved from interrupt handlers as a game
; does. Each vertical blank: FRAMES + 1, then sprite i goes to
;   x = (i % 16) * 13 + FRAMES, y = (i / 16) * 17 + 4
; (tile 1, all index 3 in palette 8: black) and screen 1 scrolls back to
; 0; the line match at line 71 scrolls screen 1 to x = FRAMES from line 72
; on. Screen 1 is tile 2 everywhere: a grey line in pixel 0 of each tile
; on white.
; The program asks for port 0x60 = 0x0E: on a Color that is the mono
; display, so the picture is the same on both consoles.
%include "wscart.inc"
%include "picture.inc"

%define BASE      0x20
%define FRAMES    0x0100            ; word
%define SPRITES   0x0E00            ; port 0x04 = 7
%define MAP1      0x0800            ; port 0x07 = 1
%define TILES     0x2000
%define SPLIT     72

    WS_CODE

start:
    PICTURE_START 0x2000
    mov al, 0x0E
    out IO_VIDEO_MODE, al
    mov word [FRAMES], 0

    ; Tile 1: all index 3. Tile 2: index 1 in its first column.
    mov di, TILES + 16
    mov ax, 0xFFFF
    mov cx, 8
    rep stosw
    mov ax, 0x0080
    mov cx, 8
    rep stosw
    ; Screen 1: tile 2, palette 0, everywhere.
    mov di, MAP1
    mov ax, 2
    mov cx, 32 * 32
    rep stosw
    ; Sprite table empty until the first vertical blank fills it.
    mov di, SPRITES
    xor ax, ax
    mov cx, 256
    rep stosw

    PICTURE_RUN BASE, line_match, vblank, port_data

vblank:
    push ax
    push bx
    push cx
    push dx
    push di
    xor al, al
    out IO_SCR1_X, al
    inc word [FRAMES]
    mov dl, [FRAMES]
    mov di, SPRITES
    xor cx, cx
.next:
    mov word [di], 0x0001           ; tile 1, palette 8
    mov al, cl
    and al, 15
    mov bl, 13
    mul bl
    add al, dl
    mov [di + 3], al
    mov al, cl
    shr al, 4
    mov bl, 17
    mul bl
    add al, 4
    mov [di + 2], al
    add di, 4
    inc cx
    cmp cx, 128
    jb .next
    mov al, 0x40
    out IO_INT_STATUS, al
    pop di
    pop dx
    pop cx
    pop bx
    pop ax
    iret

line_match:
    push ax
    mov al, [FRAMES]
    out IO_SCR1_X, al
    mov al, 0x10
    out IO_INT_STATUS, al
    pop ax
    iret

port_data:
    db 0x1C, 0x70                   ; shades 0, 1 = 0, 7
    db 0x1D, 0x0F                   ; shade 2 = 15
    db 0x20, 0x10                   ; palette 0: entries 0, 1 = 0, 1
    db 0x21, 0x00
    db 0x30, 0x00                   ; palette 8: entry 3 = 2
    db 0x31, 0x20
    db IO_BACK_COLOR, 0x00
    db IO_MAP_BASE, 0x01
    db IO_SPR_BASE, SPRITES / 512
    db IO_SPR_FIRST, 0
    db IO_SPR_COUNT, 128
    db IO_SCR1_X, 0
    db IO_SCR1_Y, 0
    db IO_LINE_CMP, SPLIT - 1        ; its writes show from the next line
    db IO_INT_BASE, BASE
    db IO_INT_ENABLE, 0x50          ; line match, vertical blank
    db IO_DISP_CTRL, 0x05           ; screen 1, sprites
    db 0xFF, 0

    WS_FOOTER start, 0, 1, 0, 0, 0x04
