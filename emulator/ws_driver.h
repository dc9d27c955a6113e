// Machine driver: reset and scanline stepping with the line interrupts.
#pragma once
#include <cstdint>

constexpr int WS_LINES_PER_FRAME = 159;   // 0-143 visible, 144 starts the vertical blank

// State of the slice-length generator; 1 at program start, never reseeded
// by the machine (tests set it to get a known sequence).
extern uint32_t ws_random_state;

void ws_reset();
int ws_run_line(uint16_t* framebuffer, int render);   // 1 when line 144 was reached
void ws_set_system(int selection);
// ws_cyclesByLine as the driver uses it: hot keys may leave it tiny or
// negative, the budget must stay positive and within the CPU's type.
uint32_t ws_cycles_per_line();
