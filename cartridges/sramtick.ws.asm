; Counts every frame in its battery SRAM (512 KiB), as a game that keeps a
; play clock or an autosave there does, so its memory never stays still.
; The count goes on from what the SRAM holds. The top row shows its low 16
; bits, highest on the left, a dark cell for a 1; cell 16 is always dark.
%include "wscart.inc"
%include "bootcount.inc"

SRAM_SEG        equ 0x1000

WS_CODE

start:
    BOOT_START
    BOOT_SCREEN
    xor al, al
    out IO_BANK_SRAM, al
    mov ax, SRAM_SEG
    mov es, ax
    cmp word [es:0], BOOT_MAGIC
    je .frame
    mov word [es:0], BOOT_MAGIC
    mov word [es:2], 0
    mov word [es:4], 0
.frame:
    WAIT_LINE 144
    add word [es:2], 1
    adc word [es:4], 0
    mov dx, [es:2]
    mov di, BOOT_MAP
    mov cx, 16
.cell:
    xor ax, ax
    shl dx, 1
    adc ax, 0
    mov [di], ax
    add di, 2
    loop .cell
    mov word [di], 1
    WAIT_LINE 0
    jmp .frame

    WS_FOOTER start, 0x00, 0, 0x06, 0x05, 0x04
