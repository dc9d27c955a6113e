; The line counter's wrap as a game that changes port 0x16 sees it: for
; each last line set, the highest line port 0x02 reads before it wraps to
; 0. Results are words from 0000:0400; the done mark goes to 0000:04FE.
%include "wscart.inc"

%define RES        0x0400
%define DONE_MARK  0xC0DE

    WS_CODE

start:
    cli
    xor ax, ax
    mov ds, ax

    call top_line                   ; as the console starts
    mov [RES + 0], ax
    mov al, 199
    out IO_LCD_VTOTAL, al
    call top_line
    mov [RES + 2], ax
    in al, IO_LCD_VTOTAL
    xor ah, ah
    mov [RES + 4], ax
    mov al, 99                      ; the vertical blank never comes
    out IO_LCD_VTOTAL, al
    call top_line
    mov [RES + 6], ax
    mov al, 0x9E
    out IO_LCD_VTOTAL, al
    call top_line
    mov [RES + 8], ax

    mov word [RES + 0xFE], DONE_MARK
.idle:
    hlt
    jmp .idle

; AX = the highest line read between one line 0 and the next.
top_line:
    WAIT_LINE 0
.leave_zero:
    in al, IO_LINE_CUR
    test al, al
    jz .leave_zero
    xor bl, bl
.track:
    in al, IO_LINE_CUR
    test al, al
    jz .done
    cmp al, bl
    jbe .track
    mov bl, al
    jmp .track
.done:
    mov al, bl
    xor ah, ah
    ret

    WS_FOOTER start, 0, 0, 0, 0, 0x04
