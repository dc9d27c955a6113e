; The sound unit seen at the CPU's own cycle, measured as a program on the
; console measures it: with port 0x95 bit 1 set and channel 3's sweep on
; (step 1), channel 3's frequency counts the cycles between the write that
; sets it (or turns the sweep on) and a read of port 0x84. Then the noise
; register read twice in a row at the top frequency, and what a general
; DMA start adds to such a count. Results are words from 0000:0400; the
; done mark goes to 0000:04FE.
;
; A taken branch makes the first fetch past the 4-byte window at its
; target one cycle slower. Every measured sequence below is straight code
; more than 4 bytes after the last branch target (there is none between
; start and the noise loop), so none of its counts depends on that rule.
%include "wscart.inc"
%include "picture.inc"

%define RES        0x0400
%define DONE_MARK  0xC0DE
%define DMA_DEST   0x0600

%define SND_CH3_FREQ   0x84
%define SND_SWEEP_STEP 0x8C
%define SND_SWEEP_TIME 0x8D
%define SND_NOISE      0x8E
%define SND_CTRL       0x90
%define SND_RANDOM     0x92
%define SND_TEST       0x95
%define DMA_SRC        0x40
%define DMA_DST        0x44
%define DMA_LEN        0x46
%define DMA_CTRL       0x48

; Channel 3 off at frequency 0, sweep step 1 every cycle.
%macro SWEEP_OFF 0
    xor al, al
    out SND_CTRL, al
    xor ax, ax
    out SND_CH3_FREQ, ax
    mov al, 1
    out SND_SWEEP_STEP, al
    xor al, al
    out SND_SWEEP_TIME, al
    mov al, 0x02
    out SND_TEST, al
%endmacro

; From OUT 0x90 (channel 3 and its sweep on) to IN AX,0x84 with %2 between
; them; the count goes to result %1.
%macro FROM_SWEEP_ON 2
    SWEEP_OFF
    mov al, 0x44
    out SND_CTRL, al
    %2
    in ax, SND_CH3_FREQ
    mov [RES + 2 * (%1)], ax
%endmacro

; General DMA of %1 bytes from %2 (20 bits) into RAM.
%macro DMA_SETUP 2
    mov ax, (%2) & 0xFFFF
    out DMA_SRC, ax
    mov al, (%2) >> 16
    out DMA_SRC + 2, al
    mov ax, DMA_DEST
    out DMA_DST, ax
    mov ax, %1
    out DMA_LEN, ax
%endmacro

%macro NOPS 1
    times %1 nop
%endmacro

%macro DMA_STARTS 0
    mov al, 0x80
    out DMA_CTRL, al
%endmacro

    WS_CODE

start:
    PICTURE_START 0x2000
    mov al, 0x80                    ; colour mode: the general DMA's ports
    out IO_VIDEO_MODE, al

    ; 0: OUT 0x84,AX (AX = 0), one DAA, IN AX,0x84.
    SWEEP_OFF
    mov al, 0x44
    out SND_CTRL, al
    xor ax, ax
    out SND_CH3_FREQ, ax
    daa
    in ax, SND_CH3_FREQ
    mov [RES + 0], ax

    ; 1: the same with 26 DAA.
    xor ax, ax
    out SND_CH3_FREQ, ax
    times 26 daa
    in ax, SND_CH3_FREQ
    mov [RES + 2], ax

    ; 2-4: from turning the sweep on, nothing, one NOP, two NOPs.
    FROM_SWEEP_ON 2, NOPS 0
    FROM_SWEEP_ON 3, NOPS 1
    FROM_SWEEP_ON 4, NOPS 2

    ; 5-8: a general DMA start between them: 0 bytes, 2 and 128 bytes from
    ; this ROM (one cycle a byte), 2 bytes from SRAM (refused).
    DMA_SETUP 0, 0xF0000 + (dma_data - $$)
    FROM_SWEEP_ON 5, DMA_STARTS
    DMA_SETUP 2, 0xF0000 + (dma_data - $$)
    FROM_SWEEP_ON 6, DMA_STARTS
    DMA_SETUP 128, 0xF0000 + (dma_data - $$)
    FROM_SWEEP_ON 7, DMA_STARTS
    DMA_SETUP 2, 0x10000
    FROM_SWEEP_ON 8, DMA_STARTS
    ; 9: the length the SRAM source left
    in ax, DMA_LEN
    mov [RES + 18], ax

    ; 10: channel 4 noise at frequency 2047 steps every cycle: of 64 pairs
    ; of back-to-back reads of 0x92, how many differ.
    SWEEP_OFF
    xor al, al
    out SND_TEST, al
    mov ax, 0x07FF
    out 0x86, ax
    mov al, 0x18                    ; reset, run, tap mode 0
    out SND_NOISE, al
    mov al, 0x88                    ; channel 4 in noise mode
    out SND_CTRL, al
    xor dx, dx
    mov cx, 64
.pairs:
    in ax, SND_RANDOM
    mov bx, ax
    in ax, SND_RANDOM
    cmp ax, bx
    je .same
    inc dx
.same:
    loop .pairs
    mov [RES + 20], dx

    xor al, al
    out SND_CTRL, al
    mov word [RES + 0xFE], DONE_MARK
.idle:
    hlt
    jmp .idle

    align 2
dma_data:
    times 128 db 0x5A

    WS_FOOTER start, 0, 1, 0, 0, 0x04
