// NEC V30MZ processor.
#pragma once
#include <cstdint>

void ws_cpu_reset();
int32_t ws_cpu_run(int32_t budget);          // cycles used
void ws_cpu_interrupt(uint32_t vector_address);
uint32_t ws_cpu_get_reg(int32_t id);
void ws_cpu_set_reg(int32_t id, uint32_t value);
