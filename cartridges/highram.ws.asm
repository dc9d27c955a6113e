; A mono program with its stack high in RAM (SS:SP = 0000:FDFE), as
; programs written for the mono console but only ever tried on a Color
; have it. A Color, in its mono mode too, has RAM there; a mono console
; has none above 0x3FFF: writes are lost and reads give the bus's 0xFF.
; What it saw, in the low RAM every model has:
;   0x0200: the word popped back after pushing 0x1234
;   0x0202: the byte read back from 0x8000 after writing 0xA5 there
;   0x0203: port 0xA0 (bit 1: Color hardware, whatever the mode)
;   0x0204: 0x5A once everything above has run
%include "wscart.inc"
%include "picture.inc"

RESULTS         equ 0x0200
HIGH_STACK      equ 0xFDFE

WS_CODE

start:
    PICTURE_START HIGH_STACK

    mov ax, 0x1234
    push ax
    xor ax, ax
    pop ax
    mov [RESULTS], ax

    mov byte [0x8000], 0xA5
    mov al, [0x8000]
    mov [RESULTS + 2], al

    in al, IO_SYSTEM_CTRL
    mov [RESULTS + 3], al

    mov byte [RESULTS + 4], 0x5A
.idle:
    hlt
    jmp .idle

    WS_FOOTER start, 0x00, 0, 0x11, 0x00, 0x04
