; Where a pending interrupt lands after the instructions that hold it off
; for one more instruction, a level request that is never acknowledged,
; repeat prefixes with segment prefixes after them, and SS loads with IF
; already set. Result i is the word at 0x0400 + 2i (test.ini says what
; each holds); DONE_MARK goes to 0x04FE at the end.
;
; Each shadow case runs with IF clear while the serial send request is
; pending (the port enabled, nothing connected: a level request), then
; lets it in; the handler stores where it landed, as bytes after the
; case's first instruction, and turns the request off.
%include "wscart.inc"
%include "picture.inc"

%define RES        0x0400
%define DONE_MARK  0xC0DE
%define STACK_TOP  0x1000
%define BASE       0x20             ; vector base: serial send BASE + 0, HBlank timer BASE + 7
%define LANDED     0x0600           ; word: return address the handler saw
%define COUNT      0x0602           ; word: handler runs
%define LOG_END    0x0604           ; word: next free LOG word
%define ASTRAY     0x0606           ; word: REP interrupts that returned elsewhere
%define SS_COPY    0x0608           ; word: SS, for an SS load from memory
%define LOG        0x0610           ; return offsets, one word per run
%define COPY_SRC   0x2000
%define COPY_DST   0x3000
%define COPY_BYTES 4000

%define IO_TIMER_CTRL    0xA2
%define IO_INT_ACK       0xB6
%define IO_SERIAL_CTRL   0xB3

%macro result 2
    mov word [RES + (%1) * 2], %2
%endmacro

%macro VECTOR 2
    mov word [(BASE + (%2)) * 4], %1
    mov word [(BASE + (%2)) * 4 + 2], WS_CODE_SEG
%endmacro

; IF clear; the serial send request pending from here on.
%macro SERIAL_PENDING 0
    cli
    mov al, 0x80
    out IO_SERIAL_CTRL, al
    mov al, 0x01
    out IO_INT_ENABLE, al
%endmacro

; Result %1: where the interrupt landed, counted from label %2.
%macro LANDING 2
    mov ax, [LANDED]
    sub ax, %2
    result %1, ax
%endmacro

    WS_CODE

start:
    PICTURE_START STACK_TOP
    mov al, BASE
    out IO_INT_BASE, al
    VECTOR landing, 0

    ; 0: STI; NOP: after the NOP.
    SERIAL_PENDING
.c0:
    sti
    nop
    nop
    nop
    cli
    LANDING 0, .c0

    ; 1: STI; ES: LODSW: after the LODSW, prefix and all.
    mov si, LOG
    SERIAL_PENDING
.c1:
    sti
    db 0x26                         ; ES:
    lodsw
    nop
    nop
    cli
    LANDING 1, .c1

    ; 2: STI; LOCK LODSW: the same.
    SERIAL_PENDING
.c2:
    sti
    db 0xF0
    lodsw
    nop
    nop
    cli
    LANDING 2, .c2

    ; 3: STI; STI: after the second STI, which opens no shadow of its own.
    SERIAL_PENDING
.c3:
    sti
    sti
    nop
    nop
    cli
    LANDING 3, .c3

    ; 4: STI; POPF of an image with IF set: after the POPF.
    pushf
    pop ax
    or ax, 0x0200
    push ax
    SERIAL_PENDING
.c4:
    sti
    popf
    nop
    nop
    cli
    LANDING 4, .c4

    ; 5: POPF that sets IF; NOP: after the NOP.
    pushf
    pop ax
    or ax, 0x0200
    push ax
    SERIAL_PENDING
.c5:
    popf
    nop
    nop
    nop
    cli
    LANDING 5, .c5

    ; 6: IRET that sets IF, to STI: after the STI.
    pushf
    pop ax
    or ax, 0x0200
    push ax
    push cs
    push .c6
    SERIAL_PENDING
    iret
.c6:
    sti
    nop
    nop
    cli
    LANDING 6, .c6

    ; 7: STI; POP SS; NOP: POP SS holds the request off for the NOP too.
    push ss
    SERIAL_PENDING
.c7:
    sti
    pop ss
    nop
    nop
    nop
    cli
    LANDING 7, .c7

    ; 8: STI; MOV SS,AX; NOP: the same.
    mov ax, ss
    SERIAL_PENDING
.c8:
    sti
    mov ss, ax
    nop
    nop
    nop
    cli
    LANDING 8, .c8

    ; 9: STI; MOV AX,SS: reading SS holds nothing off.
    SERIAL_PENDING
.c9:
    sti
    mov ax, ss
    nop
    nop
    cli
    LANDING 9, .c9

    ; 10: with IF set already, a request that an OUT raises is taken
    ; right after the OUT.
    cli
    mov al, 0x80
    out IO_SERIAL_CTRL, al
    sti
    nop
    mov al, 0x01
.c10:
    out IO_INT_ENABLE, al
    nop
    nop
    cli
    LANDING 10, .c10

    ; 11-14: a handler that never acknowledges the level request: it comes
    ; back after every IRET, and the program still runs one instruction
    ; per entry until it turns the request off itself. The handler logs
    ; where each entry returned to, from .u0.
    mov word [COUNT], 0
    mov word [LOG_END], LOG
    VECTOR unacknowledged, 0
    SERIAL_PENDING
.u0:
    sti
    mov al, 0
    out IO_INT_ENABLE, al           ; no new request; the latched one stays
    mov al, 0x01
    out IO_INT_ACK, al              ; gone
    nop
    nop
    cli
    mov ax, [COUNT]
    result 11, ax
    mov ax, [LOG]
    result 12, ax
    mov ax, [LOG + 2]
    result 13, ax
    mov ax, [LOG + 4]
    result 14, ax
    xor al, al
    out IO_SERIAL_CTRL, al

    ; 15-17: REP and eight CS: prefixes on MOVSW copy all of CX words from
    ; CS:SI (the table in ROM, where DS:SI holds zeros).
    mov si, rom_words
    mov di, COPY_DST
    mov cx, ROM_WORDS
    db 0xF3                         ; REP
    times 8 db 0x2E                 ; CS:
    movsw
    result 15, cx
    mov ax, [COPY_DST]
    result 16, ax
    mov ax, [COPY_DST + 2 * (ROM_WORDS - 1)]
    result 17, ax

    ; 18-21: REP and eight ES: prefixes on MOVSB, 4000 bytes, with the
    ; horizontal-blank timer requesting every line: taken between
    ; iterations, each returns to the REP byte and the copy goes on whole.
    mov di, COPY_SRC
    mov cx, COPY_BYTES
    xor ax, ax
.fill:
    stosb
    inc al
    loop .fill
    mov word [COUNT], 0
    mov word [ASTRAY], 0
    VECTOR between_iterations, 7
    mov al, 0xFF
    out IO_INT_ACK, al
    mov ax, 1
    out IO_HBLANK_TIMER, ax
    mov al, 0x03                    ; on, repeating
    out IO_TIMER_CTRL, al
    mov al, 0x80
    out IO_INT_ENABLE, al
    mov si, COPY_SRC
    mov di, COPY_DST
    mov cx, COPY_BYTES
    sti
.rep_es_movsb:
    db 0xF3                         ; REP
    times 8 db 0x26                 ; ES:
    movsb
    cli
    result 18, cx
    mov ax, [ASTRAY]
    result 19, ax
    ; at least 50 interrupts came in the middle: the copy takes about 110 lines
    xor ax, ax
    cmp word [COUNT], 50
    jb .few
    inc ax
.few:
    result 20, ax
    mov si, COPY_SRC
    mov di, COPY_DST
    mov cx, COPY_BYTES
    repe cmpsb
    result 21, cx                   ; 0: every byte arrived
    xor al, al
    out IO_TIMER_CTRL, al
    out IO_INT_ENABLE, al

    ; 22-24: with IF set, an SS load holds off only the instruction after
    ; it: the request that this OUT raises is taken right after the OUT.
    VECTOR landing, 0
    mov al, 0xFF
    out IO_INT_ACK, al              ; nothing latched from the timer
    mov al, 0x80
    out IO_SERIAL_CTRL, al
    sti
    mov bx, ss
    mov al, 0x01
.c22:
    mov ss, bx
    out IO_INT_ENABLE, al
    nop
    nop
    cli
    LANDING 22, .c22
    sti
    mov al, 0x01
    push ss
.c23:
    pop ss
    out IO_INT_ENABLE, al
    nop
    nop
    cli
    LANDING 23, .c23
    ; 24: the same when the load reads memory through a segment prefix.
    mov [SS_COPY], ss
    sti
    mov al, 0x01
.c24:
    mov ss, [es:SS_COPY]
    out IO_INT_ENABLE, al
    nop
    nop
    cli
    LANDING 24, .c24
    xor al, al
    out IO_SERIAL_CTRL, al

    mov word [RES + 0xFE], DONE_MARK
.idle:
    hlt
    jmp .idle

; Stores the return address and turns the request off.
landing:
    push bp
    mov bp, sp
    push ax
    mov ax, [bp + 2]
    mov [LANDED], ax
    xor al, al
    out IO_INT_ENABLE, al
    mov al, 0x01
    out IO_INT_ACK, al
    pop ax
    pop bp
    iret

; Logs where it returns to, from .u0, and leaves the request as it is.
unacknowledged:
    push bp
    mov bp, sp
    push ax
    push bx
    inc word [COUNT]
    mov ax, [bp + 2]
    sub ax, start.u0
    mov bx, [LOG_END]
    mov [bx], ax
    add word [LOG_END], 2
    pop bx
    pop ax
    pop bp
    iret

; Counts the interrupts and those that would not resume the REP whole.
between_iterations:
    push bp
    mov bp, sp
    push ax
    inc word [COUNT]
    cmp word [bp + 2], start.rep_es_movsb
    je .home
    inc word [ASTRAY]
.home:
    mov al, 0x80
    out IO_INT_ACK, al
    pop ax
    pop bp
    iret

ROM_WORDS equ 64
rom_words:
%assign i 0
%rep ROM_WORDS
    dw 0x1111 + i * 0x0101
%assign i i + 1
%endrep

    WS_FOOTER start, 0x00, 0, 0x00, 0x00, 0x04
