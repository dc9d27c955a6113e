; Interrupt controller, timers and HLT as a program uses them. Each check
; stores a word in RAM from 0000:0400 (test.ini says what each should hold
; and why), then DONE_MARK goes to 0000:04FE and the program waits in a
; HLT loop with interrupts off.
%include "wscart.inc"

%define RES        0x0400
%define DONE_MARK  0xC0DE
%define BASE       0x20             ; vector base
%define LOG        0x0600           ; handler numbers in the order taken
%define LOG_END    0x0610           ; word: next free LOG byte
%define COUNT      0x0612           ; word: handler counter
%define LOOPS      0x0614           ; word: main-loop passes
%define FRAMES     0x0616           ; word: vertical blanks seen
%define VTIMES     0x0618           ; word: vertical-timer requests
%define BASE_READ  0x061A           ; word: port 0xB0 as a handler read it

%define IO_TIMER_CTRL   0xA2
%define IO_HTIMER_COUNT 0xA8
%define IO_VTIMER_RELOAD 0xA6
%define IO_INT_LATCH    0xB4
%define IO_INT_ACK      0xB6
%define IO_SERIAL_STATUS 0xB3

%macro result 2
    mov word [RES + (%1) * 2], %2
%endmacro

; Result %1 from the word at %2.
%macro copy_result 2
    mov ax, [%2]
    result %1, ax
%endmacro

; Handler %1 for source %2 at vector BASE + %2.
%macro VECTOR 2
    mov word [(BASE + (%2)) * 4], %1
    mov word [(BASE + (%2)) * 4 + 2], WS_CODE_SEG
%endmacro

; With IF clear: HLT until the start of line %1 (a line match), then
; enable the sources in %2.
%macro SYNC_LINE 2
    mov al, %1
    out IO_LINE_CMP, al
    mov al, 0x10
    out IO_INT_ENABLE, al
    out IO_INT_ACK, al
    hlt
    mov al, 0x10
    out IO_INT_ACK, al
    mov al, %2
    out IO_INT_ENABLE, al
%endmacro

    WS_CODE

start:
    cli
    cld
    xor ax, ax
    mov ds, ax
    mov es, ax
    mov al, BASE
    out IO_INT_BASE, al
    mov al, 0xFF
    out IO_LINE_CMP, al
    mov word [LOG_END], LOG
    VECTOR log4, 4
    VECTOR log6, 6
    VECTOR log7, 7
    VECTOR serial, 0

    ; 0-1: HLT with IF clear wakes on the vertical blank and goes on after
    ; HLT without taking it.
    mov al, 0x40
    out IO_INT_ENABLE, al
    hlt
    in al, IO_LINE_CUR
    xor ah, ah
    result 0, ax
    in al, IO_INT_LATCH
    result 1, ax

    ; 2-3: the request latched while IF was clear is taken at STI; the
    ; handler reads port 0xB0 as base + 6.
    mov word [COUNT], 0
    VECTOR count6, 6
    WAIT_LINE 10
    sti
    nop
    cli
    copy_result 2, COUNT
    copy_result 3, BASE_READ

    ; 4: three requests latched with IF clear are taken highest bit first:
    ; the horizontal timer (one-shot, 1 line), the vertical blank and the
    ; line match at 144.
    VECTOR log6, 6
    mov al, 0xFF
    out IO_INT_ACK, al
    mov al, 144
    out IO_LINE_CMP, al
    mov al, 0xD0
    out IO_INT_ENABLE, al
    WAIT_LINE 143
    mov ax, 1
    out IO_HBLANK_TIMER, ax
    mov al, 0x01
    out IO_TIMER_CTRL, al
    WAIT_LINE 145
    in al, IO_INT_LATCH
    xor ah, ah
    result 5, ax
    ; One instruction runs after STI and after each IRET before the next
    ; request is taken: a NOP for each of the three.
    sti
    nop
    nop
    nop
    cli
    mov ax, [LOG]
    result 4, ax
    mov al, [LOG + 2]
    xor ah, ah
    result 6, ax
    mov al, 0xFF
    out IO_LINE_CMP, al

    ; 7: the horizontal counter steps once a line: 100 loaded at the start
    ; of line 10 reads 80 at the start of line 30.
    SYNC_LINE 10, 0
    mov ax, 100
    out IO_HBLANK_TIMER, ax
    mov al, 0x01
    out IO_TIMER_CTRL, al
    SYNC_LINE 30, 0
    in ax, IO_HTIMER_COUNT
    result 7, ax

    ; 8-9: auto-repeat every 4 lines: 10 requests in 40 lines, and the
    ; counter back at its reload.
    mov word [COUNT], 0
    VECTOR count7, 7
    SYNC_LINE 10, 0x80
    mov ax, 4
    out IO_HBLANK_TIMER, ax
    mov al, 0x03
    out IO_TIMER_CTRL, al
    sti
    WAIT_LINE 50
    cli
    copy_result 8, COUNT
    in ax, IO_HTIMER_COUNT
    result 9, ax
    xor al, al
    out IO_TIMER_CTRL, al
    mov al, 0xFF
    out IO_LINE_CMP, al

    ; 10-11: a main loop that waits with HLT runs once a frame; the
    ; vertical timer (reload 2, repeat) requests every second frame.
    mov word [FRAMES], 0
    mov word [LOOPS], 0
    mov word [VTIMES], 0
    VECTOR frame6, 6
    VECTOR vtimer5, 5
    mov ax, 2
    out IO_VTIMER_RELOAD, ax
    mov al, 0x0C
    out IO_TIMER_CTRL, al
    mov al, 0xFF
    out IO_INT_ACK, al
    mov al, 0x60
    out IO_INT_ENABLE, al
    sti
.frame:
    hlt
    inc word [LOOPS]
    cmp word [FRAMES], 8
    jb .frame
    cli
    copy_result 10, LOOPS
    copy_result 11, VTIMES

    ; 12-13: serial send is a level request: enabled with the port on, it
    ; interrupts until the handler turns it off.
    mov word [COUNT], 0
    mov al, 0x80
    out IO_SERIAL_STATUS, al
    mov al, 0x01
    out IO_INT_ENABLE, al
    sti
    nop
    nop
    cli
    copy_result 12, COUNT
    in al, IO_SERIAL_STATUS
    xor ah, ah
    result 13, ax

    mov word [RES + 0xFE], DONE_MARK
.idle:
    hlt
    jmp .idle

count6:
    inc word [COUNT]
    push ax
    in al, IO_INT_BASE
    xor ah, ah
    mov [BASE_READ], ax
    mov al, 0x40
    out IO_INT_ACK, al
    pop ax
    iret

count7:
    inc word [COUNT]
    push ax
    mov al, 0x80
    out IO_INT_ACK, al
    pop ax
    iret

; Appends the handler's number to LOG and acknowledges its source.
%macro LOGGER 2
%1:
    push ax
    push bx
    mov bx, [LOG_END]
    mov byte [bx], %2
    inc word [LOG_END]
    mov al, 1 << %2
    out IO_INT_ACK, al
    pop bx
    pop ax
    iret
%endmacro
    LOGGER log4, 4
    LOGGER log6, 6
    LOGGER log7, 7

frame6:
    inc word [FRAMES]
    push ax
    mov al, 0x40
    out IO_INT_ACK, al
    pop ax
    iret

vtimer5:
    inc word [VTIMES]
    push ax
    mov al, 0x20
    out IO_INT_ACK, al
    pop ax
    iret

serial:
    inc word [COUNT]
    push ax
    xor al, al
    out IO_INT_ENABLE, al
    mov al, 0x01
    out IO_INT_ACK, al
    pop ax
    iret

    WS_FOOTER start, 0, 0, 0, 0, 0x04
