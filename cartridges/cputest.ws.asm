; Processor self-test: runs arithmetic, logic, shifts, multiply and divide,
; decimal adjust, string, stack, software and hardware interrupt and port
; code, stores each result as a word in RAM from 0000:0400, then writes
; DONE_MARK at 0000:04FE and waits in a jump-to-self loop.
; Segment registers stay at their reset value 0 (DS = ES = SS = 0, SP from
; the machine reset), so the idle-loop skip stays on.
%include "wscart.inc"

%define RES        0x0400
%define DONE_MARK  0xC0DE
%define COPY_DEST  0x0500
%define VBL_COUNT  0x0600

%macro result 2
    mov word [RES + (%1) * 2], %2
%endmacro

    WS_CODE

start:
    cli
    cld
    xor ax, ax                      ; the boot ROM leaves DS at 0xFF00 or 0xFE00
    mov ds, ax

    ; 0-1: 32-bit add, 0x1234FFFF + 0x00010001
    mov ax, 0xFFFF
    mov dx, 0x1234
    add ax, 0x0001
    adc dx, 0x0001
    result 0, ax
    result 1, dx

    ; 2-3: 32-bit subtract, 0x00010000 - 0x00000001
    xor ax, ax
    mov dx, 1
    sub ax, 1
    sbb dx, 0
    result 2, ax
    result 3, dx

    ; 4: logic
    mov ax, 0x5A5A
    and ax, 0x0FF0
    or ax, 0x8001
    xor ax, 0xFFFF
    result 4, ax

    ; 5: flags word after 0x7F + 1
    mov al, 0x7F
    add al, 1
    pushf
    pop ax
    result 5, ax

    ; 6-9: shifts and rotates
    mov ax, 0x8421
    shl ax, 3
    result 6, ax
    mov bx, 0xF000
    sar bx, 4
    result 7, bx
    mov cx, 0x8001
    rol cx, 1
    result 8, cx
    stc
    mov dx, 0x0002
    rcr dx, 1
    result 9, dx

    ; 10-11: unsigned multiply 300 * 400
    mov ax, 300
    mov bx, 400
    mul bx
    result 10, ax
    result 11, dx

    ; 12-13: signed multiply -300 * 7
    mov ax, -300
    mov bx, 7
    imul bx
    result 12, ax
    result 13, dx

    ; 14-15: unsigned divide 65536 / 1000
    mov dx, 1
    xor ax, ax
    mov cx, 1000
    div cx
    result 14, ax
    result 15, dx

    ; 16: signed byte divide -100 / 7
    mov ax, -100
    mov bl, 7
    idiv bl
    result 16, ax

    ; 17: copy eight words from the cartridge with CS: before REP, then
    ; sum them with LODSW
    mov si, table
    mov di, COPY_DEST
    mov cx, 8
    db 0x2E                     ; CS:
    rep movsw
    mov si, COPY_DEST
    mov cx, 8
    xor bx, bx
.sum:
    lodsw
    add bx, ax
    loop .sum
    result 17, bx

    ; 18: REPE CMPSB on "HELLO" / "HELPO" with CS: after REP; CX left
    mov si, hello
    mov di, COPY_DEST
    mov cx, 5
    db 0x2E                     ; CS:
    rep movsb                   ; "HELLO" into RAM
    mov si, helpo
    mov di, COPY_DEST
    mov cx, 5
    db 0xF3, 0x2E, 0xA6         ; REPE CS: CMPSB
    result 18, cx

    ; 19-20: REPNE SCASB for 'L' in "HELLO": CX and DI left
    mov di, COPY_DEST
    mov cx, 5
    mov al, 'L'
    repne scasb
    result 19, cx
    result 20, di

    ; 21-22: decimal adjust
    mov ax, 0x0019
    add al, 0x28
    daa
    result 21, ax
    mov al, 99
    aam
    result 22, ax

    ; 23-26: INT 0x21 through a vector set up here; the handler doubles AX
    ; plus one and reports the frame it was given
    mov word [0x21 * 4], int21
    mov word [0x21 * 4 + 2], WS_CODE_SEG
    xor ax, ax                  ; ZF, PF
    stc
    mov ax, 20
    int 0x21
.after_int:
    result 23, ax
    pushf
    pop ax
    result 24, ax

    ; 27-28: CALL/RET and LOOP: 1 + 2 + ... + 10
    mov cx, 10
    call sum_down
    result 27, ax
    result 28, sp

    ; 29-30: PUSHA/POPA and ENTER/LEAVE
    mov ax, 0x1111
    mov bp, 0x2222
    pusha
    xor ax, ax
    xor bp, bp
    popa
    enter 4, 0
    mov word [bp - 2], 0x0BAD
    mov dx, [bp - 2]
    leave
    add ax, bp                  ; 0x1111 + 0x2222
    add ax, dx
    result 29, ax
    result 30, sp

    ; 31: a word through ports 0x12 and 0x13 (screen 2 scroll, all 8 bits kept)
    mov ax, 0x55AA
    out 0x12, ax
    xor ax, ax
    in ax, 0x12
    result 31, ax

    ; 32: 0F is a one-byte no-op, so the OR after it runs
    xor bx, bx
    db 0x0F
    or bx, 0x20
    result 32, bx

    ; 33: vertical-blank interrupt through the vector base in port 0xB0
    mov byte [VBL_COUNT], 0
    mov word [(0x20 + 6) * 4], vblank
    mov word [(0x20 + 6) * 4 + 2], WS_CODE_SEG
    mov al, 0x20
    out IO_INT_BASE, al
    mov al, 0x40
    out IO_INT_ENABLE, al
    sti
.wait:
    hlt
    cmp byte [VBL_COUNT], 0
    je .wait
    cli
    xor al, al
    out IO_INT_ENABLE, al
    mov al, [VBL_COUNT]
    xor ah, ah
    result 33, ax

    mov word [RES + 0xFE], DONE_MARK
.idle:
    jmp .idle

; AX = AX * 2 + 1. Reports the pushed return IP (as its distance from the
; instruction after INT) and CS; IRET restores the pushed flags.
int21:
    mov bp, sp
    mov bx, [bp]
    sub bx, start.after_int
    result 25, bx
    mov bx, [bp + 2]
    result 26, bx
    shl ax, 1
    inc ax
    iret

; AX = CX + (CX - 1) + ... + 1
sum_down:
    xor ax, ax
.next:
    add ax, cx
    loop .next
    ret

vblank:
    inc byte [VBL_COUNT]
    push ax
    mov al, 0x40
    out IO_INT_STATUS, al           ; acknowledged, or it is taken again
    pop ax
    iret

table:  dw 1, 2, 3, 4, 5, 6, 7, 8
hello:  db "HELLO"
helpo:  db "HELPO"

    WS_FOOTER start, 0x00, 0x00, 0x00, 0x00, 0x04
