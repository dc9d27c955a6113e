// Machine driver: reset and scanline stepping with the line interrupts.
#pragma once
#include <cstdint>

void ws_reset();
int ws_run_line(uint16_t* framebuffer, int render);   // 1 when line 144 was reached
void ws_set_system(int selection);
