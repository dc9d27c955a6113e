; Processor flag test in the style of a hardware test program. Each family
; is a table of cases: a routine, the registers and flags it starts with,
; and the AX, DX and flags image (as PUSHF leaves it) worked out by hand
; from the V30MZ's rules. The runner counts the cases that differ, writes
; 'P' or 'F' per family at RESULTS and the count at FAILS, prints a line per
; family ("NAME  PASS") on screen 1, then writes DONE_MARK.
;
; Flags image: bits 1 and 12-15 always read 1 (IMG), bits 3 and 5 read 0.
; The cartridge runs with IF = 0 throughout.
%include "wscart.inc"
%include "font.inc"
%include "picture.inc"

RESULTS         equ 0x0400          ; one byte per family: 'P' or 'F'
FAILS           equ 0x0420          ; failing cases per family
DONE            equ 0x04FE          ; DONE_MARK once every family ran
DONE_MARK       equ 0xC0DE
FAULT           equ 0x0480          ; set by the vector 0 and 5 handlers
TRAPS           equ 0x0482          ; counted by the vector 1 handler
MASK            equ 0x0484          ; flag bits compared in this family
FLIP            equ 0x0486          ; XORed into the expected flags
COLOR_ZF        equ 0x0488          ; ZF after MUL on this console
FAMILY          equ 0x048A
FARPTRS         equ 0x0300          ; far pointers for the register forms
MAP1            equ 0x0800          ; map index 1
TILES           equ 0x2000
STACK_TOP       equ 0x2000

CF_ equ 0x0001
PF_ equ 0x0004
AF_ equ 0x0010
ZF_ equ 0x0040
SF_ equ 0x0080
TF_ equ 0x0100
OF_ equ 0x0800
IMG equ 0xF002
ALL_ equ CF_ | PF_ | AF_ | ZF_ | SF_ | OF_

; routine, AX, BX (= CX), DX, flags in; AX, DX, flags image out; fault
%macro CASE 9
    dw %1, %2, %3, %4, %5, %6, %7, IMG | (%8), %9
%endmacro
CASE_SIZE equ 18

; name, cases, mask, 1 when ZF after MUL depends on the model
%macro FAMILY_ROW 4
    dw %1, %2, (%2 %+ _end - %2) / CASE_SIZE, %3, %4
%endmacro
FAMILY_SIZE equ 10

    WS_CODE

start:
    PICTURE_START STACK_TOP

    mov word [0 * 4], fault_handler       ; divide error
    mov word [0 * 4 + 2], WS_CODE_SEG
    mov word [1 * 4], trap_handler        ; single step
    mov word [1 * 4 + 2], WS_CODE_SEG
    mov word [5 * 4], fault_handler       ; BOUND
    mov word [5 * 4 + 2], WS_CODE_SEG
    mov word [FARPTRS], 0xBEEF
    mov word [FARPTRS + 2], 0x1234
    mov word [FARPTRS + 4], jmpfar_target
    mov word [FARPTRS + 6], WS_CODE_SEG
    mov word [FARPTRS + 8], callfar_target
    mov word [FARPTRS + 10], WS_CODE_SEG

    ; Port 0xA0 bit 1 tells a colour SoC, whose MUL sets ZF.
    mov word [COLOR_ZF], 0
    in al, IO_SYSTEM_CTRL
    test al, 2
    jz .mono
    mov word [COLOR_ZF], ZF_
.mono:
    push cs
    pop ds
    FONT_TILES TILES, 0x00
    xor ax, ax
    mov ds, ax
    mov di, MAP1
    xor ax, ax
    mov cx, 32 * 32
    rep stosw

    mov word [FAMILY], 0
.family:
    mov ax, [FAMILY]
    mov cx, FAMILY_SIZE
    mul cx
    mov bx, ax
    add bx, families
    mov ax, [cs:bx + 6]
    mov [MASK], ax
    xor ax, ax
    cmp word [cs:bx + 8], 0
    je .no_flip
    mov ax, [COLOR_ZF]
.no_flip:
    mov [FLIP], ax
    push word [cs:bx]                     ; name
    mov si, [cs:bx + 2]
    mov cx, [cs:bx + 4]
    call run_cases
    mov bx, [FAMILY]
    mov ax, di
    mov [FAILS + bx], al
    mov byte [RESULTS + bx], 'P'
    mov dx, pass_text
    test di, di
    jz .passed
    mov byte [RESULTS + bx], 'F'
    mov dx, fail_text
.passed:
    mov cl, 6                             ; row = family, 64 bytes a row
    shl bx, cl
    mov bp, bx
    lea di, [bp + MAP1 + 2]
    pop si
    call print
    mov si, dx
    lea di, [bp + MAP1 + 2 * 10]
    call print
    inc word [FAMILY]
    cmp word [FAMILY], (families_end - families) / FAMILY_SIZE
    jb .family

    ; Screen 1 from map 1, palette 0: index 0 shade 0, index 1 shade 7.
    WRITE_PORTS port_data
    mov word [DONE], DONE_MARK
.idle:
    jmp .idle

; Runs CX cases from cs:SI; returns the number that differ in DI.
run_cases:
    xor di, di
.case:
    push cx
    push si
    mov byte [FAULT], 0
    push word [cs:si + 8]
    mov ax, [cs:si + 2]
    mov bx, [cs:si + 4]
    mov cx, bx
    mov dx, [cs:si + 6]
    popf
    call [cs:si]
    pushf
    pop bp
    pop si
    cmp ax, [cs:si + 10]
    jne .bad
    cmp dx, [cs:si + 12]
    jne .bad
    mov ax, [cs:si + 14]
    xor ax, [FLIP]
    xor ax, bp
    test ax, [MASK]
    jnz .bad
    mov al, [FAULT]
    cmp al, [cs:si + 16]
    je .next
.bad:
    inc di
.next:
    add si, CASE_SIZE
    pop cx
    loop .case
    ret

fault_handler:
    mov byte [FAULT], 1
    iret

trap_handler:
    inc word [TRAPS]
    iret

; ---- routines: AX, BX, CX, DX in; AX, DX and the flags out -------------

r_adc8:   adc al, bl
          ret
r_adc16:  adc ax, bx
          ret
r_sbb8:   sbb al, bl
          ret
r_sbb16:  sbb ax, bx
          ret
r_neg8:   neg al
          ret
r_neg16:  neg ax
          ret
r_shl8:   shl al, cl
          ret
r_shr8:   shr al, cl
          ret
r_sar8:   sar al, cl
          ret
r_sar8_0: db 0xC0, 0xF8, 0x00         ; SAR AL,0
          ret
r_shl16:  shl ax, 1
          ret
r_rol8:   rol al, cl
          ret
r_ror8:   ror al, cl
          ret
r_rcl8:   rcl al, cl
          ret
r_rcr8:   rcr al, cl
          ret
r_rol16:  rol ax, cl
          ret
r_mul8:   mul bl
          ret
r_mul16:  mul bx
          ret
r_imul8:  imul bl
          ret
r_imul16: imul bx
          ret
r_imul_ib: imul ax, bx, -2
          ret
r_div16:  div bx
          ret
r_idiv8:  idiv bl
          ret
r_idiv16: idiv bx
          ret
r_aam:    aam
          ret
r_aam16:  db 0xD4, 0x10
          ret
r_aad:    aad
          ret
r_aad16:  db 0xD5, 0x10
          ret
r_daa:    daa
          ret
r_das:    das
          ret
r_aaa:    aaa
          ret
r_aas:    aas
          ret

; The multiply latch (CF/OF of the last MUL) set first, AX kept: 0x10 x
; 0x10 overflows into AH, 1 x 1 does not.
%macro AFTER_MUL 3
%1:
    push ax
    mov al, %2
    mul al
    pop ax
    %3
    ret
%endmacro
AFTER_MUL r_div8_l0, 1, div bl
AFTER_MUL r_div8_l1, 0x10, div bl
AFTER_MUL r_idiv8_l0, 1, idiv bl
AFTER_MUL r_idiv8_l1, 0x10, idiv bl
AFTER_MUL r_aam0_l0, 1, {db 0xD4, 0x00}
AFTER_MUL r_aam0_l1, 0x10, {db 0xD4, 0x00}

r_popf:   push bx
          popf
          ret
r_lahf:   lahf
          ret
r_sahf:   mov ah, bl
          sahf
          ret
r_bound:  bound ax, [cs:bounds]
          ret
bounds:   dw -16, 32

; Odd forms. INC AX after a no-op shows that it took exactly its length.
r_0f:     db 0x0F
          inc ax
          ret
r_6x:     db 0x63, 0x64, 0x65, 0x66, 0x67
          inc ax
          ret
r_esc:    db 0xD8, 0xC0
          inc ax
          ret
r_f6_1:   db 0xF6, 0xC8               ; no immediate follows
          inc ax
          ret
r_c0_6:   db 0xC0, 0xF0, 0x05         ; AL = 0, flags kept
          ret
r_fe_6:   db 0xFE, 0xF0               ; PUSH AX, the whole word
          pop dx
          ret
r_8e_4:   db 0x8E, 0xE0               ; reg 4: ES = AX
          mov dx, es
          push ds
          pop es
          ret
r_lea_reg: db 0x8D, 0xC0              ; LEA AX, [BX + AX]
          ret
r_les_reg: db 0xC4, 0xD0              ; LES DX, [BX + AX]
          mov ax, es
          push ds
          pop es
          ret
r_jmpfar_reg: db 0xFF, 0xE8           ; JMP FAR [BX + AX]
          mov ax, 0x0BAD
          ret
jmpfar_target:
          mov ax, 0x600D
          ret
r_callfar_reg: db 0xFF, 0xD8          ; CALL FAR [BX + AX]
          mov ax, 0x0BAD
          ret
callfar_target:
          pop dx                      ; the return address: IP, then CS
          pop bp
          ret
; CALL FAR [BP] with BP = SP - 4 pushes its return address over the pointer
; before reading it, so it lands right after itself.
r_callfar_order:
          mov bp, sp
          sub bp, 4
          mov word [bp], .wrong
          mov word [bp + 2], WS_CODE_SEG
          call far [bp]
          pop bp
          pop bp
          mov ax, 1
          ret
.wrong:
          pop bp
          pop bp
          mov ax, 2
          ret

; Eight instructions start with TF set after the POPF: eight traps, and TF
; is clear afterwards.
r_trap:
          mov word [TRAPS], 0
          pushf
          pop ax
          or ah, 1
          push ax
          popf
          nop
          nop
          nop
          pushf
          pop ax
          and ah, 0xFE
          push ax
          popf
          mov ax, [TRAPS]
          ret

; ---- cases ---------------------------------------------------------------

adc_cases:
    ; 00 + FF + 1 = 100: nibble 0 + F + 1 carries (AF), no overflow.
    CASE r_adc8, 0x0000, 0x00FF, 0, CF_, 0x0000, 0, CF_ | AF_ | ZF_ | PF_, 0
    ; 7F + 00 + 1 = 80: the carry-in alone overflows; F + 1 sets AF.
    CASE r_adc8, 0x007F, 0x0000, 0, CF_, 0x0080, 0, AF_ | OF_ | SF_, 0
    ; 0E + 01 + 1 = 10: AF only with the carry-in.
    CASE r_adc8, 0x000E, 0x0001, 0, CF_, 0x0010, 0, AF_, 0
    ; 0E + 01 = 0F: four bits set, PF.
    CASE r_adc8, 0x000E, 0x0001, 0, 0, 0x000F, 0, PF_, 0
    ; 7FFF + 0 + 1 = 8000: OF, SF, AF; low byte 00 has PF.
    CASE r_adc16, 0x7FFF, 0x0000, 0, CF_, 0x8000, 0, OF_ | SF_ | AF_ | PF_, 0
    ; FFFF + FFFF + 1 = 1FFFF: CF, AF; -1 + -1 + 1 = -1, no overflow.
    CASE r_adc16, 0xFFFF, 0xFFFF, 0, CF_, 0xFFFF, 0, CF_ | AF_ | SF_ | PF_, 0
adc_cases_end:

sbb_cases:
    ; 00 - 00 - 1 = FF: borrow out and out of the nibble.
    CASE r_sbb8, 0x0000, 0x0000, 0, CF_, 0x00FF, 0, CF_ | AF_ | SF_ | PF_, 0
    ; 80 - 00 - 1 = 7F: -128 - 1 overflows; 7 bits set, PF clear.
    CASE r_sbb8, 0x0080, 0x0000, 0, CF_, 0x007F, 0, OF_ | AF_, 0
    ; 10 - 0F - 1 = 00: nibble 0 - F - 1 borrows.
    CASE r_sbb8, 0x0010, 0x000F, 0, CF_, 0x0000, 0, AF_ | ZF_ | PF_, 0
    ; 10 - 0F = 01.
    CASE r_sbb8, 0x0010, 0x000F, 0, 0, 0x0001, 0, AF_, 0
    ; 8000 - 0 - 1 = 7FFF: overflow; low byte FF has PF.
    CASE r_sbb16, 0x8000, 0x0000, 0, CF_, 0x7FFF, 0, OF_ | AF_ | PF_, 0
    ; 0000 - FFFF - 1 = 0 with a borrow; 0 - (-1) - 1 = 0, no overflow.
    CASE r_sbb16, 0x0000, 0xFFFF, 0, CF_, 0x0000, 0, CF_ | AF_ | ZF_ | PF_, 0
sbb_cases_end:

neg_cases:
    ; NEG is 0 - x: OF and AF are those of the subtraction.
    CASE r_neg8, 0x0000, 0, 0, CF_ | OF_ | AF_, 0x0000, 0, ZF_ | PF_, 0
    CASE r_neg8, 0x0001, 0, 0, 0, 0x00FF, 0, CF_ | AF_ | SF_ | PF_, 0
    ; 0 - 80 = 80: -(-128) overflows; nibble 0 - 0 does not borrow.
    CASE r_neg8, 0x0080, 0, 0, 0, 0x0080, 0, CF_ | OF_ | SF_, 0
    CASE r_neg8, 0x0010, 0, 0, AF_, 0x00F0, 0, CF_ | SF_ | PF_, 0
    CASE r_neg16, 0x8000, 0, 0, 0, 0x8000, 0, CF_ | OF_ | SF_ | PF_, 0
    CASE r_neg16, 0x0001, 0, 0, 0, 0xFFFF, 0, CF_ | AF_ | SF_ | PF_, 0
neg_cases_end:

shift_cases:
    ; CL = 20 masks to 0: AL and CF stay, OF = CF ^ bit 7 = 1, SZP of 80.
    CASE r_shl8, 0x0080, 0x0020, 0, 0, 0x0080, 0, OF_ | SF_, 0
    ; 01 << 8: CF = bit 0, AL = 0, OF = 1 ^ 0.
    CASE r_shl8, 0x0001, 0x0008, 0, 0, 0x0000, 0, CF_ | OF_ | ZF_ | PF_, 0
    ; FF << 9: beyond the width, CF = 0; AF always cleared.
    CASE r_shl8, 0x00FF, 0x0009, 0, AF_ | OF_, 0x0000, 0, ZF_ | PF_, 0
    ; 80 >> 1 = 40: OF = bit 7 ^ bit 6 of 40 = the old top bit.
    CASE r_shr8, 0x0080, 0x0001, 0, AF_, 0x0040, 0, OF_, 0
    ; C0 >> 2 = 30: OF 0, two bits set.
    CASE r_shr8, 0x00C0, 0x0002, 0, 0, 0x0030, 0, PF_, 0
    ; 80 sar 9: all sign bits, CF = sign.
    CASE r_sar8, 0x0080, 0x0009, 0, 0, 0x00FF, 0, CF_ | SF_ | PF_, 0
    ; SAR AL,0: CF kept, OF = bit 7 ^ bit 6 of 40, AF cleared, SZP of 40.
    CASE r_sar8_0, 0x0040, 0, 0, CF_ | AF_, 0x0040, 0, CF_ | OF_, 0
    ; 4000 << 1 = 8000: OF = 0 ^ 1.
    CASE r_shl16, 0x4000, 0, 0, AF_, 0x8000, 0, OF_ | SF_ | PF_, 0
shift_cases_end:

rotate_cases:
    ; Rotates write CF and OF only. ROL 81 by 8: CF = bit 0, OF = 1 ^ 1.
    CASE r_rol8, 0x0081, 0x0008, 0, 0, 0x0081, 0, CF_, 0
    ; ROR 40 by 0: OF = bit 7 ^ bit 6 = 1; ZF and AF stay.
    CASE r_ror8, 0x0040, 0x0000, 0, ZF_ | AF_, 0x0040, 0, ZF_ | AF_ | OF_, 0
    ; RCL by 9 turns the 9-bit ring once: 35, CF 1; OF = 1 ^ 0.
    CASE r_rcl8, 0x0035, 0x0009, 0, CF_, 0x0035, 0, CF_ | OF_, 0
    ; RCR 01 by 2 with CF: 80 (CF 1), C0 (CF 0); OF = 1 ^ 1; SF PF stay.
    CASE r_rcr8, 0x0001, 0x0002, 0, CF_ | SF_ | PF_, 0x00C0, 0, SF_ | PF_, 0
    ; ROL E001 by 13h = 3: 000F, CF = 1, OF = 1 ^ 0.
    CASE r_rol16, 0xE001, 0x0013, 0, 0, 0x000F, 0, CF_ | OF_, 0
    ; ROR 01 by 1: 80, CF 1, OF = 1 ^ 0.
    CASE r_ror8, 0x0001, 0x0001, 0, 0, 0x0080, 0, CF_ | OF_, 0
rotate_cases_end:

mul_cases:
    ; AF PF SF cleared, CF = OF = high half non-zero, ZF 0 (mono; the
    ; colour SoC sets it, FLIP adds it there).
    CASE r_mul8, 0x0010, 0x0010, 0, ZF_ | SF_ | PF_ | AF_, 0x0100, 0, CF_ | OF_, 0
    CASE r_mul8, 0x0010, 0x0008, 0, CF_ | OF_, 0x0080, 0, 0, 0
    CASE r_mul16, 0x1234, 0x0100, 0, 0, 0x3400, 0x0012, CF_ | OF_, 0
    CASE r_mul16, 0x0000, 0x0005, 0x7777, 0, 0x0000, 0x0000, 0, 0
mul_cases_end:

imul_cases:
    ; IMUL: ZF always set, AF PF SF clear.
    CASE r_imul8, 0x00FF, 0x0001, 0, CF_ | OF_ | SF_ | PF_, 0xFFFF, 0, ZF_, 0
    ; 40 x 2 = 128 does not fit a signed byte.
    CASE r_imul8, 0x0040, 0x0002, 0, 0, 0x0080, 0, CF_ | OF_ | ZF_, 0
    CASE r_imul16, 0xFFFE, 0x0003, 0, 0, 0xFFFA, 0xFFFF, ZF_, 0
    ; 4001 x -2 = -8002 overflows; DX is not touched.
    CASE r_imul_ib, 0x0000, 0x4001, 0x1111, 0, 0x7FFE, 0x1111, CF_ | OF_ | ZF_, 0
imul_cases_end:

div_cases:
    ; DIV byte: AF PF SF 0, CF OF = multiply latch, ZF = remainder 0 and
    ; quotient odd. 0107 / 10 = 10 rest 7.
    CASE r_div8_l0, 0x0107, 0x0010, 0, 0, 0x0710, 0, 0, 0
    CASE r_div8_l1, 0x0107, 0x0010, 0, 0, 0x0710, 0, CF_ | OF_, 0
    ; 21 / 3 = 0B rest 0: ZF.
    CASE r_div8_l0, 0x0021, 0x0003, 0, 0, 0x000B, 0, ZF_, 0
    ; DIV word: CF OF 0; 10010 / 10 = 1001 rest 0: ZF.
    CASE r_div16, 0x0010, 0x0010, 0x0001, ALL_, 0x1001, 0x0000, ZF_, 0
    CASE r_div16, 0x0011, 0x0010, 0x0000, ALL_, 0x0001, 0x0001, 0, 0
    ; IDIV byte: PZS of the quotient. -7 / 2 = -3 (FD) rest -1 (FF).
    CASE r_idiv8, 0xFFF9, 0x0002, 0, ALL_, 0xFFFD, 0, SF_, 0
    ; -254 / 2 = -127 (81) rest 0.
    CASE r_idiv8, 0xFF02, 0x0002, 0, 0, 0x0081, 0, SF_ | PF_, 0
    ; 8000 / 0 does not fault: AX = 0081.
    CASE r_idiv8, 0x8000, 0x0000, 0, ZF_ | CF_, 0x0081, 0, SF_ | PF_, 0
    ; IDIV word: DIV's ZF rule. 80000000 / 0 does not fault: 0000:8001.
    CASE r_idiv16, 0x0000, 0x0000, 0x8000, SF_, 0x8001, 0x0000, ZF_, 0
    CASE r_idiv16, 0x7FFF, 0x0001, 0x0000, 0, 0x7FFF, 0x0000, ZF_, 0
    CASE r_idiv16, 0xFFF9, 0x0002, 0xFFFF, ALL_, 0xFFFD, 0xFFFF, 0, 0
div_cases_end:

diverr_cases:
    ; Faults: registers kept, return after the divide. Byte DIV and IDIV
    ; copy the latch into CF OF; words clear them. ZF is not compared.
    CASE r_div8_l1, 0x0100, 0x0000, 0, SF_ | PF_ | AF_, 0x0100, 0, CF_ | OF_, 1
    ; AH = 01 >= divisor 01.
    CASE r_div8_l0, 0x0100, 0x0001, 0, SF_ | PF_ | AF_, 0x0100, 0, 0, 1
    CASE r_div16, 0x0000, 0x0001, 0x0001, ALL_, 0x0000, 0x0001, 0, 1
    ; FF00 / 2 = -128 faults too.
    CASE r_idiv8_l1, 0xFF00, 0x0002, 0, 0, 0xFF00, 0, CF_ | OF_, 1
    ; 00C8 / 1 = 200 does not fit.
    CASE r_idiv8_l0, 0x00C8, 0x0001, 0, SF_, 0x00C8, 0, 0, 1
    CASE r_idiv16, 0x9000, 0x0001, 0x0000, ALL_, 0x9000, 0x0000, 0, 1
    CASE r_idiv16, 0x0000, 0xFFFF, 0x8000, ALL_, 0x0000, 0x8000, 0, 1
diverr_cases_end:

aam_cases:
    ; AAM divides by its immediate; CF OF AF 0, PZS from AL.
    CASE r_aam, 0x0064, 0, 0, CF_ | OF_ | AF_, 0x0A00, 0, ZF_ | PF_, 0
    CASE r_aam16, 0x0023, 0, 0, 0, 0x0203, 0, PF_, 0
    ; AAM 0 faults, AX kept, CF OF = latch, ZF = AL below 40.
    CASE r_aam0_l1, 0x003F, 0, 0, 0, 0x003F, 0, CF_ | OF_ | ZF_, 1
    CASE r_aam0_l0, 0x0040, 0, 0, ZF_, 0x0040, 0, 0, 1
    ; AAD: flags of the ADD of AH x imm and AL. 5A + 09 = 63: AF.
    CASE r_aad, 0x0909, 0, 0, 0, 0x0063, 0, AF_ | PF_, 0
    ; F0 + 80 = 170: carry and overflow.
    CASE r_aad16, 0x0F80, 0, 0, 0, 0x0070, 0, CF_ | OF_, 0
    CASE r_aad16, 0x0305, 0, 0, ZF_, 0x0035, 0, PF_, 0
aam_cases_end:

daa_cases:
    ; Both tests on the original AL; CF = hi, AF = lo; OF of the correction.
    ; 9A: 9A + 66 = 00.
    CASE r_daa, 0x009A, 0, 0, 0, 0x0000, 0, CF_ | AF_ | ZF_ | PF_, 0
    ; 7A + 06 = 80: positive to negative.
    CASE r_daa, 0x007A, 0, 0, 0, 0x0080, 0, OF_ | AF_ | SF_, 0
    ; 94 with AF: + 06 = 9A; 94 is not above 99, no + 60.
    CASE r_daa, 0x0094, 0, 0, AF_, 0x009A, 0, AF_ | SF_ | PF_, 0
    ; 03 - 06 = FD borrows, but CF comes from the tests only.
    CASE r_das, 0x0003, 0, 0, AF_, 0x00FD, 0, AF_ | SF_, 0
    ; 80 - 60 = 20: negative to positive.
    CASE r_das, 0x0080, 0, 0, CF_, 0x0020, 0, CF_ | OF_, 0
    CASE r_das, 0x000F, 0, 0, 0, 0x0009, 0, AF_ | PF_, 0
daa_cases_end:

aaa_cases:
    ; Adjusted: CF AF ZF PF set, SF OF clear; not: SF PF set.
    CASE r_aaa, 0x000B, 0, 0, SF_ | OF_, 0x0101, 0, CF_ | AF_ | ZF_ | PF_, 0
    CASE r_aaa, 0x0005, 0, 0, CF_ | ZF_, 0x0005, 0, SF_ | PF_, 0
    ; FF + 6 carries nothing extra into AH.
    CASE r_aaa, 0x00FF, 0, 0, 0, 0x0105, 0, CF_ | AF_ | ZF_ | PF_, 0
    CASE r_aas, 0x0205, 0, 0, AF_, 0x010F, 0, CF_ | AF_ | ZF_ | PF_, 0
    CASE r_aas, 0x0208, 0, 0, 0, 0x0208, 0, SF_ | PF_, 0
aaa_cases_end:

flags_cases:
    ; POPF FAFF (all but DF and TF; IF is harmless, nothing is enabled).
    CASE r_popf, 0, 0xFAFF, 0, 0, 0, 0, 0xFAD5, 0
    CASE r_popf, 0, 0x0000, 0, 0, 0, 0, 0, 0
    ; LAHF: bit 1 set in AH.
    CASE r_lahf, 0x0000, 0, 0, CF_ | ZF_ | OF_, 0x4300, 0, CF_ | ZF_ | OF_, 0
    ; SAHF FF: SF ZF AF PF CF; 3 and 5 stay 0, OF stays.
    CASE r_sahf, 0x0000, 0x00FF, 0, 0, 0xFF00, 0, SF_ | ZF_ | AF_ | PF_ | CF_, 0
    CASE r_sahf, 0x0000, 0x0000, 0, OF_ | CF_ | ZF_, 0x0000, 0, OF_, 0
flags_cases_end:

bound_cases:
    ; Bounds -16 .. 32, signed: -1 is inside.
    CASE r_bound, 0xFFFF, 0, 0, 0, 0xFFFF, 0, 0, 0
    CASE r_bound, 0xFFF0, 0, 0, 0, 0xFFF0, 0, 0, 0
    CASE r_bound, 0x0020, 0, 0, 0, 0x0020, 0, 0, 0
    CASE r_bound, 0xFFEF, 0, 0, 0, 0xFFEF, 0, 0, 1
    CASE r_bound, 0x8000, 0, 0, 0, 0x8000, 0, 0, 1
    CASE r_bound, 0x0021, 0, 0, 0, 0x0021, 0, 0, 1
bound_cases_end:

odd_cases:
    ; One-byte and two-byte no-ops: INC AX after them gives 1.
    CASE r_0f, 0, 0, 0, 0, 0x0001, 0, 0, 0
    CASE r_6x, 0, 0, 0, 0, 0x0001, 0, 0, 0
    CASE r_esc, 0, 0, 0, 0, 0x0001, 0, 0, 0
    CASE r_f6_1, 0, 0, 0, 0, 0x0001, 0, 0, 0
    CASE r_c0_6, 0x1234, 0, 0, CF_ | ZF_, 0x1200, 0, CF_ | ZF_, 0
    CASE r_fe_6, 0x1234, 0, 0, 0, 0x1234, 0x1234, 0, 0
    CASE r_8e_4, 0x1234, 0, 0, 0, 0x1234, 0x1234, 0, 0
    ; Register forms: [BX + AX] from the second address table.
    CASE r_lea_reg, 0x1234, 0x0100, 0, 0, 0x1334, 0, 0, 0
    CASE r_les_reg, 0x0000, FARPTRS, 0, 0, 0x1234, 0xBEEF, 0, 0
    CASE r_jmpfar_reg, 0x0000, FARPTRS + 4, 0, 0, 0x600D, 0, 0, 0
    CASE r_callfar_reg, 0x0000, FARPTRS + 8, 0, 0, 0x0000, r_callfar_reg + 2, 0, 0
    CASE r_callfar_order, 0, 0, 0, 0, 0x0001, 0, 0, 0
odd_cases_end:

trap_cases:
    CASE r_trap, 0, 0, 0, 0, 0x0008, 0, 0, 0
trap_cases_end:

families:
    FAMILY_ROW name_adc, adc_cases, 0xFFFF, 0
    FAMILY_ROW name_sbb, sbb_cases, 0xFFFF, 0
    FAMILY_ROW name_neg, neg_cases, 0xFFFF, 0
    FAMILY_ROW name_shift, shift_cases, 0xFFFF, 0
    FAMILY_ROW name_rotate, rotate_cases, 0xFFFF, 0
    FAMILY_ROW name_mul, mul_cases, 0xFFFF, 1
    FAMILY_ROW name_imul, imul_cases, 0xFFFF, 0
    FAMILY_ROW name_div, div_cases, 0xFFFF, 0
    FAMILY_ROW name_diverr, diverr_cases, 0xFFFF & ~ZF_, 0
    FAMILY_ROW name_aam, aam_cases, 0xFFFF, 0
    FAMILY_ROW name_daa, daa_cases, 0xFFFF, 0
    FAMILY_ROW name_aaa, aaa_cases, 0xFFFF, 0
    FAMILY_ROW name_flags, flags_cases, 0xFFFF, 0
    FAMILY_ROW name_bound, bound_cases, 0xFFFF, 0
    FAMILY_ROW name_odd, odd_cases, 0xFFFF, 0
    FAMILY_ROW name_trap, trap_cases, TF_, 0
families_end:

name_adc:    db "ADC", 0
name_sbb:    db "SBB", 0
name_neg:    db "NEG", 0
name_shift:  db "SHIFT", 0
name_rotate: db "ROTATE", 0
name_mul:    db "MUL", 0
name_imul:   db "IMUL", 0
name_div:    db "DIV", 0
name_diverr: db "DIV ERR", 0
name_aam:    db "AAM AAD", 0
name_daa:    db "DAA DAS", 0
name_aaa:    db "AAA AAS", 0
name_flags:  db "FLAGS", 0
name_bound:  db "BOUND", 0
name_odd:    db "ODD", 0
name_trap:   db "TRAP", 0
pass_text:   db "PASS", 0
fail_text:   db "FAIL", 0

; ---- text ------------------------------------------------------------------

; Writes the zero-terminated text at cs:SI as map entries at DI, one tile
; per character: its ASCII code (font.inc).
print:
    cs lodsb
    test al, al
    jz .done
    xor ah, ah
    mov [di], ax
    add di, 2
    jmp print
.done:
    ret

port_data:
    db 0x1C, 0x00                   ; shades: 0 -> 0, 7 -> 15
    db 0x1F, 0xF0
    db 0x20, 0x70                   ; palette 0: indices 0-3 = shades 0 7 0 0
    db 0x21, 0x00
    db IO_BACK_COLOR, 0x00
    db IO_MAP_BASE, MAP1 / 0x800
    db IO_SCR1_X, 0
    db IO_SCR1_Y, 0
    db IO_DISP_CTRL, 0x01           ; screen 1
    db 0xFF, 0xFF

    FONT_DATA

    WS_FOOTER start, 0x00, 0x00, 0x00, 0x00, 0x04
