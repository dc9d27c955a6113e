// Machine driver: reset and scanline stepping with the line interrupts.
#pragma once
#include <cstdint>

#include "ws_state.h"

void ws_reset();
int ws_run_line(uint16_t* framebuffer, int render);   // 1 when line 144 was reached
// ws_cyclesByLine as the driver uses it: hot keys may leave it tiny or
// negative, the budget must stay positive and within the CPU's type.
uint32_t ws_cycles_per_line();
// A loaded record's carried-over cycles within what running can leave.
void ws_driver_clamp_record();
// Where the CPU stands in the current line, `ahead` cycles on from the
// start of the instruction it is running, on the sound unit's scale of 256
// a line (more for an instruction that runs past the line's end). Outside
// a run of the CPU: where the driver last brought the units, `ahead`
// aside.
uint32_t ws_driver_sound_cycle(int32_t ahead);
// The console's clock in CPU cycles since the reset, up to the start of
// the instruction running.
uint64_t ws_driver_clock();
