; Counts its boots in a 1 Kbit cartridge EEPROM through its command set
; (EWEN, READ, WRITE with 6 address bits) and shows the count.
%include "wscart.inc"
%include "bootcount.inc"

; The chip's data, command and control ports, and the header's save type.
%ifndef EEP_PORTS
%define EEP_PORTS       0xC4
%define EEP_SAVE_TYPE   0x10
%endif
EEP_DATA        equ EEP_PORTS
EEP_COMMAND     equ EEP_PORTS + 2
EEP_CONTROL     equ EEP_PORTS + 4
CMD_EWEN        equ 0x130
CMD_READ        equ 0x180            ; | word address
CMD_WRITE       equ 0x140            ; | word address

WS_CODE

start:
    BOOT_START
    mov ax, CMD_EWEN
    mov bl, 0x40                    ; a command without data
    call command
    mov ax, CMD_READ | 0
    call read
    mov dx, ax
    mov ax, CMD_READ | 1
    call read
    inc ax
    cmp dx, BOOT_MAGIC
    je .known
    mov ax, 1
.known:
    push ax
    mov ax, BOOT_MAGIC
    mov cx, CMD_WRITE | 0
    call write
    pop ax
    push ax
    mov cx, CMD_WRITE | 1
    call write
    pop ax
    BOOT_SHOW

; Word at command ax (a READ) into ax.
read:
    mov bl, 0x10
    call command
    in ax, EEP_DATA
    ret

; ax to the word of WRITE command cx.
write:
    out EEP_DATA, ax
    mov ax, cx
    mov bl, 0x20
    ; fall through

; Command word ax, control bl; waits until the chip is ready again
; (and, for a READ, until the word has arrived).
command:
    out EEP_COMMAND, ax
    mov al, bl
    out EEP_CONTROL, al
    mov cx, 1000
.wait:
    in al, EEP_CONTROL
    test al, 0x02
    jz .next
    cmp bl, 0x10
    jne .done
    test al, 0x01
    jnz .done
.next:
    loop .wait
.done:
    ret

    WS_FOOTER start, 0x00, 0, 0x04, EEP_SAVE_TYPE, 0x04
