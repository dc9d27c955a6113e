; A game waiting for its vertical blank: the main loop halts until the
; interrupt, whose handler counts frames at 0x0100. What an idle game costs
; the emulator, for the benchmarks.
%include "wscart.inc"
%include "vblankidle.inc"

    WS_CODE

start:
    VBLANK_IDLE vblank

vblank:
    push ax
    inc word [FRAMES]
    mov al, 1 << VBLANK_INT
    out IO_INT_STATUS, al       ; acknowledge
    pop ax
    iret

    WS_FOOTER start, 0x00, 0x00, 0x00, 0x00, 0x04
