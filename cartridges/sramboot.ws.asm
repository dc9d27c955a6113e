; Counts its boots in battery SRAM (8 KiB) and shows the count.
%include "wscart.inc"
%include "bootcount.inc"

WS_CODE

start:
    BOOT_START
    xor al, al
    out IO_BANK_SRAM, al
    mov ax, 0x1000
    mov es, ax
    mov ax, 1
    cmp word [es:0], BOOT_MAGIC
    jne .fresh
    add ax, [es:2]
.fresh:
    mov word [es:0], BOOT_MAGIC
    mov [es:2], ax
    xor bx, bx
    mov es, bx
    BOOT_SHOW

    WS_FOOTER start, 0x00, 0, 0x03, 0x01, 0x04
