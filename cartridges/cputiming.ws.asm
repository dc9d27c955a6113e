; Instruction costs measured the way a program on the console can: the
; horizontal-blank timer counts lines of 256 cycles. Each row runs NOP,
; NOP, NOP, IN AL,DX, the instruction and its glue, DEC CX, JNZ back to an
; even address, 1000 times, and stores the lines the timer counted as a
; word at RESULTS + 2 x row, in the order of the rows below. DONE_MARK at
; DONE once every row ran.
%include "wscart.inc"
%include "picture.inc"

RESULTS         equ 0x0400
DONE            equ 0x04FE
DONE_MARK       equ 0xC0DE
DATA            equ 0x0040          ; [disp16] operands: 7, then 0
STACK_TOP       equ 0x2000
LOOPS           equ 1000
IO_TIMER_CTRL   equ 0xA2            ; bit 0: horizontal-blank timer on
IO_HBLANK_COUNT equ 0xA8

%macro TIMED_BEGIN 0
    %push timed
    mov cx, LOOPS
    call timer_start
    align 2, db 0x90
%$loop:
    nop
    nop
    nop
    in al, dx
%endmacro

%macro TIMED_END 0
    dec cx
    jnz %$loop
    call timer_lines
    stosw
    %pop
%endmacro

; One timed instruction.
%macro TIMED 0-1+
    TIMED_BEGIN
    %1
    TIMED_END
%endmacro

    WS_CODE

start:
    PICTURE_START STACK_TOP
    mov word [DATA], 7
    mov word [DATA + 2], 0             ; LES loads ES from here: keep it 0
    mov word [3 * 4], bare_iret
    mov word [3 * 4 + 2], WS_CODE_SEG
    xor dx, dx
    mov bx, 0x0010
    mov si, 0x0020
    mov di, RESULTS

    TIMED                                   ; 0: the empty loop
    TIMED nop                               ; 1
    TIMED mov al, [bx + si]                 ; 2: two address registers
    TIMED lea ax, [bx + si]                 ; 3
    TIMED les ax, [DATA]                    ; 4
    TIMED xchg ax, bp                       ; 5
    TIMED add byte [DATA], 1                ; 6
    TIMED shl byte [DATA], cl               ; 7
    TIMED daa                               ; 8
    TIMED aam                               ; 9
    mov byte [DATA], 7                      ; the ADD and SHL rows changed it
    TIMED mul byte [DATA]                   ; 10
    TIMED div byte [DATA]                   ; 11
    TIMED_BEGIN                             ; 12: PUSH with POP glue
    push ax
    pop bp
    TIMED_END
    TIMED clc                               ; 13
    TIMED in al, 0                          ; 14
    TIMED wait                              ; 15
    TIMED int3                              ; 16: bare IRET handler
    TIMED_BEGIN                             ; 17: three taken JNZ
    jnz $ + 2
    jnz $ + 2
    jnz $ + 2
    TIMED_END

    mov word [DONE], DONE_MARK
.idle:
    jmp .idle

    align 2, db 0x90
bare_iret:
    iret

; The timer one-shot from 0xFFFF: writing the reload loads the counter.
timer_start:
    push ax
    xor al, al
    out IO_TIMER_CTRL, al
    mov ax, 0xFFFF
    out IO_HBLANK_TIMER, ax
    mov al, 1
    out IO_TIMER_CTRL, al
    pop ax
    ret

; AX = lines counted since timer_start.
timer_lines:
    in ax, IO_HBLANK_COUNT
    not ax
    ret

    WS_FOOTER start, 0x00, 0x00, 0x00, 0x00, 0x04
