; Port read-back: writes 0xFF to every port from 0x00 to 0xBF that has no
; side effect a read-back could not survive, and stores what each reads in
; a 256-byte row: 0000:1000 on the display as the console starts, then
; again at 0000:1100 after asking for colour mode (port 0x60 = 0x80, which
; a mono console ignores). Ports it leaves alone read as 0xEE in the rows.
; The sound DMA's control port is written with its length cleared first,
; so the start it asks for has nothing to send.
; DONE_MARK at 0000:04FE when finished.
%include "wscart.inc"

%define ROW1       0x1000
%define ROW2       0x1100
%define DONE_MARK  0xC0DE

    WS_CODE

start:
    cli
    cld
    xor ax, ax
    mov ds, ax
    mov es, ax
    mov di, ROW1
    call sweep
    mov al, 0x80
    out IO_VIDEO_MODE, al
    mov di, ROW2
    call sweep
    ; Quiet again: no interrupt sources, no serial port, no timers.
    xor al, al
    out IO_INT_ENABLE, al
    out 0xB3, al
    out 0xA2, al
    mov word [0x04FE], DONE_MARK
.idle:
    hlt
    jmp .idle

; One row at es:di, one byte per port.
sweep:
    xor dx, dx
.next:
    mov bx, dx
    mov al, [cs:skip + bx]
    cmp al, 2
    jne .plain
    xor al, al
    out 0x4E, al
    out 0x4F, al
    out 0x50, al
    jmp .write
.plain:
    cmp al, 0
    mov al, 0xEE
    jne .store
.write:
    mov al, 0xFF
    out dx, al
    in al, dx
.store:
    stosb
    inc dx
    cmp dx, 0xC0
    jb .next
    ret

; 1: ports left alone (DMA start, the mode itself, power off, the console
; EEPROM's data and command ports); 2: the sound DMA's control, after its
; length is cleared.
skip:
    times 0x48 db 0
    db 1                            ; 0x48
    times 0x52 - 0x49 db 0
    db 2                            ; 0x52
    times 0x60 - 0x53 db 0
    db 1, 0, 1                      ; 0x60, 0x61, 0x62
    times 0xBA - 0x63 db 0
    db 1, 1, 0, 0, 1                ; 0xBA-0xBE
    times 0x100 - 0xBF db 0

    WS_FOOTER start, 0, 0, 0, 0, 0x04
