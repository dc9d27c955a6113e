#include "boardinit.h"
#include "board_io.h"

enum {
    REG_CFCR = 0xB0000000u,     /* clock control: divider fields */
    REG_PLCR1 = 0xB0000010u,    /* PLL control */
    REG_CLK48_DIV = 0xB000006Cu,/* divider of the 48 MHz clock */
    REG_EMC_BCR = 0xB3010000u,
    REG_DMCR = 0xB3010080u,
    REG_RTCSR = 0xB3010084u,    /* refresh control, 16-bit */
    REG_RTCNT = 0xB3010088u,    /* refresh counter, 16-bit */
    REG_RTCOR = 0xB301008Cu,    /* refresh interval, 16-bit */
    REG_SDMR_BASE = 0xB301A000u /* a byte store at base + mode sets the mode */
};

#define CPU_CLK 384000000u

/* Nothing but the stack is usable yet, hence every table is a local. */

static uint32_t min_u32(uint32_t a, uint32_t b) { return a < b ? a : b; }

static void busy_wait(void)
{
    uint32_t i;
    for (i = 0; i < (CPU_CLK / 1000000u) * 1000u; i++)
        spin_once();
}

void pll_init(void)
{
    const uint32_t n2FR[33] = {
        0, 0, 1, 2, 3, 0, 4, 0, 5, 0, 0, 0, 6, 0, 0, 0, 7,
        0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 9
    };
    const uint32_t div[5] = { 1, 4, 4, 4, 4 };
    uint32_t cfcr = n2FR[div[0]] | n2FR[div[1]] << 4 | n2FR[div[2]] << 8 |
                    n2FR[div[3]] << 12 | n2FR[div[4]] << 16 | 0x40000000u;
    uint32_t pllout2 = (cfcr & (1u << 21)) ? 384000000u : 192000000u;

    reg_write32(REG_CLK48_DIV, pllout2 / 48000000u - 1u);
    reg_write32(REG_CFCR, cfcr);
    reg_write32(REG_PLCR1, 0x1F000120u);
}

void sdram_init(void)
{
    const uint32_t cas_latency_sdmr[2] = { 0x20, 0x30 };
    const uint32_t cas_latency_dmcr[2] = { 1, 2 };
    const uint32_t div[10] = { 1, 2, 3, 4, 6, 8, 12, 16, 24, 32 };
    uint32_t c = reg_read32(REG_CFCR) & 0xFu;
    uint32_t m = (reg_read32(REG_CFCR) >> 12) & 0xFu;
    uint32_t mem_clk, ns, dmcr, dmcr0, sdmode, tmp;

    /* The 4-bit fields can hold codes past the table; reading beyond it
       would pick up whatever lies in the frame, so take the last ratio. */
    c = min_u32(c, 9);
    m = min_u32(m, 9);
    mem_clk = (CPU_CLK * div[c]) / div[m]; /* wraps to 32 bits */

    reg_write32(REG_EMC_BCR, 0);
    reg_write16(REG_RTCSR, 0);

    /* A memory clock of 1 GHz or more would make ns 0 and trap on the
       divisions below; one nanosecond gives the longest timings. */
    ns = 1000000000u / mem_clk;
    if (ns == 0)
        ns = 1;

    dmcr0 = cas_latency_dmcr[0] | 0x00020000u;
    dmcr = cas_latency_dmcr[0] | 0x042A0000u;

    tmp = 45u / ns;
    tmp = tmp < 4u ? 4u : min_u32(tmp, 11u);
    dmcr |= (tmp - 4u) << 13;
    dmcr |= min_u32(20u / ns, 3u) << 11;
    dmcr |= min_u32(20u / ns, 7u) << 8;
    dmcr |= min_u32(7u / ns, 3u) << 5;
    dmcr |= ((min_u32(65u / ns, 14u) + 1u) / 2u) << 2;

    sdmode = cas_latency_sdmr[0] | 2u;

    reg_write32(REG_DMCR, dmcr);
    reg_write8(REG_SDMR_BASE + sdmode, 0);

    busy_wait();

    reg_write32(REG_DMCR, dmcr | 0x01000000u);

    tmp = min_u32((15625u / ns) / 64u + 1u, 255u);
    reg_write16(REG_RTCOR, (uint16_t)tmp);
    reg_write16(REG_RTCNT, 0);
    reg_write16(REG_RTCSR, 3);

    busy_wait();

    reg_write32(REG_DMCR, dmcr0 | 0x01800000u);
    reg_write8(REG_SDMR_BASE + sdmode, 0);
    reg_write32(REG_DMCR, dmcr | 0x01800000u);
}
