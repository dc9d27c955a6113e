; A game held vertically: the header's flag and the LCD's vertical icon
; are set, and screen 1 shows a solid arrow that points up for a player
; who holds the console turned a quarter counter-clockwise. On the LCD it
; points right: a shaft on tile rows 8-9, columns 4-16, and a head from
; column 17 (rows 3-14) narrowing to its tip at column 22 (rows 8-9).
; Background index 0 (shade 0), arrow index 3 (shade 7).

%include "wscart.inc"

STACK_TOP       equ 0x0800
MAP1            equ 0x0800          ; map index 1
TILES           equ 0x2000
T_SOLID         equ 1

WS_CODE

start:
    cli
    xor ax, ax
    mov ds, ax
    mov es, ax
    mov ss, ax
    mov sp, STACK_TOP
    cld
    ; Tile 1: every pixel index 3 (both planes set).
    mov di, TILES + 16
    mov ax, 0xFFFF
    mov cx, 8
    rep stosw
    ; The arrow as vertical runs: column, first row, rows.
    mov si, arrow
.run:
    mov al, [cs:si]
    cmp al, 0xFF
    je .ports
    xor ah, ah
    shl ax, 1                       ; column * 2 bytes
    mov di, ax
    mov al, [cs:si + 1]
    xor ah, ah
    shl ax, 6                       ; row * 64 bytes
    add di, ax
    add di, MAP1
    mov cl, [cs:si + 2]
    xor ch, ch
.cell:
    mov word [di], T_SOLID
    add di, 64
    loop .cell
    add si, 3
    jmp .run
.ports:
    mov si, port_data
.port:
    mov dx, [cs:si]                 ; dl = port, dh = value
    cmp dl, 0xFF
    je .idle
    mov al, dh
    xor dh, dh
    out dx, al
    add si, 2
    jmp .port
.idle:
    jmp .idle

arrow:
%assign col 4
%rep 13
    db col, 8, 2
%assign col col + 1
%endrep
    db 17, 3, 12
    db 18, 4, 10
    db 19, 5, 8
    db 20, 6, 6
    db 21, 7, 4
    db 22, 8, 2
    db 0xFF

port_data:
    db 0x1C, 0x20                   ; shades 0, 1 = 0, 2
    db 0x1D, 0x64
    db 0x1E, 0xA8
    db 0x1F, 0xFC                   ; shade 7 = 15
    db 0x20, 0x00                   ; palette 0: 0 0 0 7
    db 0x21, 0x70
    db IO_BACK_COLOR, 0x00
    db IO_MAP_BASE, 0x01
    db IO_SCR1_X, 0
    db IO_SCR1_Y, 0
    db 0x15, 0x02                   ; LCD icon: held vertically
    db IO_DISP_CTRL, 0x01           ; screen 1 only
    db 0xFF, 0

    WS_FOOTER start, 0x00, 0, 0x03, 0x00, 0x05
