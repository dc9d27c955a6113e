// Port numbers by name. A word port's name is its low byte.
#pragma once
#include <cstdint>

enum WsPort : uint8_t {
    // Display
    WS_PORT_DISPLAY_CTRL = 0x00,
    WS_PORT_BACK_COLOR = 0x01,
    WS_PORT_LINE_CUR = 0x02,
    WS_PORT_LINE_CMP = 0x03,
    WS_PORT_SPRITE_BASE = 0x04,
    WS_PORT_SPRITE_FIRST = 0x05,
    WS_PORT_SPRITE_COUNT = 0x06,
    WS_PORT_MAP_BASE = 0x07,
    WS_PORT_SCR2_WIN_X0 = 0x08,
    WS_PORT_SCR2_WIN_Y0 = 0x09,
    WS_PORT_SCR2_WIN_X1 = 0x0A,
    WS_PORT_SCR2_WIN_Y1 = 0x0B,
    WS_PORT_SPR_WIN_X0 = 0x0C,
    WS_PORT_SPR_WIN_Y0 = 0x0D,
    WS_PORT_SPR_WIN_X1 = 0x0E,
    WS_PORT_SPR_WIN_Y1 = 0x0F,
    WS_PORT_SCR1_X = 0x10,
    WS_PORT_SCR1_Y = 0x11,
    WS_PORT_SCR2_X = 0x12,
    WS_PORT_SCR2_Y = 0x13,
    WS_PORT_LCD_CTRL = 0x14,
    WS_PORT_LCD_ICONS = 0x15,
    WS_PORT_LCD_VTOTAL = 0x16,
    WS_PORT_SHADE_LUT = 0x1C,       // 0x1C-0x1F
    WS_PORT_PALETTE_MONO = 0x20,    // 0x20-0x3F

    // Colour-only: general DMA, sound DMA, mode
    WS_PORT_DMA_SRC = 0x40,         // 0x40-0x42
    WS_PORT_DMA_DST = 0x44,         // 0x44-0x45 (0x43: bank byte)
    WS_PORT_DMA_LEN = 0x46,         // 0x46-0x47
    WS_PORT_DMA_CTRL = 0x48,
    WS_PORT_SDMA_SRC = 0x4A,        // 0x4A-0x4C
    WS_PORT_SDMA_LEN = 0x4E,        // 0x4E-0x50
    WS_PORT_SDMA_CTRL = 0x52,
    WS_PORT_SYSTEM_CTRL2 = 0x60,    // colour mode and wait states
    WS_PORT_HYPERVOICE = 0x64,      // 0x64-0x6B

    // Sound
    WS_PORT_SND_FREQ = 0x80,        // 0x80-0x87, two per channel
    WS_PORT_SND_VOLUME = 0x88,      // 0x88-0x8B
    WS_PORT_SND_SWEEP_STEP = 0x8C,
    WS_PORT_SND_SWEEP_TIME = 0x8D,
    WS_PORT_SND_NOISE = 0x8E,
    WS_PORT_SND_WAVE_BASE = 0x8F,
    WS_PORT_SND_CTRL = 0x90,
    WS_PORT_SND_OUTPUT = 0x91,
    WS_PORT_SND_RANDOM = 0x92,      // 0x92-0x93
    WS_PORT_SND_VOICE_VOL = 0x94,

    // System, timers, interrupts, keypad
    WS_PORT_SYSTEM_CTRL1 = 0xA0,
    WS_PORT_TIMER_CTRL = 0xA2,
    WS_PORT_HTIMER_RELOAD = 0xA4,   // 0xA4-0xA5
    WS_PORT_VTIMER_RELOAD = 0xA6,   // 0xA6-0xA7
    WS_PORT_HTIMER_COUNT = 0xA8,    // 0xA8-0xA9
    WS_PORT_VTIMER_COUNT = 0xAA,    // 0xAA-0xAB
    WS_PORT_INT_BASE = 0xB0,
    WS_PORT_SERIAL_DATA = 0xB1,
    WS_PORT_INT_ENABLE = 0xB2,
    WS_PORT_SERIAL_STATUS = 0xB3,
    WS_PORT_INT_STATUS = 0xB4,
    WS_PORT_KEYPAD = 0xB5,
    WS_PORT_INT_ACK = 0xB6,
    WS_PORT_IEEP_DATA = 0xBA,       // 0xBA-0xBB
    WS_PORT_IEEP_CMD = 0xBC,        // 0xBC-0xBD
    WS_PORT_IEEP_CTRL = 0xBE,

    // Cartridge
    WS_PORT_BANK_ROM_LINEAR = 0xC0,
    WS_PORT_BANK_SRAM = 0xC1,
    WS_PORT_BANK_ROM0 = 0xC2,
    WS_PORT_BANK_ROM1 = 0xC3,
    WS_PORT_EEP_DATA = 0xC4,        // 0xC4-0xC5
    WS_PORT_EEP_CMD = 0xC6,         // 0xC6-0xC7
    WS_PORT_EEP_CTRL = 0xC8,
    WS_PORT_RTC_CMD = 0xCA,
    WS_PORT_RTC_DATA = 0xCB,
};

// Interrupt sources: bit numbers of the enable, status and acknowledge ports.
enum WsInterrupt : uint8_t {
    WS_INT_SERIAL_SEND = 0,
    WS_INT_KEY = 1,
    WS_INT_CART = 2,
    WS_INT_SERIAL_RECV = 3,
    WS_INT_LINE_MATCH = 4,
    WS_INT_VTIMER = 5,
    WS_INT_VBLANK = 6,
    WS_INT_HTIMER = 7,
};
