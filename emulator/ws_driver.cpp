// Stand-in until the driver lands.
#include "ws_driver.h"
#include "ws_state.h"

uint8_t ws_current_line = 0;
uint32_t ws_cyclesByLine = 256;
uint8_t ws_force_color = 0;
uint8_t ws_force_mono = 0;

void ws_reset() {}
int ws_run_line(uint16_t*, int) { return 0; }
void ws_set_system(int) {}
