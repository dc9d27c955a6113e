// Any byte sequence is a program the CPU will run: raw code and initial
// registers on a flat 1 MiB bus, a few bounded run slices with hardware
// interrupts between them.
//
// Input: control (bit 0: idle skip off, bits 1-4: an interrupt before each
// slice, bit 5: colour model), port fill, 14 register words (ids 1-14),
// four slices of (budget word, vector byte), then the code. The code is
// repeated over the whole address space so that every jump, vector and far
// call lands in fuzzed bytes too.
#include <cstring>

#include "fuzz_support.h"
#include "ws_bus.h"
#include "ws_cpu.h"
#include "ws_state.h"

namespace {
uint8_t g_memory[0x100000];
uint8_t g_ports[0x100];
constexpr int kSlices = 4;
constexpr uint16_t kFixedMask = 0xF02A;  // bits 1, 3, 5, 12-15 of the flags image
}  // namespace

// No fast pages: every access goes through the two functions below.
const uint8_t* ws_read_pages[WS_PAGE_COUNT];
uint8_t* ws_write_pages[WS_PAGE_COUNT];
const uint8_t* ws_wait_pages[WS_PAGE_COUNT];
uint8_t ws_read_waits[2][WS_PAGE_COUNT];
uint8_t ws_mem_read8_slow(uint32_t address) { return g_memory[address & 0xFFFFF]; }
void ws_mem_write8_slow(uint32_t address, uint8_t value) { g_memory[address & 0xFFFFF] = value; }
int32_t ws_mem_wait_cycles(uint32_t, int) { return 0; }
uint8_t ws_port_read(uint32_t port) { return g_ports[port & 0xFF]; }
void ws_port_write(uint32_t port, uint8_t value) { g_ports[port & 0xFF] = value; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t control = in.Byte();
    std::memset(g_ports, in.Byte(), sizeof g_ports);

    ws_cpu_reset();
    ws_cpu_no_idle_skip = control & 1;
    ws_color_mode = (control >> 5) & 1;  // MUL's zero flag follows the model
    for (int32_t id = WS_REG_IP; id <= WS_REG_DS; ++id) ws_cpu_set_reg(id, in.Word());

    int32_t budgets[kSlices];
    uint8_t vectors[kSlices];
    for (int i = 0; i < kSlices; ++i) {
        // A few zero and negative budgets too: they must run nothing.
        budgets[i] = int32_t(in.Word() & 0x0FFF) - 16;
        vectors[i] = in.Byte();
    }

    size_t codeSize = 0;
    const uint8_t* code = in.Rest(&codeSize);
    if (codeSize == 0) {
        std::memset(g_memory, 0, sizeof g_memory);
    } else {
        for (size_t at = 0; at < sizeof g_memory; at += codeSize) {
            const size_t n = sizeof g_memory - at < codeSize ? sizeof g_memory - at : codeSize;
            std::memcpy(g_memory + at, code, n);
        }
    }

    for (int i = 0; i < kSlices; ++i) {
        if (control & (2 << i)) {
            const bool accepted = ws_cpu.int_flag != 0;
            ws_cpu_interrupt(uint32_t(vectors[i]) * 4);
            if (accepted) {
                // The pushed image has the fixed bits, and the handler
                // starts with IF and TF clear.
                const uint32_t flags_at = (uint32_t(ws_cpu.sregs[WS_SS]) << 4) + uint16_t(ws_cpu.regs.w[WS_SP] + 4);
                const uint16_t pushed = uint16_t(ws_mem_read8(flags_at) | ws_mem_read8(flags_at + 1) << 8);
                FUZZ_CHECK((pushed & kFixedMask) == kWsCpuFlagsFixed);
                FUZZ_CHECK(ws_cpu.int_flag == 0 && ws_cpu.trap_flag == 0);
            }
        }
        const int32_t used = ws_cpu_run(budgets[i]);
        // Bits 1 and 12-15 read 1 and bits 3 and 5 read 0, whatever ran.
        FUZZ_CHECK((ws_cpu_pack_flags() & kFixedMask) == kWsCpuFlagsFixed);
        // The counter is only tested between instructions, so a run may
        // overshoot but never stops short of its budget.
        if (budgets[i] <= 0) {
            FUZZ_CHECK(used == 0);
        } else {
            FUZZ_CHECK(used >= budgets[i]);
        }
    }
    return 0;
}
