; The EEPROMs' status bit 0 as a program polls it. The console's EEPROM:
; every READ clears it at once and it comes back when the word has been
; shifted out; the cartridge's: a command without data clears it and it
; stays clear. Results are bytes from 0000:0400; the done mark goes to
; 0000:04FE.
%include "wscart.inc"

%define RES        0x0400
%define DONE_MARK  0xC0DE

%define IEEP_CMD   0xBC
%define IEEP_CTRL  0xBE
%define EEP_CMD    0xC6
%define EEP_CTRL   0xC8

; 1 Kbit parts: start bit, opcode, 6 address bits.
%define READ_WORD(a) (0x180 | (a))
%define EWEN         0x130

    WS_CODE

start:
    cli
    xor ax, ax
    mov ds, ax

    ; 0-3: two READs of the console's EEPROM in a row
    mov di, RES
    call console_read
    call console_read

    ; 4: the cartridge's READ leaves bit 0 set
    mov ax, READ_WORD(1)
    out EEP_CMD, ax
    mov al, 0x10
    out EEP_CTRL, al
    in al, EEP_CTRL
    and al, 0x03
    mov [RES + 4], al
    ; 5, 6: a command without data clears it: 1000 polls after it, OR-ed
    ; together and AND-ed together
    mov ax, EWEN
    out EEP_CMD, ax
    mov al, 0x40
    out EEP_CTRL, al
    xor bl, bl
    mov bh, 0xFF
    mov cx, 1000
.poll:
    in al, EEP_CTRL
    or bl, al
    and bh, al
    loop .poll
    and bx, 0x0303
    mov [RES + 5], bx

    mov word [RES + 0xFE], DONE_MARK
.idle:
    hlt
    jmp .idle

; A READ of word 0x30 of the console's EEPROM. Stores at ds:di the status
; bits 0-1 right after the start, then as they are once bit 0 is back or
; 64 polls have passed; di moves on by 2.
console_read:
    mov ax, READ_WORD(0x30)
    out IEEP_CMD, ax
    mov al, 0x10
    out IEEP_CTRL, al
    in al, IEEP_CTRL
    and al, 0x03
    mov [di], al
    mov cx, 64
.wait:
    in al, IEEP_CTRL
    test al, 0x01
    jnz .back
    loop .wait
.back:
    and al, 0x03
    mov [di + 1], al
    add di, 2
    ret

    WS_FOOTER start, 0, 0, 0, 0x10, 0x04
