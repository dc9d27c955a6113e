; Processor load shaped like a game's busy main loop, for the benchmarks:
; integer work with shifts and rotates by counts, multiply and divide,
; tile patterns built in RAM and moved into tile RAM (REP MOVSW, checked
; with REPE CMPSW), map rows filled (REP STOSW) and patched, calls. The
; main loop never waits; the vertical blank's handler scrolls screen 1 and
; retunes a tone every frame. The screen shows the map and tiles the loop
; writes, so the picture and the sound change from frame to frame.
%include "wscart.inc"
%include "picture.inc"

%define INT_BASE    0x08
%define VBLANK_INT  6
%define FRAMES      0x0100          ; word: vertical blanks seen
%define PASS        0x0102          ; word: main-loop passes
%define SEED        0x0104          ; 4 words of mixing state
%define ERRORS      0x010C          ; word: tile copies that read back wrong
%define WAVE_BASE   0x1F            ; wave table at 0x07C0
%define MAP         0x0800          ; screen 1's map (port 0x07 = 1)
%define BUF         0x1800          ; a pattern of TILE_GROUP tiles
%define SCRATCH     0x1900          ; words the integer work reads and writes
%define STACK_TOP   0x2000
%define TILES       0x2000          ; 2-bit tiles, 16 bytes each
%define TILE_GROUP  4               ; tiles built and copied per pass
%define TILE_SET    128             ; tiles the map uses

    WS_CODE

start:
    PICTURE_START STACK_TOP
    mov di, FRAMES
    mov cx, (ERRORS + 2 - FRAMES) / 2
    rep stosw
    mov word [SEED], 0x1357
    mov word [SEED + 2], 0x2468
    push cs
    pop ds
    COPY_WORDS saw, saw_end, WAVE_BASE * 64     ; the tone's wave
    xor ax, ax
    mov ds, ax
    WRITE_PORTS ports

    ; map: entry (row, column) = tile (row * 32 + column) mod TILE_SET
    mov di, MAP
    xor ax, ax
    mov cx, 32 * 32
.map:
    stosw
    inc ax
    and ax, TILE_SET - 1
    loop .map

    mov word [(INT_BASE + VBLANK_INT) * 4], vblank
    mov word [(INT_BASE + VBLANK_INT) * 4 + 2], WS_CODE_SEG
    mov al, INT_BASE
    out IO_INT_BASE, al
    mov al, 1 << VBLANK_INT
    out IO_INT_ENABLE, al
    sti

main:
    call mix
    call muldiv
    call make_tiles
    call copy_tiles
    call write_map
    inc word [PASS]
    jmp main

; Registers and SCRATCH stirred with shifts and rotates by CL and by
; immediates, carries and branches both ways.
mix:
    mov si, [SEED]
    mov bx, [SEED + 2]
    mov cx, 24
.loop:
    push cx
    mov ax, si
    and cl, 7
    rol ax, cl
    xor ax, bx
    mov dx, ax
    shr dx, 3
    add ax, dx
    adc bx, ax
    sar bx, 1
    rcl si, 1
    mov cl, al
    and cl, 0x0F
    shl dx, cl
    sub si, dx
    ror bx, 5
    inc si
    neg dx
    mov di, cx
    and di, 0x0E
    add [SCRATCH + di], dx
    xor ax, [SCRATCH + di]
    rcr word [SCRATCH + di], 1
    cmp ax, bx
    jb .below
    xor si, ax
    jmp .next
.below:
    or si, 1
.next:
    pop cx
    loop .loop
    mov [SEED], si
    mov [SEED + 2], bx
    ret

; Word and byte multiplies and divides whose quotients always fit.
muldiv:
    mov cx, 8
.loop:
    mov ax, [SEED]
    mov bx, cx
    add bx, 3
    mul bx                          ; dx < bx
    mov bx, 1001
    div bx
    imul cx                         ; ax < 721, so dx:ax < 8 * 721
    mov bx, 77
    idiv bx
    add [SEED + 4], ax
    adc [SEED + 6], dx
    mov al, [SEED + 5]
    mov bl, cl
    add bl, 16
    mul bl                          ; ax < 255 * 24
    div bl                          ; back to the byte
    add [SEED + 6], al
    loop .loop
    ret

; TILE_GROUP tiles of pattern at BUF, from the mixing state.
make_tiles:
    mov di, BUF
    mov ax, [SEED]
    mov dx, [SEED + 4]
    mov cx, TILE_GROUP * 8
.loop:
    mov bx, cx
    and cl, 0x0F
    rol ax, cl
    xor ax, dx
    ror dx, 3
    add dx, bx
    mov cx, bx
    stosw
    loop .loop
    ret

; BUF into the next group of tiles, then read back against BUF.
copy_tiles:
    mov ax, [PASS]
    and ax, TILE_SET / TILE_GROUP - 1
    mov cl, 6                       ; TILE_GROUP * 16 bytes a group
    shl ax, cl
    add ax, TILES
    mov di, ax
    mov si, BUF
    mov cx, TILE_GROUP * 8
    rep movsw
    sub di, TILE_GROUP * 16
    mov si, BUF
    mov cx, TILE_GROUP * 8
    repe cmpsw
    je .same
    inc word [ERRORS]
.same:
    ret

; One map row a pass: all one tile, then every third column the next ones.
write_map:
    mov ax, [PASS]
    mov bx, ax
    and bx, 31
    mov cl, 6                       ; 64 bytes a row
    shl bx, cl
    lea di, [bx + MAP]
    and ax, TILE_SET - 1
    mov cx, 32
    rep stosw
    sub di, 64
    mov cx, 11
.column:
    inc ax
    and ax, TILE_SET - 1
    mov [di], ax
    add di, 6
    loop .column
    ret

; Scrolls screen 1 right a pixel a frame and down one every second frame;
; the tone steps through 64 pitches.
vblank:
    push ax
    inc word [FRAMES]
    mov ax, [FRAMES]
    out IO_SCR1_X, al
    shr al, 1
    out IO_SCR1_Y, al
    mov ax, [FRAMES]
    and ax, 0x3F
    shl ax, 2
    add ax, 0x600
    out 0x80, ax
    mov al, 1 << VBLANK_INT
    out IO_INT_STATUS, al           ; acknowledge
    pop ax
    iret

saw:
    db 0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE
    db 0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE
saw_end:

; port, value pairs, ended by port 0xFF
ports:
    db 0x1C, 0x20                   ; shades 0, 1 = 0, 2
    db 0x1D, 0x64                   ; shades 2, 3 = 4, 6
    db 0x1E, 0xA8                   ; shades 4, 5 = 8, 10
    db 0x1F, 0xFC                   ; shades 6, 7 = 12, 15
    db 0x20, 0x20                   ; palette 0: shades 0 2 5 7
    db 0x21, 0x75
    db IO_MAP_BASE, 0x01            ; screen 1's map at 0x0800
    db IO_BACK_COLOR, 0x00
    db IO_DISP_CTRL, 0x01           ; screen 1 only (PICTURE_START left it off)
    db 0x8F, WAVE_BASE
    db 0x80, 0x00                   ; channel 1 at 0x600
    db 0x81, 0x06
    db 0x88, 0xAA                   ; both sides at 10
    db 0x90, 0x01                   ; channel 1 on
    db 0x91, 0x09                   ; headphones and speaker
    db 0xFF, 0xFF

    WS_FOOTER start, 0x00, 0x00, 0x00, 0x00, 0x00
