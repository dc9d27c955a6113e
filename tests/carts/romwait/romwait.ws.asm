; What slow cartridge ROM costs the CPU. The header asks for a 16-bit bus
; and 3-cycle ROM (flags 0x00); port 0xA0 bits 2-3 then change the bus and
; the speed. Each row is a timing loop (linetimer.inc), run from ROM or
; from a copy in internal RAM reading ROM through ES:, and stores the
; cycles of one iteration and the lines at 0x0400 + 4i. Result 0x0480 is
; port 0xA0's bus bits as the program found them. DONE_MARK at 0x04FE.
%include "wscart.inc"
%include "picture.inc"

%define LT_RESULTS 0x04FC
%include "linetimer.inc"

RESULTS         equ 0x0400
BUS_AT_START    equ 0x0480
DONE            equ 0x04FE
DONE_MARK       equ 0xC0DE
STACK_TOP       equ 0x2000
RAM_CODE        equ 0x1000

BUS_16_BIT      equ 0x04
ROM_SLOW        equ 0x08

; Port 0xA0's bus bits to %1, the rest as they are.
%macro SET_BUS 1
    in al, IO_SYSTEM_CTRL
    and al, ~(BUS_16_BIT | ROM_SLOW) & 0xFF
    or al, %1
    out IO_SYSTEM_CTRL, al
%endmacro

; The timing loop run from ROM.
%macro ROM_ROW 0-1+
    LT_LOOP_START
    %1
    LT_LOOP_END
%endmacro

; The same loop copied to internal RAM and called there, ES at the ROM's
; segment for the body (one argument a line, in braces where it has a
; comma); the copy and the far call and return are outside the loop and
; within the timer's margin.
%macro RAM_ROW 0-*
    jmp %%copy
    align 2, db 0x90
%%block:
    mov cx, LT_LOOPS
    align 2, db 0x90
%%loop:
    nop
    nop
    nop
    in al, dx
%rep %0
    %1
%rotate 1
%endrep
    dec cx
    jnz %%loop
    retf
%%end:
%%copy:
    push ds
    push cs
    pop ds
    mov si, %%block
    mov di, RAM_CODE
    mov cx, %%end - %%block
    rep movsb
    pop ds
    mov ax, cs
    mov es, ax
    call lt_timer_start
    call 0x0000:RAM_CODE
    call lt_timer_lines
    xor bx, bx
    mov es, bx
    call lt_store
%endmacro

    WS_CODE

start:
    PICTURE_START STACK_TOP
    xor dx, dx                      ; IN AL,DX reads port 0
    mov word [LT_RESULTS], RESULTS
    in al, IO_SYSTEM_CTRL
    and ax, BUS_16_BIT | ROM_SLOW
    mov [BUS_AT_START], ax

    ; 0-3: as the header says, a 16-bit bus and 3-cycle ROM.
    ROM_ROW                                     ; 0: the empty loop in ROM
    RAM_ROW                                     ; 1: the empty loop in RAM
    RAM_ROW {db 0x26, 0xA1}, {dw rom_word}     ; 2: MOV AX,ES:[word in ROM]
    RAM_ROW {db 0x26, 0xA0}, {dw rom_word}     ; 3: MOV AL,ES:[byte in ROM]

    ; 4-5: 1-cycle ROM on the 16-bit bus, as our other cartridges have it.
    SET_BUS BUS_16_BIT
    ROM_ROW                                     ; 4
    RAM_ROW {db 0x26, 0xA1}, {dw rom_word}     ; 5

    ; 6-9: 1-cycle ROM on the 8-bit bus.
    SET_BUS 0
    ROM_ROW                                     ; 6: byte fetches only
    ROM_ROW mov ax, 0x1234                      ; 7: a word fetch too
    RAM_ROW {db 0x26, 0xA1}, {dw rom_word}     ; 8
    RAM_ROW {db 0x26, 0xA0}, {dw rom_word}     ; 9

    ; 10-11: 3-cycle ROM on the 8-bit bus.
    SET_BUS ROM_SLOW
    RAM_ROW {db 0x26, 0xA1}, {dw rom_word}     ; 10
    RAM_ROW {db 0x26, 0xA0}, {dw rom_word}     ; 11

    SET_BUS BUS_16_BIT
    mov word [DONE], DONE_MARK
.idle:
    hlt
    jmp .idle

    LT_ROUTINES

    align 2, db 0
rom_word:
    dw 0x5A5A

    WS_FOOTER start, 0x00, 0, 0x00, 0x00, 0x00
