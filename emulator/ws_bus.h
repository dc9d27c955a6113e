// The calls through which the CPU reaches the rest of the machine. The real
// machine defines the out-of-line ones in ws_memory.cpp and ws_io.cpp; CPU
// unit tests link a flat 1 MiB bus and a port array instead.
#pragma once
#include <cstdint>
#include <cstring>

// Memory as 8 KiB pages the CPU reads, or writes, without a call when the
// page is plain memory: ROM banks, RAM, the unmapped area. A null page sends
// the access to the full functions below, which decide per byte. The pages
// past 1 MiB (segment arithmetic reaches 0x10FFEF) always stay null, so the
// full functions wrap those addresses to the bottom of memory. The
// memory unit keeps the read pages in step with the bank ports, the ROM bus
// setting and the model (ws_memory_map_changed); the CPU's test bus leaves
// every page null.
constexpr uint32_t WS_PAGE_SHIFT = 13;
constexpr uint32_t WS_PAGE_MASK = (1u << WS_PAGE_SHIFT) - 1;
constexpr uint32_t WS_PAGE_COUNT = (0x10FFFF >> WS_PAGE_SHIFT) + 1;
extern const uint8_t* ws_read_pages[WS_PAGE_COUNT];
extern uint8_t* ws_write_pages[WS_PAGE_COUNT];
// Plain memory whose CPU reads wait (slow cartridge ROM): null among the
// read pages, so the fast paths never forget a wait, and here instead, with
// the cycles a read of a byte [0] or a word [1] waits beyond the 1-cycle bus.
extern const uint8_t* ws_wait_pages[WS_PAGE_COUNT];
extern uint8_t ws_read_waits[2][WS_PAGE_COUNT];

uint8_t ws_mem_read8_slow(uint32_t address);
void ws_mem_write8_slow(uint32_t address, uint8_t value);
// The cycles a CPU read of a byte (word 0) or word (1) at `address` waits
// beyond the 1-cycle bus, for the reads the pages send to the full functions.
int32_t ws_mem_wait_cycles(uint32_t address, int word);
uint8_t ws_port_read(uint32_t port);
void ws_port_write(uint32_t port, uint8_t value);

// The plain page an address reads from, or null. Any address: DMA forms
// wider ones than the CPU.
inline const uint8_t* ws_mem_read_page(uint32_t address) {
    return address < (WS_PAGE_COUNT << WS_PAGE_SHIFT) ? ws_read_pages[address >> WS_PAGE_SHIFT] : nullptr;
}

// The same for a word, whose two bytes must lie in one page.
inline const uint8_t* ws_mem_word_page(uint32_t address) {
    return (address & WS_PAGE_MASK) != WS_PAGE_MASK ? ws_mem_read_page(address) : nullptr;
}

inline uint16_t ws_mem_page_word(const uint8_t* page, uint32_t address) {
    uint16_t v;
    std::memcpy(&v, page + (address & WS_PAGE_MASK), sizeof v);  // little-endian host
    return v;
}

inline uint8_t ws_mem_read8(uint32_t address) {
    const uint8_t* page = ws_mem_read_page(address);
    return page ? page[address & WS_PAGE_MASK] : ws_mem_read8_slow(address);
}

inline void ws_mem_write8(uint32_t address, uint8_t value) {
    uint8_t* page = address < (WS_PAGE_COUNT << WS_PAGE_SHIFT) ? ws_write_pages[address >> WS_PAGE_SHIFT] : nullptr;
    if (page)
        page[address & WS_PAGE_MASK] = value;
    else
        ws_mem_write8_slow(address, value);
}

// A word inside one plain page in one access; across a page edge, or where
// a page is not plain, as two bytes, low first.
inline uint16_t ws_mem_read16(uint32_t address) {
    if (const uint8_t* page = ws_mem_word_page(address)) return ws_mem_page_word(page, address);
    const uint16_t lo = ws_mem_read8(address);
    return uint16_t(lo | ws_mem_read8(address + 1) << 8);
}

inline void ws_mem_write16(uint32_t address, uint16_t value) {
    if ((address & WS_PAGE_MASK) != WS_PAGE_MASK && address < (WS_PAGE_COUNT << WS_PAGE_SHIFT)) {
        if (uint8_t* page = ws_write_pages[address >> WS_PAGE_SHIFT]) {
            std::memcpy(page + (address & WS_PAGE_MASK), &value, sizeof value);
            return;
        }
    }
    ws_mem_write8(address, uint8_t(value));
    ws_mem_write8(address + 1, uint8_t(value >> 8));
}
