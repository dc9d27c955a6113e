; Example for the cartridge test runner: a colour cartridge that polls the
; keypad without interrupts. It counts presses of A (a press is a reading
; with A down after one with A up), keeps every button, X-pad and Y-pad
; bit it ever read, shows the count in text on screen 1 and picks the background
; colour from it: palette 0 entry (count & 3).
%include "wscart.inc"
%include "font.inc"
%include "picture.inc"

MAP1            equ 0x0800          ; map base index 1 (port 0x07 low nibble)
TILES           equ 0x2000
PALETTES        equ 0xFE00          ; colour palettes, 16 words each
STACK_TOP       equ 0x2000

VAR_PRESSES     equ 0x0300          ; presses of A
VAR_SEEN        equ 0x0301          ; OR of every buttons-row reading
VAR_XPAD        equ 0x0302          ; OR of every X-pad reading
VAR_PREV        equ 0x0303          ; the last buttons-row reading
VAR_YPAD        equ 0x0304          ; OR of every Y-pad reading

ROW_BUTTONS     equ 0x40            ; reads B, A, START in bits 3-1
ROW_XPAD        equ 0x20            ; reads X4-X1 in bits 3-0
ROW_YPAD        equ 0x10            ; reads Y4-Y1 in bits 3-0
BUTTON_A        equ 0x04

%define MAP_AT(row, col) (MAP1 + ((row) * 32 + (col)) * 2)
%define ENTRY(tile, pal) ((tile) | ((pal) << 9))

WS_CODE

start:
    PICTURE_START STACK_TOP

    push cs
    pop ds
    COPY_WORDS palette_data, palette_end, PALETTES
    ; Screen 1 empty: tile 0 in palette 4, whose index 0 is transparent
    ; (2-bit tiles draw index 0 in palettes 0-3 and 8-11).
    mov di, MAP1
    mov ax, ENTRY(0, 4)
    mov cx, 32 * 32
    rep stosw
    FONT_TILES TILES, 0x00          ; glyph pixels index 1, the rest 0
    mov si, label
    mov di, MAP_AT(1, 1)
    mov cx, label_end - label
    mov ah, ENTRY(0, 5) >> 8        ; palette 5
.label:
    lodsb
    stosw
    loop .label
    xor ax, ax
    mov ds, ax

    mov byte [VAR_PRESSES], 0
    mov byte [VAR_SEEN], 0
    mov byte [VAR_XPAD], 0
    mov byte [VAR_PREV], 0
    mov byte [VAR_YPAD], 0
    WRITE_PORTS port_data

poll:
    mov al, ROW_BUTTONS
    out IO_KEYPAD, al
    in al, IO_KEYPAD
    and al, 0x0F
    or [VAR_SEEN], al
    mov ah, [VAR_PREV]
    mov [VAR_PREV], al
    not ah
    and al, ah                      ; down now, up before
    test al, BUTTON_A
    jz .x_pad
    inc byte [VAR_PRESSES]
.x_pad:
    mov al, ROW_XPAD
    out IO_KEYPAD, al
    in al, IO_KEYPAD
    and al, 0x0F
    or [VAR_XPAD], al
    mov al, ROW_YPAD
    out IO_KEYPAD, al
    in al, IO_KEYPAD
    and al, 0x0F
    or [VAR_YPAD], al

    mov al, [VAR_PRESSES]
    and al, 3
    out IO_BACK_COLOR, al
    mov al, [VAR_PRESSES]
    add al, '0'                     ; one digit is enough here
    mov [MAP_AT(1, 11)], al
    mov byte [MAP_AT(1, 11) + 1], ENTRY(0, 5) >> 8
    jmp poll

port_data:
    db IO_VIDEO_MODE, 0x80          ; colour, 2-bit tiles
    db IO_MAP_BASE, MAP1 / 0x800
    db IO_SCR1_X, 0
    db IO_SCR1_Y, 0
    db IO_DISP_CTRL, 0x01           ; screen 1 alone
    db 0xFF, 0

palette_data:
    ; 0: the background colours by press count: black, red, green, blue
    dw 0x000, 0xF00, 0x0F0, 0x00F
    times 12 dw 0
    times 4 * 16 dw 0
    ; 5: text, white on transparent
    dw 0x000, 0xFFF
    times 14 dw 0
palette_end:

label:          db "A PRESSES "
label_end:

    FONT_DATA

    WS_FOOTER start, 0x00, 1, 0x11, 0x00, 0x04
