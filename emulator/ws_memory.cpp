// Cartridge image, header and the physical memory map.
#include "ws_memory.h"

#include <array>
#include <cstring>
#include <new>

#include "ws_log.h"
#include "ws_ports.h"
#include "ws_bus.h"
#include "ws_cpu.h"
#include "ws_io.h"
#include "ws_sound.h"
#include "ws_state.h"
#include "ws_video.h"

namespace {

constexpr uint32_t kBankSize = 0x10000;
constexpr uint32_t kHeaderSize = 10;
constexpr uint32_t kMonoRamLimit = 0x4000;
constexpr uint32_t kPaletteRam = 0xFE00;

// The bus's pages: fine enough for the mono RAM limit at 0x4000 and for the
// RAM below the tiles (0x2000), whose writes have no side effects; coarse
// enough that a rebuild after a bank switch stays cheap.
constexpr uint32_t kPageShift = WS_PAGE_SHIFT;
constexpr uint32_t kPageSize = 1u << kPageShift;
constexpr uint32_t kPageCount = 0x100000 >> kPageShift;

constexpr std::array<uint8_t, kPageSize> make_unmapped_page() {
    std::array<uint8_t, kPageSize> page{};
    for (uint32_t i = 0; i < kPageSize; ++i) page[i] = 0xFF;
    return page;
}
constexpr std::array<uint8_t, kPageSize> kUnmappedPage = make_unmapped_page();

// What a read of the SRAM window gives without SRAM. Open bus; the value
// the bus floats to is not known, so this is a guess.
constexpr uint8_t kOpenBus = 0xFF;

// Port 0xA0's cartridge bus bits: 16 bits wide, 3-cycle ROM.
constexpr uint8_t kBus16Bit = 0x04;
constexpr uint8_t kRomSlow = 0x08;

// The CPU's wait cycles for cartridge ROM beyond the 1-cycle 16-bit bus,
// by [8-bit bus][3-cycle ROM][word access]. [unsure: no measurement at hand]
// The rule: every CPU access (an instruction fetch of a byte or a word, a
// data read) is one bus access of 3 cycles instead of 1 on slow ROM, and a
// word on the 8-bit bus is two byte accesses. The prefetch queue would hide
// part of the fetch cost on hardware, so slow ROM may be cheaper than this.
constexpr uint8_t kRomWaitCycles[2][2][2] = {
    {{0, 0}, {2, 2}},  // 16-bit bus: 1-cycle, 3-cycle ROM
    {{0, 1}, {2, 5}},  // 8-bit bus
};

// The ROM bus bits of port 0xA0: the waits of every CPU read from ROM.
uint8_t rom_bus() { return ws_ports[WS_PORT_SYSTEM_CTRL1] & (kBus16Bit | kRomSlow); }

int32_t rom_wait_cycles(uint8_t bus, int word) {
    return kRomWaitCycles[(bus & kBus16Bit) == 0][(bus & kRomSlow) != 0][word];
}

// Everything the pages depend on besides the image and the SRAM size: the
// four bank ports 0xC0-0xC3, the model and the ROM bus setting.
constexpr uint64_t kMapInvalid = ~uint64_t(0);
uint64_t s_map_key = kMapInvalid;

inline uint64_t map_key() {
    static_assert(WS_PORT_BANK_SRAM == WS_PORT_BANK_ROM_LINEAR + 1 && WS_PORT_BANK_ROM1 == WS_PORT_BANK_ROM_LINEAR + 3,
                  "the bank ports are read as one word");
    uint32_t banks;
    std::memcpy(&banks, ws_ports + WS_PORT_BANK_ROM_LINEAR, sizeof banks);
    return banks | uint64_t(ws_color_mode != 0) << 32 | uint64_t(rom_bus()) << 33;
}

// SRAM offset of an address in the 0x10000-0x1FFFF window: port 0xC1 picks
// the 64 KiB bank, and smaller or fewer banks repeat.
inline uint32_t sram_offset(uint32_t offset) {
    return ((uint32_t(ws_ports[WS_PORT_BANK_SRAM]) << 16) | offset) & (ws_sram_size - 1);
}

uint32_t rom_size() { return ws_rom ? ws_rom_size : 0; }

// The image seen as a ring of whole 64 KiB banks, its last bank padded with
// 0xFF: bank numbers beyond the image mirror onto it the way a small
// cartridge's unused address lines do. For images of 2^n whole banks this is
// exactly the plain masked and top-aligned bank arithmetic.
uint64_t ring_size() { return (uint64_t(rom_size()) + kBankSize - 1) / kBankSize * kBankSize; }

// Ring position of a ROM bank (2 and above) byte. Banks 2 and 3 count from
// the image's start; the linear banks are aligned to its end so the reset
// vector lands in the image's last 16 bytes whatever its size.
uint64_t rom_position(uint32_t bank, uint32_t offset) {
    const uint64_t ring = ring_size();
    if (bank == 2 || bank == 3) {
        const uint64_t banks = ring / kBankSize;
        return ws_ports[WS_PORT_BANK_ROM_LINEAR + bank] % banks * kBankSize + offset;
    }
    const int64_t linear = ((ws_ports[WS_PORT_BANK_ROM_LINEAR] & 0x0F) << 4) | (bank & 0x0F);
    const int64_t pos = int64_t(rom_size()) - (256 - linear) * int64_t(kBankSize) + offset;
    const int64_t r = int64_t(ring);
    return uint64_t((pos % r + r) % r);
}

uint8_t rom_byte(uint64_t pos) { return pos < rom_size() ? ws_rom[pos] : 0xFF; }

// Kept out of line so the page-table fast path stays small.
[[gnu::noinline, gnu::cold]] uint8_t read_slow(uint32_t address) {
    const uint32_t bank = address >> 16;
    const uint32_t offset = address & 0xFFFF;
    if (bank == 0) return (ws_color_mode || offset < kMonoRamLimit) ? ws_internal_ram[offset] : 0xFF;
    if (bank == 1) return ws_sram_size ? ws_sram[sram_offset(offset)] : kOpenBus;
    if (rom_size() == 0) return 0xFF;
    return rom_byte(rom_position(bank, offset));
}

const uint8_t* rom_page(uint32_t bank, uint32_t offset) {
    const uint64_t size = rom_size();
    if (size == 0) return kUnmappedPage.data();
    const uint64_t pos = rom_position(bank, offset);
    if (pos + kPageSize <= size) return ws_rom + pos;
    if (pos >= size && pos + kPageSize <= ring_size()) return kUnmappedPage.data();
    return nullptr;
}

}  // namespace

// A null page means "not one contiguous run": the slow path decides per byte.
const uint8_t* ws_read_pages[WS_PAGE_COUNT];
// RAM takes writes without a look at them, except where mono mode drops
// them (0x4000 up) and the page that holds palette RAM (0xFE00 up). RAM
// below 0x2000 always; the rest once the map is built.
uint8_t* ws_write_pages[WS_PAGE_COUNT] = {ws_machine.memory.internal_ram};
const uint8_t* ws_wait_pages[WS_PAGE_COUNT];
uint8_t ws_read_waits[2][WS_PAGE_COUNT];

namespace {

[[gnu::noinline, gnu::cold]] void rebuild_map() {
    for (uint32_t page = 0; page < kPageCount; ++page) {
        const uint32_t bank = page >> (16 - kPageShift);
        const uint32_t offset = (page << kPageShift) & 0xFFFF;
        if (bank == 0) {
            const bool ram = ws_color_mode || offset < kMonoRamLimit;
            ws_read_pages[page] = ram ? ws_internal_ram + offset : kUnmappedPage.data();
            ws_write_pages[page] = ram && offset + kPageSize <= kPaletteRam ? ws_internal_ram + offset : nullptr;
        }
        else if (bank == 1)
            ws_read_pages[page] = ws_sram_size == 0           ? kUnmappedPage.data()
                                  : ws_sram_size >= kPageSize ? ws_sram + sram_offset(offset)
                                                              : nullptr;
        else {
            const uint8_t* rom = rom_page(bank, offset);
            const bool waits = rom_bus() != kBus16Bit;
            ws_read_pages[page] = waits ? nullptr : rom;
            ws_wait_pages[page] = waits ? rom : nullptr;
            for (int word = 0; word < 2; ++word) ws_read_waits[word][page] = uint8_t(rom_wait_cycles(rom_bus(), word));
        }
    }
    s_map_key = map_key();
    ws_cpu_pages_changed();
}

}  // namespace

// The bus's pages are current once this has run: a program changes banks
// only through the port writes, which clear the pages; the key also catches
// ports set directly. The console has 20 address lines: segment arithmetic
// past 1 MiB (up to 0x10FFEF) wraps to the bottom, internal RAM.
uint8_t ws_mem_read8_slow(uint32_t address) {
    address &= 0xFFFFF;
    if (map_key() != s_map_key) rebuild_map();
    const uint8_t* page = ws_read_pages[address >> kPageShift];
    if (!page) page = ws_wait_pages[address >> kPageShift];
    if (page) return page[address & (kPageSize - 1)];
    return read_slow(address);
}

int32_t ws_mem_wait_cycles(uint32_t address, int word) {
    if ((address & 0xFFFFF) >> 16 < 2) return 0;
    return rom_wait_cycles(rom_bus(), word);
}

void ws_mem_write8_slow(uint32_t address, uint8_t value) {
    address &= 0xFFFFF;
    if (map_key() != s_map_key) {
        rebuild_map();
        if (uint8_t* page = ws_write_pages[address >> kPageShift]) {
            page[address & (kPageSize - 1)] = value;
            return;
        }
    }
    const uint32_t bank = address >> 16;
    const uint32_t offset = address & 0xFFFF;
    if (bank == 0) {
        ws_video_ram_write(offset, value);
        if (ws_color_mode || offset < kMonoRamLimit) ws_internal_ram[offset] = value;
        // Stores the wave area, which mono mode keeps even above 0x3FFF.
        ws_sound_ram_write(offset, value);
    } else if (bank == 1 && ws_sram_size) {
        ws_sram[sram_offset(offset)] = value;
    }
}

void ws_memory_init(uint8_t* image, uint32_t size) {
    ws_rom = image;
    ws_rom_size = image ? size : 0;
    ws_machine.cart = ws_parse_header(ws_rom_size >= kHeaderSize ? ws_rom + ws_rom_size - kHeaderSize : nullptr);

    // A fresh cartridge's memories: blank SRAM, erased EEPROM.
    const WsSaveMemory save = ws_save_memory(ws_machine.cart.save_type);
    ws_sram_size = save.sram_bytes;
    ws_eeprom_size = save.eeprom_bytes;
    std::memset(ws_sram, 0, sizeof ws_sram);
    std::memset(ws_eeprom, 0xFF, sizeof ws_eeprom);

    ws_memory_map_changed();
}

void ws_memory_map_changed() {
    ws_cpu_pages_changed();
    s_map_key = kMapInvalid;
    std::memset(ws_read_pages, 0, sizeof ws_read_pages);
    std::memset(ws_wait_pages, 0, sizeof ws_wait_pages);
    std::memset(ws_write_pages + 1, 0, sizeof ws_write_pages - sizeof ws_write_pages[0]);
}

// SRAM is battery memory: a reset keeps it.
void ws_memory_reset() { std::memset(ws_internal_ram, 0, sizeof ws_internal_ram); }

WsSaveMemory ws_save_memory(uint8_t save_type) {
    switch (save_type) {
        case 0x01: return {0x2000, 0, 0};
        case 0x02: return {0x8000, 0, 0};
        case 0x03: return {0x20000, 0, 0};
        case 0x04: return {0x40000, 0, 0};
        case 0x05: return {0x80000, 0, 0};
        case 0x10: return {0, 128, 6};
        case 0x20: return {0, 2048, 10};
        case 0x50: return {0, 1024, 10};
        default: return {0, 0, 0};
    }
}

void ws_apply_game_fixes() {
    const WsCartHeader& h = ws_machine.cart;
    ws_log("developper Id: 0x%02x\nGame Id: 0x%02x\n", h.developer, h.game_id);
    static const uint8_t kJumpTo2000[] = {0xEA, 0x00, 0x00, 0x00, 0x20};
    const uint32_t at = 0xFFFE8;
    if (h.developer == 0x01 && h.game_id == 0x27 && rom_size() >= at + sizeof kJumpTo2000)
        std::memcpy(ws_rom + at, kJumpTo2000, sizeof kJumpTo2000);
    ws_cyclesByLine = 256;
}

int ws_rom_is_rotated() { return ws_machine.cart.vertical(); }
