; Reads the owner's record from the console's own EEPROM the way a game
; that greets its owner does: word by word through ports 0xBA-0xBE, in the
; mono command format (6 address bits) that every model takes out of
; colour mode. Bytes 0x60-0x75 (name, birthday, sex, blood type) land at
; RAM 0x0200-0x0215; 0x5A at 0x0220 once all are read.
%include "wscart.inc"
%include "picture.inc"

RESULTS         equ 0x0200
STACK_TOP       equ 0x2000
IO_IEEP_DATA    equ 0xBA
IO_IEEP_CMD     equ 0xBC
IO_IEEP_CTRL    equ 0xBE
FIRST_WORD      equ 0x30            ; byte 0x60
WORDS           equ 11              ; to byte 0x75
READ_COMMAND    equ 0x180           ; start bit 8, opcode 10 (READ) in bits 7-6

WS_CODE

start:
    PICTURE_START STACK_TOP

    mov di, RESULTS
    mov bx, FIRST_WORD
    mov cx, WORDS
.word:
    mov ax, READ_COMMAND
    or ax, bx
    out IO_IEEP_CMD, ax
    mov al, 0x10                    ; start the READ
    out IO_IEEP_CTRL, al
.wait:
    in al, IO_IEEP_CTRL
    test al, 0x01                   ; read done
    jz .wait
    in ax, IO_IEEP_DATA
    stosw
    inc bx
    loop .word

    mov byte [RESULTS + 0x20], 0x5A
.idle:
    hlt
    jmp .idle

    WS_FOOTER start, 0x00, 0, 0x12, 0x00, 0x04
