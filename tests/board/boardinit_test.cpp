/*
 * Checks the register traffic of pll_init and sdram_init against a simulated register map instead
 * of hardware. The three extern "C" hooks take stores, loads and busy-wait steps, add them to
 * g_sim.log and keep stored values in g_sim.regs for later loads. The tests put divider codes into
 * the clock register or let pll_init do so, run the code, then compare the log or parts of it.
 * They share g_sim, so it has to be reset before each run.
 */
#include "board_io.h"
#include "boardinit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <vector>

namespace {

// One entry per register access; consecutive busy-wait iterations fold into
// one Spin entry whose value is the iteration count.
enum class Kind { Load, Store, Spin };

struct Access {
    Kind kind;
    uint32_t addr;
    unsigned width;
    uint32_t value;

    bool operator==(const Access &o) const
    {
        return kind == o.kind && addr == o.addr && width == o.width && value == o.value;
    }
};

std::ostream &operator<<(std::ostream &os, const Access &a)
{
    static const char *const names[] = {"load", "store", "spin"};
    return os << names[static_cast<int>(a.kind)] << std::hex << " addr=0x" << a.addr
              << std::dec << " width=" << a.width << std::hex << " value=0x" << a.value
              << std::dec;
}

struct Sim {
    std::map<uint32_t, uint32_t> regs;  // unwritten registers read as 0
    std::vector<Access> log;
};

Sim g_sim;

uint32_t width_mask(unsigned width)
{
    // Shifting a 32-bit value by 32 is undefined, so the full width has its own case; 16 gives
    // 0xFFFF.
    return width == 32 ? 0xFFFFFFFFu : (1u << width) - 1u;
}

Access store(uint32_t addr, unsigned width, uint32_t value)
{
    return {Kind::Store, addr, width, value};
}
Access load(uint32_t addr, uint32_t value) { return {Kind::Load, addr, 32, value}; }
Access spin(uint32_t count) { return {Kind::Spin, 0, 0, count}; }

constexpr uint32_t kCfcr = 0xB0000000u;
constexpr uint32_t kDmcr = 0xB3010080u;
constexpr uint32_t kRefreshInterval = 0xB301008Cu;
constexpr uint32_t kModeWindow = 0xB301A022u;
constexpr uint32_t kWait = 384000;

}  // namespace

extern "C" void board_sim_store(uint32_t addr, unsigned width, uint32_t value)
{
    // The log keeps the value unmasked while the register takes only the bits that fit, so a value
    // too wide for its access shows up when the log is compared.
    g_sim.log.push_back(store(addr, width, value));
    g_sim.regs[addr] = value & width_mask(width);
}

extern "C" uint32_t board_sim_load(uint32_t addr, unsigned width)
{
    uint32_t value = g_sim.regs[addr] & width_mask(width);
    g_sim.log.push_back({Kind::Load, addr, width, value});
    return value;
}

extern "C" void board_sim_spin(void)
{
    // A new entry starts at 0 and the line below counts this call, so n calls in a row give one
    // entry of n; a load or store in between starts another.
    if (g_sim.log.empty() || g_sim.log.back().kind != Kind::Spin)
        g_sim.log.push_back(spin(0));
    g_sim.log.back().value++;
}

class BoardInit : public ::testing::Test {
protected:
    void SetUp() override { g_sim = Sim(); }

    // Runs sdram_init with the given divider codes already in the clock
    // control register.
    void RunSdramWithCodes(uint32_t c, uint32_t m)
    {
        // Set directly in regs, so no store is logged. With c = 0 and m = 3 the register holds
        // 0x40003000.
        g_sim.regs[kCfcr] = 0x40000000u | (m << 12) | c;
        sdram_init();
    }

    std::vector<uint32_t> StoresTo(uint32_t addr) const
    {
        std::vector<uint32_t> values;
        for (const Access &a : g_sim.log)
            if (a.kind == Kind::Store && a.addr == addr)
                values.push_back(a.value);
        return values;
    }
};

TEST_F(BoardInit, PllThenSdramProducesExactAccessSequence)
{
    pll_init();
    sdram_init();

    // The whole log is compared, so an extra load or a swapped pair of stores fails even when the
    // final register values are right.
    const std::vector<Access> expected = {
        store(0xB000006Cu, 32, 3),
        store(0xB0000000u, 32, 0x40033330u),
        store(0xB0000010u, 32, 0x1F000120u),
        load(kCfcr, 0x40033330u),
        load(kCfcr, 0x40033330u),
        store(0xB3010000u, 32, 0),
        store(0xB3010084u, 16, 0),
        store(kDmcr, 32, 0x042A120Du),
        store(kModeWindow, 8, 0),
        spin(kWait),
        store(kDmcr, 32, 0x052A120Du),
        store(kRefreshInterval, 16, 25),
        store(0xB3010088u, 16, 0),
        store(0xB3010084u, 16, 3),
        spin(kWait),
        store(kDmcr, 32, 0x01820001u),
        store(kModeWindow, 8, 0),
        store(kDmcr, 32, 0x05AA120Du),
    };
    EXPECT_EQ(g_sim.log, expected);
}

namespace {

struct DividerCase {
    uint32_t c, m;
    // Timing fields at bits 15-13, 12-11, 10-8, 6-5, 4-2.
    uint32_t f45, f20a, f20b, f7, f65;
    uint32_t refresh;
};

uint32_t dmcr_from_fields(const DividerCase &k)
{
    // For the first case below, 2 << 11 is 0x1000, 2 << 8 is 0x200 and 3 << 2 is 0xC, which with
    // the fixed bits makes 0x042A120D.
    return 0x042A0001u | k.f45 << 13 | k.f20a << 11 | k.f20b << 8 | k.f7 << 5 | k.f65 << 2;
}

}  // namespace

TEST_F(BoardInit, TimingFollowsDividerCodes)
{
    const DividerCase cases[] = {
        {0, 3, 0, 2, 2, 0, 3, 25},  // 96 MHz, 10 ns: the dividers pll_init sets
        {0, 1, 5, 3, 4, 1, 7, 49},  // 192 MHz, 5 ns: 20 ns field capped at 3
        {0, 5, 0, 1, 1, 0, 2, 13},  // 48 MHz, 20 ns: 45 ns raised to 4 cycles
        {0, 9, 0, 0, 0, 0, 0, 3},   // 12 MHz, 83 ns: every field at its floor
        // 384 MHz x 32 wraps to 3698065408; / 32 gives 8 ns.
        {9, 9, 1, 2, 2, 0, 4, 31},
        // 1.152 GHz would give 0 ns per clock; taken as 1 ns, all fields at their caps.
        {2, 0, 7, 3, 7, 3, 7, 245},
        // Codes past the ratio table act as the last entry (ratio 32).
        {0, 12, 0, 0, 0, 0, 0, 3},
        {15, 15, 1, 2, 2, 0, 4, 31},
    };
    for (const DividerCase &k : cases) {
        SCOPED_TRACE(::testing::Message() << "c=" << k.c << " m=" << k.m);
        // SetUp runs once per test, not per case, so the previous case's log has to go here.
        g_sim = Sim();
        RunSdramWithCodes(k.c, k.m);

        const uint32_t dmcr = dmcr_from_fields(k);
        // The third value is the same in every case; the others carry the timing fields, and the
        // stores must come in this order.
        const std::vector<uint32_t> expected_dmcr = {
            dmcr, dmcr | 0x01000000u, 0x01820001u, dmcr | 0x01800000u};
        EXPECT_EQ(StoresTo(kDmcr), expected_dmcr);
        EXPECT_EQ(StoresTo(kRefreshInterval), std::vector<uint32_t>{k.refresh});
    }
}

TEST_F(BoardInit, EachBusyWaitRunsFixedIterationsWhateverTheClock)
{
    for (uint32_t m : {1u, 3u, 9u}) {
        SCOPED_TRACE(::testing::Message() << "m=" << m);
        g_sim = Sim();
        RunSdramWithCodes(0, m);
        std::vector<uint32_t> waits;
        for (const Access &a : g_sim.log)
            if (a.kind == Kind::Spin)
                waits.push_back(a.value);
        // The extra parentheses keep the macro from splitting the braced list at its comma.
        EXPECT_EQ(waits, (std::vector<uint32_t>{kWait, kWait}));
    }
}
