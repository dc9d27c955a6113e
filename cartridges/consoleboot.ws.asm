; Counts its boots in the console's own EEPROM, in words 0 and 1 (below the
; owner area the console can protect), through the same commands as
; eepboot.ws at the console's ports 0xBA-0xBE; the cartridge has no battery
; memory of its own.
%define EEP_PORTS       0xBA
%define EEP_SAVE_TYPE   0x00
%include "eepboot.ws.asm"
