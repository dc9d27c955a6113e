/*
 * Steps the machine core a frame at a time through its ws_ functions and globals;
 * cart_machine_load must succeed first, and g_frame holds the picture between calls.
 */
#include "cart_machine.h"

#include "ws.h"

namespace {

std::vector<uint16_t> g_frame(WS_SCREEN_WIDTH * WS_SCREEN_HEIGHT);

}  // namespace

bool cart_machine_load(const std::string& image_path, int model) {
  if (!ws_init(image_path.c_str())) return false;
  ws_set_system(model);
  ws_set_color_scheme(0);
  ws_reset();
  ws_random_state = 1;   // the same slice lengths on every run
  g_frame.assign(g_frame.size(), 0);
  return true;
}

void cart_machine_set_buttons(uint32_t mask) {
  for (int i = 0; i < 7; ++i) ws_buttons[i] = (mask >> i) & 1;
}

void cart_machine_run_frame() {
  // Lines are drawn into g_frame until a call returns non-zero, which ends the frame.
  while (!ws_run_line(g_frame.data(), 1)) {
  }
}

std::vector<uint16_t> cart_machine_frame() { return g_frame; }
uint8_t cart_machine_ram(uint16_t address) { return ws_internal_ram[address]; }
uint8_t cart_machine_port(uint8_t port) { return ws_ports[port]; }
bool cart_machine_is_colour() { return ws_color_mode != 0; }
