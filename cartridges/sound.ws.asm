; Sound checks: a fixed sequence of cases, CASE_FRAMES frames each, counted
; from the first vertical blank. The sound tests capture the program's WAV
; and measure each case (see tests/sound). Cases:
;  0 silence: every channel off, outputs on
;  1 channel 1, f 0x700 (375 Hz), both sides full
;  2 channel 2, f 0x780 (750 Hz), left only
;  3 channel 3, f 0x600 (187.5 Hz), right only
;  4 channel 4, f 0x740 (500 Hz), both sides
;  5 channel 3 sweep from f 0x400, +1 every 8192 cycles, both sides
;  6 channel 4 noise, tap mode 0, f 0x700, both sides
;  7 channel 4 noise, tap mode 7, f 0x700, both sides
;  8 channel 2 voice: 0x89 toggles 0x00/0xFF every 8 lines (750 Hz), left only
;  9 channel 1 as in case 1 with every output off (0x91 = 0)
; then silence for ever.
%include "wscart.inc"

%define CASE_FRAMES 64
%define WAVE_BASE   0x20                ; wave table at 0x800
%define SND_CTRL    0x90
%define SND_OUTPUT  0x91
%define OUTPUTS_ON  0x0B                ; speaker (shift 1) and headphones

    WS_CODE

start:
    cli
    cld
    xor ax, ax
    mov es, ax
    mov ds, ax
    mov ss, ax
    mov sp, 0x2000
    ; every channel's wave: 16 samples of 15, then 16 of 0
    mov di, WAVE_BASE * 64
    mov cx, 4
.wave:
    push cx
    mov al, 0xFF
    mov cx, 8
    rep stosb
    xor al, al
    mov cx, 8
    rep stosb
    pop cx
    loop .wave
    mov al, WAVE_BASE
    out 0x8F, al
    xor al, al
    out SND_CTRL, al
    out 0x94, al
    out 0x95, al
    mov al, OUTPUTS_ON
    out SND_OUTPUT, al
    call wait_vblank

    ; 0: silence
    call wait_case

    ; 1: channel 1 at 375 Hz, both sides
    mov ax, 0x700
    out 0x80, ax
    mov al, 0xFF
    out 0x88, al
    mov al, 0x01
    out SND_CTRL, al
    call wait_case

    ; 2: channel 2 at 750 Hz, left
    mov ax, 0x780
    out 0x82, ax
    mov al, 0xF0
    out 0x89, al
    mov al, 0x02
    out SND_CTRL, al
    call wait_case

    ; 3: channel 3 at 187.5 Hz, right
    mov ax, 0x600
    out 0x84, ax
    mov al, 0x0F
    out 0x8A, al
    mov al, 0x04
    out SND_CTRL, al
    call wait_case

    ; 4: channel 4 at 500 Hz, both sides
    mov ax, 0x740
    out 0x86, ax
    mov al, 0xFF
    out 0x8B, al
    mov al, 0x08
    out SND_CTRL, al
    call wait_case

    ; 5: channel 3 sweeping up from 0x400
    mov ax, 0x400
    out 0x84, ax
    mov al, 0xFF
    out 0x8A, al
    mov al, 1
    out 0x8C, al
    xor al, al
    out 0x8D, al                ; restarts the sweep divider
    mov al, 0x44
    out SND_CTRL, al
    call wait_case

    ; 6: noise, tap mode 0
    mov ax, 0x700
    out 0x86, ax
    mov al, 0x18                ; reset and run, mode 0
    out 0x8E, al
    mov al, 0x88
    out SND_CTRL, al
    call wait_case

    ; 7: noise, tap mode 7
    mov al, 0x1F                ; reset and run, mode 7
    out 0x8E, al
    mov al, 0x88
    out SND_CTRL, al
    call wait_case

    ; 8: voice, left only, a square wave written by the processor
    mov al, 0x0C
    out 0x94, al
    mov al, 0x20
    out SND_CTRL, al
    mov cx, CASE_FRAMES * 159 / 8
    xor bl, bl
.voice:
    mov al, bl
    out 0x89, al
    not bl
    push cx
    mov cx, 8
.lines:
    call wait_line
    loop .lines
    pop cx
    loop .voice
    xor al, al
    out 0x94, al

    ; 9: channel 1 playing with every output off
    xor al, al
    out SND_OUTPUT, al
    mov al, 0x01
    out SND_CTRL, al
    call wait_case

    xor al, al
    out SND_CTRL, al
.idle:
    jmp .idle

; Returns once the line counter has moved on.
wait_line:
    in al, 0x02
    mov ah, al
.same:
    in al, 0x02
    cmp al, ah
    je .same
    ret

; Returns at the start of the next vertical blank.
wait_vblank:
.out:
    in al, 0x02
    cmp al, 144
    je .out
.in:
    in al, 0x02
    cmp al, 144
    jne .in
    ret

wait_case:
    mov cx, CASE_FRAMES
.frame:
    call wait_vblank
    loop .frame
    ret

    WS_FOOTER start, 0x00, 0x00, 0x00, 0x00, 0x04
