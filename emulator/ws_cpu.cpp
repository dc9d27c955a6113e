// Stand-in until the processor lands.
#include "ws_cpu.h"

void ws_cpu_reset() {}
int32_t ws_cpu_run(int32_t budget) { return budget > 0 ? budget : 0; }
void ws_cpu_interrupt(uint32_t) {}
uint32_t ws_cpu_get_reg(int32_t) { return 0; }
void ws_cpu_set_reg(int32_t, uint32_t) {}
