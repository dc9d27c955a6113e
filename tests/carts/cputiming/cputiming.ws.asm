; The console's instruction timing loops, measured with the horizontal-blank
; timer as a program would (linetimer.inc): NOP, NOP, NOP, IN AL,DX, the
; instruction under test and its glue, DEC CX, JNZ back to an even address,
; 1000 times. Row i stores the cycles of one iteration and the lines the
; timer counted at 0x0400 + 4i (two words); test.ini holds the lines the
; console itself took for each row. DONE_MARK at 0x07FE once all ran.
%include "wscart.inc"
%include "picture.inc"

%define LT_RESULTS 0x07FC
%include "linetimer.inc"

RESULTS         equ 0x0400
DONE            equ 0x07FE
DONE_MARK       equ 0xC0DE
STACK_TOP       equ 0x2000
; Address registers as every row starts: BX + DI is DATA, where the [disp]
; operand words are, and BX + SI a far pointer 0000:0000.
BX0             equ 0x0810
SI0             equ 0x0820
DI0             equ 0x0830
DATA            equ BX0 + DI0
STR_SRC         equ 0x2000          ; string rows: 1000 bytes each way
STR_DST         equ 0x2800
LEAVE_FRAME     equ 0x1800          ; holds its own address
POP_SP_AT       equ 0x1F00          ; the same
IRQ_BASE        equ 0x20            ; serial send is vector IRQ_BASE + 0
IO_INT_ACK      equ 0xB6
IO_SERIAL_CTRL  equ 0xB3

; Every row starts from the same registers and memory; %1 and %2 are the
; two words at DATA.
%macro ROW 0-2 0x0007, 0x7FFF
    mov sp, STACK_TOP
    call row_reset
    mov word [DATA], %1
    mov word [DATA + 2], %2
%endmacro

; A row of one instruction with the default words.
%macro TIMED 0-1+
    ROW
    LT_LOOP_START
    %1
    LT_LOOP_END
%endmacro

; A row of several, one argument each (in braces where it has a comma).
%macro TIMED_N 1-*
    ROW
    LT_LOOP_START
%rep %0
    %1
%rotate 1
%endrep
    LT_LOOP_END
%endmacro

; The serial send request, a level one: pending as soon as it is enabled,
; with nothing connected, until it is disabled again.
%macro SERIAL_REQUEST 1
    mov al, (%1) * 0x80
    out IO_SERIAL_CTRL, al
    mov al, %1
    out IO_INT_ENABLE, al
    mov al, 0xFF
    out IO_INT_ACK, al
%endmacro

    WS_CODE

start:
    PICTURE_START STACK_TOP
    mov word [LT_RESULTS], RESULTS
    mov al, IRQ_BASE
    out IO_INT_BASE, al
    ; Every exception a row raises returns at once, from an even address.
    mov ax, bare_iret
    mov [0 * 4], ax
    mov [3 * 4], ax
    mov [4 * 4], ax
    mov [5 * 4], ax
    mov [0x80 * 4], ax
    mov word [1 * 4], trap_handler
    mov word [IRQ_BASE * 4], irq_handler
    mov ax, cs
    mov [0 * 4 + 2], ax
    mov [1 * 4 + 2], ax
    mov [3 * 4 + 2], ax
    mov [4 * 4 + 2], ax
    mov [5 * 4 + 2], ax
    mov [0x80 * 4 + 2], ax
    mov [IRQ_BASE * 4 + 2], ax

    ; ---- 0-5: the loop on its own --------------------------------------
    TIMED                                   ; 0: empty loop

    ROW                                     ; 1: empty loop, odd address
    mov cx, LT_LOOPS
    call lt_timer_start
    align 2, db 0x90
    nop
.odd:
    nop
    nop
    nop
    in al, dx
    dec cx
    jnz .odd
    call lt_timer_lines
    call lt_store

    ROW                                     ; 2: LOOP for DEC CX; JNZ
    mov cx, LT_LOOPS
    call lt_timer_start
    align 2, db 0x90
.loop:
    nop
    nop
    nop
    in al, dx
    loop .loop
    call lt_timer_lines
    call lt_store

    ROW                                     ; 3: DEC CX; JNZ alone
    mov cx, LT_LOOPS
    call lt_timer_start
    align 2, db 0x90
.bare:
    dec cx
    jnz .bare
    call lt_timer_lines
    call lt_store

    ROW                                     ; 4: DEC CX; NOP; NOP; JNZ
    mov cx, LT_LOOPS
    call lt_timer_start
    align 2, db 0x90
.nops:
    dec cx
    nop
    nop
    jnz .nops
    call lt_timer_lines
    call lt_store

    TIMED_N {jnz $ + 2}, {jnz $ + 2}, {jnz $ + 2}  ; 5: three taken JNZ

    ; ---- 6-: one instruction each ----------------------------------------
    TIMED nop                               ; 6
    TIMED db 0xA0, DATA & 0xFF, DATA >> 8   ; 7: MOV AL,[disp], short form
    TIMED db 0x8A, 0x06, DATA & 0xFF, DATA >> 8  ; 8: MOV AL,[disp] ModRM form
    TIMED db 0x88, 0x06, DATA & 0xFF, DATA >> 8  ; 9: MOV [disp],AL
    TIMED mov al, [bx + si]                 ; 10
    TIMED mov [bx + si], ax                 ; 11
    TIMED mov ax, ds                        ; 12
    TIMED mov es, ax                        ; 13
    TIMED mov es, [DATA]                    ; 14
    TIMED db 0x8D, 0x06, DATA & 0xFF, DATA >> 8  ; 15: LEA AX,[disp]
    TIMED lea ax, [bx + si]                 ; 16
    TIMED db 0x8D, 0xC7                     ; 17: LEA, register form
    TIMED les ax, [DATA]                    ; 18
    TIMED les ax, [bx + si]                 ; 19
    TIMED db 0xC4, 0xC7                     ; 20: LES, register form (BX + DI)
    ROW 0x0007, 0x0000                      ; 21: LDS, register form
    LT_LOOP_START
    db 0xC5, 0xC7
    LT_LOOP_END
    TIMED db 0xC4, 0xC0                     ; 22: LES, register form BX + AX (AX just written)
    TIMED xchg ax, bp                       ; 23
    TIMED xchg al, [DATA]                   ; 24
    TIMED xlatb                             ; 25
    TIMED lahf                              ; 26
    TIMED sahf                              ; 27
    TIMED_N pushf, {pop di}                 ; 28
    TIMED_N {push ax}, popf                 ; 29
    TIMED salc                              ; 30
    TIMED add al, 1                         ; 31
    TIMED inc ax                            ; 32
    TIMED add al, [DATA]                    ; 33
    TIMED cmp [DATA], al                    ; 34
    TIMED add [DATA], al                    ; 35
    TIMED adc [bx + si], ax                 ; 36
    TIMED add byte [DATA], 1                ; 37
    TIMED test byte [DATA], 1               ; 38
    TIMED inc byte [DATA]                   ; 39
    TIMED not byte [DATA]                   ; 40
    TIMED neg byte [DATA]                   ; 41
    TIMED shl byte [DATA], 1                ; 42
    TIMED shl byte [DATA], cl               ; 43
    TIMED rol byte [DATA], 5                ; 44
    TIMED daa                               ; 45
    TIMED das                               ; 46
    TIMED aaa                               ; 47
    TIMED aas                               ; 48
    TIMED aam                               ; 49
    TIMED aad                               ; 50
    TIMED mul byte [DATA]                   ; 51
    TIMED imul word [DATA]                  ; 52
    TIMED imul ax, ax, 3                    ; 53
    TIMED db 0x69, 0x00, 0x03, 0x00         ; 54: IMUL AX,[BX+SI],3
    TIMED div byte [DATA]                   ; 55
    TIMED idiv byte [DATA]                  ; 56
    TIMED div word [DATA]                   ; 57
    TIMED idiv word [DATA]                  ; 58
    TIMED_N {push ax}, {pop di}               ; 59
    TIMED db 0x6A, 0x01, 0x5F               ; 60: PUSH imm8, POP DI
    TIMED_N {push ds}, {pop di}               ; 61
    TIMED_N {push word [DATA]}, {pop di}      ; 62
    TIMED_N {push word [bx + si]}, {pop di}   ; 63
    TIMED_N {push ax}, {pop es}               ; 64
    TIMED_N {push ax}, {pop word [DATA]}      ; 65
    TIMED_N {push ax}, {pop word [bx + si]}   ; 66
    TIMED_N pusha, {add sp, 16}               ; 67
    TIMED enter 4, 0                        ; 68

    ROW                                     ; 69: LEAVE, a frame that holds itself
    mov bp, LEAVE_FRAME
    mov word [LEAVE_FRAME], LEAVE_FRAME
    LT_LOOP_START
    leave
    LT_LOOP_END

    ROW                                     ; 70: POP SP, a stack word that holds SP
    mov sp, POP_SP_AT
    mov word [POP_SP_AT], POP_SP_AT
    LT_LOOP_START
    pop sp
    LT_LOOP_END

    TIMED bound ax, [bx]                    ; 71: BOUND, in range (bounds 0, 0)
    ROW 0x0000, 0x7FFF                      ; 72: BOUND, register form, in range
    LT_LOOP_START
    db 0x62, 0xDF
    LT_LOOP_END
    TIMED clc                               ; 73
    TIMED sti                               ; 74
    TIMED in al, 0                          ; 75
    TIMED out 0, al                         ; 76
    TIMED in al, dx                         ; 77
    TIMED out dx, al                        ; 78
    TIMED wait                              ; 79
    TIMED db 0x0F                           ; 80
    TIMED db 0x63                           ; 81
    TIMED db 0xD8, 0xC0                     ; 82: ESC, register form
    TIMED db 0xF6, 0xC8                     ; 83: F6 /1, register form
    TIMED db 0xFF, 0xF8                     ; 84: FF /7, register form
    TIMED db 0x2E, 0xA1, 0x40, 0x00         ; 85: CS: MOV AX,[disp]
    TIMED db 0xF0, 0x90                     ; 86: LOCK NOP
    TIMED db 0xF3, 0x90                     ; 87: REP NOP

    ; ---- 88-: branches: each target is even ------------------------------
    TIMED jmp short $ + 2                   ; 88
    ROW                                     ; 89: JMP near
    LT_LOOP_START
    jmp near .near_target
    nop
.near_target:
    LT_LOOP_END
    ROW                                     ; 90: JMP far
    LT_LOOP_START
    jmp WS_CODE_SEG:.far_target
    nop
.far_target:
    LT_LOOP_END
    ROW .jmp_m_target                       ; 91: JMP [m]
    LT_LOOP_START
    jmp [DATA]
.jmp_m_target:
    LT_LOOP_END
    ROW .jmp_far_m_target, WS_CODE_SEG      ; 92: JMP far [m]
    LT_LOOP_START
    jmp far [DATA]
.jmp_far_m_target:
    LT_LOOP_END
    ROW                                     ; 93: CALL near, POP DI
    LT_LOOP_START
    call .call_target
    nop
.call_target:
    pop di
    LT_LOOP_END
    ROW .call_m_target                      ; 94: CALL [m], POP DI
    LT_LOOP_START
    call [DATA]
.call_m_target:
    pop di
    LT_LOOP_END
    ROW                                     ; 95: CALL far, POP DI twice
    LT_LOOP_START
    call WS_CODE_SEG:.call_far_target
    nop
.call_far_target:
    pop di
    pop di
    LT_LOOP_END
    ROW .call_far_m_target, WS_CODE_SEG     ; 96: CALL far [m], POP DI twice
    LT_LOOP_START
    call far [DATA]
.call_far_m_target:
    pop di
    pop di
    LT_LOOP_END
    ROW                                     ; 97: PUSH imm, RET
    LT_LOOP_START
    push .ret_target
    ret
.ret_target:
    LT_LOOP_END
    ROW                                     ; 98: PUSH CS, PUSH imm, RETF
    LT_LOOP_START
    push cs
    push .retf_target
    retf
    nop
.retf_target:
    LT_LOOP_END
    ROW                                     ; 99: PUSHF, PUSH CS, PUSH imm, IRET
    LT_LOOP_START
    pushf
    push cs
    push .iret_target
    iret
.iret_target:
    LT_LOOP_END

    ; ---- 100-: string instructions -----------------------------------------
%macro STRING_ROW 1+
    ROW
    mov si, STR_SRC
    mov di, STR_DST
    LT_LOOP_START
    %1
    LT_LOOP_END
%endmacro
    STRING_ROW movsb                        ; 100
    STRING_ROW cmpsb                        ; 101
    STRING_ROW stosb                        ; 102
    STRING_ROW lodsb                        ; 103
    STRING_ROW scasb                        ; 104
    STRING_ROW insb                         ; 105
    STRING_ROW outsb                        ; 106

    ; 107-120: a repeat prefix with CX = 0, then CX = 1; BP counts the loop.
%macro REP_ROW 2+
    ROW
    mov si, STR_SRC
    mov di, STR_DST
    LT_LOOP_START bp
    mov cx, %1
    %2
    LT_LOOP_END
%endmacro
%assign count 0
%rep 2
    REP_ROW count, rep movsb
    REP_ROW count, repe cmpsb
    REP_ROW count, rep stosb
    REP_ROW count, rep lodsb
    REP_ROW count, repe scasb
    REP_ROW count, rep insb
    REP_ROW count, rep outsb
%assign count count + 1
%endrep

    ; 121-124: one repeated instruction over 1000 elements, timed on its
    ; own: the lines give the cost of one iteration. Equal data for the
    ; compares.
%macro REP_ALONE 1
    ROW
    mov di, STR_SRC
    mov cx, STR_DST - STR_SRC + LT_LOOPS
    xor al, al
    rep stosb
    mov si, STR_SRC
    mov di, STR_DST
    mov cx, LT_LOOPS
    call lt_timer_start
    %1
    call lt_timer_lines
    call lt_store
%endmacro
    REP_ALONE rep stosb                     ; 121
    REP_ALONE rep movsb                     ; 122
    REP_ALONE repe scasb                    ; 123
    REP_ALONE repe cmpsb                    ; 124

    ; ---- 125-: exceptions, to a handler that is a bare IRET -----------------
    TIMED int3                              ; 125
    TIMED int 0x80                          ; 126
    TIMED into                              ; 127: OF clear
    TIMED_N {mov al, 0x7F}, {add al, 1}, nop, into  ; 128: OF set
    ROW 0x2000, 0x7FFF                      ; 129: BOUND out of range
    LT_LOOP_START
    bound bx, [DATA]
    LT_LOOP_END
    TIMED db 0xD4, 0x00                     ; 130: AAM 0
    ROW 0x0000                              ; 131: DIV by zero, NOP
    LT_LOOP_START
    div byte [DATA]
    nop
    LT_LOOP_END
    ROW 0x0000                              ; 132: IDIV by zero, NOP
    LT_LOOP_START
    idiv byte [DATA]
    nop
    LT_LOOP_END

    ; 133: the serial send request, pending all along, taken after
    ; NOP; STI; MOV AL,0; the handler clears IF in the flags it returns to.
    ROW
    SERIAL_REQUEST 1
    LT_LOOP_START
    nop
    sti
    mov al, 0
    LT_LOOP_END
    SERIAL_REQUEST 0

    ; 134: PUSH BX (TF set); POPF; NOP: the trap comes after the NOP, and
    ; its handler clears TF in the stacked flags.
    ROW
    mov bx, 0x0100
    LT_LOOP_START
    push bx
    popf
    nop
    LT_LOOP_END

    ; 135: HLT with IF clear while the serial request is pending.
    ROW
    SERIAL_REQUEST 1
    LT_LOOP_START
    hlt
    LT_LOOP_END
    SERIAL_REQUEST 0

    ; ---- 136-: an address register written by the instruction before ---
    TIMED_N {add si, 2}, {mov al, [si]}       ; 136
    TIMED_N {add di, 2}, {mov al, [si]}       ; 137: another register written
    TIMED_N {add bx, 2}, {mov al, [bx + si]}  ; 138
    TIMED_N {add bx, 2}, {lea ax, [bx + si]}  ; 139

    ; ---- 140-: more of the console's table ---------------------------------
    ROW                                     ; 140: POPA, CX put back in its slot
    pusha                                   ; the slots hold the row's registers
    add sp, 16
    LT_LOOP_START
    mov bp, sp
    sub sp, 16
    mov [bp - 4], cx
    popa
    LT_LOOP_END
    TIMED_N {push ax}, {db 0x8F, 0xC0}      ; 141: PUSH AX; POP AX (8F C0)
    ROW                                     ; 142: INC CX; LOOP
    LT_LOOP_START
    inc cx
    loop .loop_target
    nop
.loop_target:
    LT_LOOP_END
    ROW                                     ; 143: INC CX; CMP AX,AX; LOOPE
    LT_LOOP_START
    inc cx
    cmp ax, ax
    loope .loope_target
    nop
.loope_target:
    LT_LOOP_END
    ROW                                     ; 144: INC CX; LOOPNE
    LT_LOOP_START
    inc cx
    loopne .loopne_target
    nop
.loopne_target:
    LT_LOOP_END
    ROW                                     ; 145: STC; JC
    LT_LOOP_START
    stc
    jc .jc_target
    nop
.jc_target:
    LT_LOOP_END
    TIMED cbw                               ; 146
    TIMED cwd                               ; 147
    TIMED mov bx, 0x1234                    ; 148
    TIMED mov ax, [DATA]                    ; 149
    TIMED mov [DATA], ax                    ; 150
    TIMED mov byte [DATA], 1                ; 151
    TIMED test al, [DATA]                   ; 152
    TIMED_N {push 0x1234}, {pop di}         ; 153
    TIMED lds ax, [bx + si]                 ; 154

    mov sp, STACK_TOP
    mov word [DONE], DONE_MARK
.idle:
    hlt
    jmp .idle

; Registers and memory every row starts from. IN AL,DX reads port 0, which
; holds 0, so AX stays 0 where a row does not change it.
row_reset:
    cli
    cld
    xor ax, ax
    mov ds, ax
    mov es, ax
    out IO_DISP_CTRL, al
    mov [BX0], ax                   ; LES register form on BX + AX
    mov [BX0 + 2], ax
    mov [BX0 + SI0], ax             ; [BX + SI]
    mov [BX0 + SI0 + 2], ax
    mov bx, BX0
    mov si, SI0
    mov di, DI0
    xor dx, dx
    xor bp, bp
    ret

    align 2, db 0x90
bare_iret:
    iret

; ADD SP,4; POP AX; AND AH,imm; PUSH AX; SUB SP,4; IRET: 15 cycles that
; clear a flag in the image IRET returns to.
%macro FLAG_CLEARING_HANDLER 2
    align 2, db 0x90
%1:
    add sp, 4
    pop ax
    and ah, ~(%2) & 0xFF
    push ax
    sub sp, 4
    iret
%endmacro
    FLAG_CLEARING_HANDLER trap_handler, 0x01    ; TF
    FLAG_CLEARING_HANDLER irq_handler, 0x02     ; IF

    LT_ROUTINES

    WS_FOOTER start, 0x00, 0x00, 0x00, 0x00, 0x04
