// The whole console at an instant: one record of plain data, one sub-record
// per unit, one instance. A save state is a copy of its sections; caches
// derived from it (page table, decoded tiles, colour tables) live with their
// units and are rebuilt by ws_record_changed().
//
// The units address the record through the short `ws_` names below, which
// are references into it: the compiler folds them to fixed addresses, so the
// hot paths cost what plain globals cost.
#pragma once
#include <cstdint>

#include "ws_cpu.h"

constexpr int WS_SCREEN_WIDTH = 224;
constexpr int WS_SCREEN_HEIGHT = 144;
// 0-143 visible, 144 starts the vertical blank; port 0x16 names the last
// line, 158 unless a game writes it.
constexpr int WS_LINES_PER_FRAME = 159;
constexpr int WS_CYCLES_PER_LINE = 256;
constexpr uint32_t WS_CPU_HZ = 3072000;

// The last 10 bytes of the image, with the hardware's names for them.
struct WsCartHeader {
    uint8_t raw[10];
    uint8_t developer;       // publisher id
    uint8_t color_flag;      // bit 0: the game can use colour mode
    uint8_t game_id;
    uint8_t version;         // bits 0-6; bit 7 leaves the console EEPROM unprotected
    uint8_t rom_size_code;
    uint8_t save_type;       // none, SRAM or EEPROM and its size
    uint8_t flags;           // bit 0 vertical, bit 1 8-bit bus, bit 2 fast ROM
    uint8_t mapper;
    uint16_t checksum;

    bool vertical() const { return flags & 1; }
};

// Reads the 10 header bytes into their fields (all zero for a null pointer).
WsCartHeader ws_parse_header(const uint8_t* last10);

struct WsMemoryState {
    uint8_t internal_ram[0x10000];   // physical 0x00000-0x0FFFF
    uint8_t sram[0x80000];           // battery SRAM, banked into 0x10000-0x1FFFF by port 0xC1
    uint32_t sram_size;              // bytes the header declares (a power of two); 0 when none
    uint8_t eeprom[0x800];           // cartridge EEPROM, reached through ports 0xC4-0xC8
    uint32_t eeprom_size;            // bytes the header declares; 0 when none
};

struct WsIoState {
    uint8_t ports[0x100];
    uint8_t buttons[11];             // indexed by WsButton
    uint8_t internal_eeprom[0x800];  // the console's own EEPROM, ports 0xBA-0xBE (mono: first 128)
};

// One serial EEPROM chip's state besides its bytes.
struct WsEepromChip {
    uint16_t read_word;              // the data port's value: the last READ's word
    uint8_t status;                  // bits 0 (read done) and 1 (ready) of the control port
    uint8_t write_enabled;           // EWEN latch; WRITE, ERASE, WRAL and ERAL need it
    uint8_t protect;                 // console EEPROM: bytes 0x60 and up are read-only
    uint64_t read_done_at;           // console EEPROM: clock at which the READ running ends (0: none)
};

struct WsEepromState {
    WsEepromChip console;
    WsEepromChip cart;
};

struct WsVideoState {
    uint8_t mode;                    // 0: mono display; colour 2: 2-bit, 6: 4-bit planar, 7: 4-bit packed
    uint8_t shade_lut[8];            // from ports 0x1C-0x1F
    uint16_t mono_palette[16][4];    // from ports 0x20-0x3F
    uint16_t color_palette[256];     // RGB555, from RAM 0xFE00-0xFFFF
    // The sprite table as copied at line 144: what the next frame draws.
    uint8_t sprites[512];
    uint8_t sprite_first;            // port 0x05 then
    uint8_t sprite_count;            // port 0x06 then
    // The LCD as last drawn (RGB555), so a state loaded while paused shows
    // its own picture.
    uint16_t picture[WS_SCREEN_WIDTH * WS_SCREEN_HEIGHT];
};

struct WsSoundState {
    int32_t wave_base;               // RAM offset of the 64-byte wave area, -1 when none was set
    uint32_t counter[4];             // cycles since each channel's last step
    uint8_t position[4];             // sample 0-31 of each channel's wave
    uint16_t noise_lfsr;             // channel 4's 15-bit shift register, ports 0x92/0x93
    uint32_t sweep_cycles;           // cycles since channel 3's last sweep step
    uint32_t sample_cycles;          // cycles toward the next output sample
    uint32_t line_cycles;            // how far into the current line the unit has run
    // Colour sound DMA: tick divider and the values last written to the ports.
    uint32_t dma_cycles;
    uint32_t dma_source_start;
    uint32_t dma_length_start;
    // Hyper Voice: the side the next input goes to and the output divider.
    uint8_t hyper_next_right;
    uint8_t hyper_samples;
    int16_t hyper_out[2];            // what the headphones hear now, left and right
    // The DC blocker on the way out, per side.
    int32_t dc_in[2];
    int64_t dc_out[2];               // 1/65536 steps
};

// Interrupt controller and timers.
struct WsIrqState {
    uint8_t status;                  // 0xB4: latched requests
    uint8_t request;                 // the CPU's interrupt line: status != 0
    uint8_t vector;                  // 0xB0's base + the highest latched bit
    uint16_t keys;                   // keypad rows as last sampled for the key interrupt
    uint16_t htimer;                 // 0xA8/0xA9: horizontal-blank timer counter
    uint16_t vtimer;                 // 0xAA/0xAB: vertical-blank timer counter
};

// Bytes the frontend can queue to arrive in one frame.
constexpr int WS_SERIAL_QUEUE = 256;

// The serial port and the bytes on their way in.
struct WsSerialState {
    uint64_t frame_start;            // the driver's clock when this frame began
    uint64_t send_done;              // the clock when the byte going out is out
    uint8_t sending;                 // 1 while a byte goes out
    uint8_t out_byte;                // that byte
    uint8_t data;                    // 0xB1 as read: the last byte received
    uint8_t status;                  // bit 0 a byte is waiting, bit 1 overrun
    uint16_t queued;                 // bytes queued to arrive in this frame
    uint16_t next_in;                // the next of them to arrive
    uint32_t in_cycle[WS_SERIAL_QUEUE];  // each one's cycle of the frame
    uint8_t in_byte[WS_SERIAL_QUEUE];
};

struct WsDriverState {
    uint8_t current_line;
    uint32_t cycles_by_line;         // the timing hot keys move it
    int32_t overshoot;               // cycles the CPU ran past the previous line's end
    uint64_t clock;                  // CPU cycles since the reset, at the current line's start
};

struct WsSystemState {
    uint8_t color;                   // 1: the console is a WonderSwan Color
};

struct WsMachine {
    ws_cpu_record cpu;
    WsMemoryState memory;
    WsIoState io;
    WsEepromState eeprom;
    WsVideoState video;
    WsSoundState sound;
    WsIrqState irq;
    WsSerialState serial;
    WsDriverState driver;
    WsSystemState system;
    WsCartHeader cart;
};

extern WsMachine ws_machine;

// The units' names for their parts of the record.
inline ws_cpu_record& ws_cpu = ws_machine.cpu;
inline uint8_t (&ws_internal_ram)[0x10000] = ws_machine.memory.internal_ram;
inline uint8_t (&ws_sram)[0x80000] = ws_machine.memory.sram;
inline uint32_t& ws_sram_size = ws_machine.memory.sram_size;
inline uint8_t (&ws_eeprom)[0x800] = ws_machine.memory.eeprom;
inline uint32_t& ws_eeprom_size = ws_machine.memory.eeprom_size;
inline uint8_t (&ws_ports)[0x100] = ws_machine.io.ports;
inline uint8_t (&ws_buttons)[11] = ws_machine.io.buttons;
inline uint8_t (&ws_internal_eeprom)[0x800] = ws_machine.io.internal_eeprom;
inline uint8_t& ws_video_mode = ws_machine.video.mode;
inline uint8_t (&ws_shade_lut)[8] = ws_machine.video.shade_lut;
inline uint16_t (&ws_mono_palette)[16][4] = ws_machine.video.mono_palette;
inline uint16_t (&ws_color_palette)[256] = ws_machine.video.color_palette;
inline int32_t& ws_wave_base = ws_machine.sound.wave_base;
inline uint8_t& ws_current_line = ws_machine.driver.current_line;
inline uint32_t& ws_cyclesByLine = ws_machine.driver.cycles_by_line;
inline WsIrqState& ws_irq = ws_machine.irq;
inline uint8_t& ws_color_mode = ws_machine.system.color;
inline uint8_t (&ws_rom_header)[10] = ws_machine.cart.raw;

// The cartridge image is not part of the record: it never changes while a
// game runs, and a state names its cartridge by checksum and size instead.
extern uint8_t* ws_rom;
extern uint32_t ws_rom_size;
