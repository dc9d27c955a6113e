; A game that writes its battery SRAM (512 KiB) in every frame: at each
; vertical blank, 64 bytes of the frame number at a new place, walking
; through all eight banks. What keeping a game's recent past costs when its
; save memory never rests, for the benchmarks.
%include "wscart.inc"
%include "vblankidle.inc"

    WS_CODE

start:
    VBLANK_IDLE vblank

vblank:
    push ax
    push cx
    push dx
    push di
    push es
    mov ax, [FRAMES]
    inc ax
    mov [FRAMES], ax
    out IO_BANK_SRAM, al            ; bank: the frame number's low 3 bits
    mov cx, 4099                    ; a stride that visits every 64-byte slot
    mul cx
    and ax, 0xFFC0
    mov di, ax
    mov ax, 0x1000
    mov es, ax
    mov ax, [FRAMES]
    mov cx, 32
    cld
    rep stosw
    mov al, 1 << VBLANK_INT
    out IO_INT_STATUS, al           ; acknowledge
    pop es
    pop di
    pop dx
    pop cx
    pop ax
    iret

    WS_FOOTER start, 0x00, 0x00, 0x00, 0x05, 0x00
