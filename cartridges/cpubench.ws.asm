; Processor load for the benchmark: an endless mix of arithmetic, memory,
; string and branch work with interrupts off and no wait loop, so every
; cycle of every slice is spent on instructions.
%include "wscart.inc"

%define BUF_A  0x1000
%define BUF_B  0x1800
%define WORDS  256

    WS_CODE

start:
    cli
    cld
    xor ax, ax
    mov ds, ax                      ; the boot ROM leaves DS at 0xFF00 or 0xFE00
    mov di, BUF_A
    mov cx, WORDS * 2
    rep stosw                   ; both buffers zeroed
    mov bx, 0x1357
    mov dx, 0x2468

main:
    ; arithmetic and logic on registers
    mov cx, 48
.arith:
    add ax, bx
    adc dx, cx
    xor bx, ax
    sub ax, 0x0123
    shl ax, 1
    rcr dx, 1
    and bx, 0x7FFF
    or bx, 0x0101
    inc si
    dec di
    neg bp
    not bp
    loop .arith

    ; multiply and divide
    mov cx, 16
.muldiv:
    push dx
    mov ax, cx
    mov bx, 1000
    mul bx
    mov bx, 7
    div bx
    imul dx
    pop dx
    loop .muldiv

    ; memory: read-modify-write over a word array
    mov si, BUF_A
    mov cx, WORDS / 2
.mem:
    mov ax, [si]
    add ax, cx
    mov [si], ax
    add word [si + 2], 3
    xor [si + 2], al
    add si, 4
    loop .mem

    ; strings: copy, compare, fill, scan
    mov si, BUF_A
    mov di, BUF_B
    mov cx, WORDS
    rep movsw
    mov si, BUF_A
    mov di, BUF_B
    mov cx, WORDS
    repe cmpsw
    mov di, BUF_B
    mov ax, 0xA5A5
    mov cx, WORDS / 2
    rep stosw
    mov di, BUF_B
    mov al, 0x5A
    mov cx, WORDS
    repne scasb
    mov si, BUF_A
    mov cx, 32
.lods:
    lodsb
    add bl, al
    loop .lods

    ; branches and calls
    mov cx, 64
    xor ax, ax
.branch:
    test cl, 1
    jz .even
    add ax, cx
    jmp .next
.even:
    call twice
.next:
    cmp ax, 0x4000
    jl .below
    sub ax, 0x4000
.below:
    dec cx
    jnz .branch

    jmp main

twice:
    shl cx, 1
    sub ax, cx
    shr cx, 1
    ret

    WS_FOOTER start, 0x00, 0x00, 0x00, 0x00, 0x04
