; Example for the cartridge test runner: a mono cartridge that leaves known
; bytes in RAM and a message on screen 2, then idles. test.ini holds the
; values worked out from the code below.
%include "wscart.inc"
%include "font.inc"
%include "picture.inc"

MAP2            equ 0x1000          ; map base index 2 (port 0x07 high nibble)
TILES           equ 0x2000          ; 2-bit tiles, 16 bytes each
RESULTS         equ 0x0200
STACK_TOP       equ 0x2000

%define MAP_AT(row, col) (MAP2 + ((row) * 32 + (col)) * 2)

WS_CODE

start:
    PICTURE_START STACK_TOP

    ; 0x0200: 1 + 2 + ... + 10
    xor ax, ax
    mov cx, 10
.sum:
    add al, cl
    loop .sum
    mov [RESULTS], al

    ; 0x0201: 0x1234 * 3, low byte first
    mov ax, 0x1234
    mov bx, 3
    mul bx
    mov [RESULTS + 1], ax

    ; 0x0210-0x021F: sixteen bytes of 0xA5
    mov di, RESULTS + 0x10
    mov al, 0xA5
    mov cx, 16
    rep stosb

    ; 0x0220: the message's text
    push cs
    pop ds
    mov si, message
    mov di, RESULTS + 0x20
    mov cx, message_end - message
    rep movsb

    ; Glyphs as index 1 on index 0; the message into the map, one entry
    ; per character in palette 0.
    FONT_TILES TILES, 0x00
    mov si, message
    mov di, MAP_AT(2, 3)
    mov cx, message_end - message
    xor ah, ah
.print:
    lodsb
    stosw
    loop .print
    mov si, digits
    mov di, MAP_AT(17, 20)
    mov cx, digits_end - digits
.digits:
    lodsb
    stosw
    loop .digits
    xor ax, ax
    mov ds, ax

    ; Shades 0-7 = 0, 2, 4, 6, 8, 10, 12, 15; palette 0: index 0 shade 0,
    ; index 1 shade 7. Screen 2 alone, unscrolled, no window.
    WRITE_PORTS port_data

    mov byte [RESULTS + 0x30], 0x5A ; done
.idle:
    jmp .idle

port_data:
    db 0x1C, 0x20
    db 0x1D, 0x64
    db 0x1E, 0xA8
    db 0x1F, 0xFC
    db 0x20, 0x70
    db 0x21, 0x00
    db IO_MAP_BASE, 0x21
    db IO_SCR2_X, 0
    db IO_SCR2_Y, 0
    db IO_DISP_CTRL, 0x02
    db 0xFF, 0

message:        db "HELLO WONDERSWAN"
message_end:
digits:         db "0123"
digits_end:

    FONT_DATA

    WS_FOOTER start, 0x00, 0, 0x10, 0x00, 0x04
