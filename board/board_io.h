/* Register access for the start-up routines. On the handheld every access is
   one volatile load or store of the given width; with BOARD_HOST_SIM the same
   calls go to a simulated register file so the sequence can be checked. */
#ifndef BOARD_IO_H
#define BOARD_IO_H

#include <stdint.h>

#ifdef BOARD_HOST_SIM

#ifdef __cplusplus
extern "C" {
#endif
void board_sim_store(uint32_t addr, unsigned width, uint32_t value);
uint32_t board_sim_load(uint32_t addr, unsigned width);
/* Called once per busy-wait iteration; the simulation counts, never sleeps. */
void board_sim_spin(void);
#ifdef __cplusplus
}
#endif

static inline uint32_t reg_read32(uint32_t addr) { return board_sim_load(addr, 32); }
static inline void reg_write32(uint32_t addr, uint32_t v) { board_sim_store(addr, 32, v); }
static inline void reg_write16(uint32_t addr, uint16_t v) { board_sim_store(addr, 16, v); }
static inline void reg_write8(uint32_t addr, uint8_t v) { board_sim_store(addr, 8, v); }
static inline void spin_once(void) { board_sim_spin(); }

#else

static inline uint32_t reg_read32(uint32_t addr)
{
    return *(volatile uint32_t *)(uintptr_t)addr;
}
static inline void reg_write32(uint32_t addr, uint32_t v)
{
    *(volatile uint32_t *)(uintptr_t)addr = v;
}
static inline void reg_write16(uint32_t addr, uint16_t v)
{
    *(volatile uint16_t *)(uintptr_t)addr = v;
}
static inline void reg_write8(uint32_t addr, uint8_t v)
{
    *(volatile uint8_t *)(uintptr_t)addr = v;
}
/* An empty volatile asm keeps the delay loop from being optimised away
   without touching memory. */
static inline void spin_once(void) { __asm__ volatile(""); }

#endif

#endif
