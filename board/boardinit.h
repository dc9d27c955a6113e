/* Start-up routines of the handheld's system-on-chip: clock generator first,
   then the SDRAM controller, which derives its timing from the dividers set. */
#ifndef BOARDINIT_H
#define BOARDINIT_H

#ifdef __cplusplus
extern "C" {
#endif

void pll_init(void);
void sdram_init(void);

#ifdef __cplusplus
}
#endif

#endif
