; A game waiting for its vertical blank: the main loop halts until the
; interrupt, whose handler counts frames at 0x0100. What an idle game costs
; the emulator, for the benchmarks.
%include "wscart.inc"

%define INT_BASE    0x08
%define VBLANK_INT  6
%define FRAMES      0x0100

    WS_CODE

start:
    cli
    xor ax, ax
    mov ds, ax
    mov ss, ax
    mov sp, 0x2000
    mov word [FRAMES], ax
    mov word [(INT_BASE + VBLANK_INT) * 4], vblank
    mov word [(INT_BASE + VBLANK_INT) * 4 + 2], WS_CODE_SEG
    mov al, INT_BASE
    out IO_INT_BASE, al
    mov al, 1 << VBLANK_INT
    out IO_INT_ENABLE, al
    sti
.idle:
    hlt
    jmp .idle

vblank:
    push ax
    inc word [FRAMES]
    mov al, 1 << VBLANK_INT
    out IO_INT_STATUS, al       ; acknowledge
    pop ax
    iret

    WS_FOOTER start, 0x00, 0x00, 0x00, 0x00, 0x04
