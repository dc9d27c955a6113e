// Machine driver: runs the CPU in two slices per scanline, renders the
// line when asked and raises the line-driven interrupts.
#include "ws_driver.h"

#include "ws.h"
#include "ws_ports.h"

#include "ws_cpu.h"
#include "ws_io.h"
#include "ws_memory.h"
#include "ws_sound.h"
#include "ws_state.h"
#include "ws_video.h"

namespace {

constexpr int kLineMatch = 4;
constexpr int kFrameWrap = 5;
constexpr int kVerticalBlank = 6;
constexpr int kLineTimer = 7;

uint32_t next_random() {
  ws_random_state = ws_random_state * 214013u + 2531011u;
  return (ws_random_state >> 16) & 0x7FFF;
}

// The driver's own port writes bypass ws_port_write and its side effects.
void raise(int n) {
  ws_ports[WS_PORT_INT_ACK] &= static_cast<uint8_t>(~(0x10 << (n - 4)));
  ws_cpu_interrupt(static_cast<uint32_t>(ws_ports[WS_PORT_INT_BASE]) * 4 + static_cast<uint32_t>(n) * 4);
}

}  // namespace

uint32_t ws_cycles_per_line() {
  // Read as signed: stepping below 6 goes negative, which means "fewest".
  int32_t v = static_cast<int32_t>(ws_cyclesByLine);
  if (v < 16) return 16;
  if (v > 65535) return 65535;
  return static_cast<uint32_t>(v);
}

void ws_reset() {
  ws_memory_reset();
  ws_io_reset();
  ws_sound_reset();
  ws_video_reset();
  ws_cpu_reset();
  ws_cpu_set_reg(6, 0x2000);
}

int ws_run_line(uint16_t* framebuffer, int render) {
  ws_ports[WS_PORT_LINE_CUR] = ws_current_line;

  // Each call counts only its own slices: carrying the overshoot and the
  // random extension would now and then advance two lines at once and
  // skip that line's line-match interrupt.
  uint32_t per_line = ws_cycles_per_line();
  uint32_t c = static_cast<uint32_t>(ws_cpu_run(static_cast<int32_t>(per_line / 2 + (next_random() & 7))));
  c += static_cast<uint32_t>(ws_cpu_run(static_cast<int32_t>(per_line / 2 + (next_random() & 7))));
  uint32_t lines = c >= 2 * per_line ? c / per_line : 1;

  bool vblank = false;
  for (uint32_t k = 0; k < lines; ++k) {
    if (render && framebuffer) ws_video_render_line(framebuffer);
    ++ws_current_line;
    if (ws_current_line == WS_SCREEN_HEIGHT) vblank = true;
  }

  if (ws_current_line > WS_LINES_PER_FRAME - 1) {
    ws_current_line = 0;
    if ((ws_ports[WS_PORT_INT_ENABLE] & 0x20) && ws_ports[WS_PORT_VTIMER_RELOAD + 1] != 0x35) raise(kFrameWrap);
  }
  ws_ports[WS_PORT_LINE_CUR] = ws_current_line;
  if (vblank && (ws_ports[WS_PORT_INT_ENABLE] & 0x40)) raise(kVerticalBlank);

  if (ws_ports[WS_PORT_HTIMER_RELOAD] != 0 && (ws_ports[WS_PORT_INT_ENABLE] & 0x80)) {
    if (ws_ports[WS_PORT_HTIMER_RELOAD + 1] == 0) ws_ports[WS_PORT_HTIMER_RELOAD + 1] = ws_ports[WS_PORT_HTIMER_RELOAD];
    if (ws_ports[WS_PORT_HTIMER_RELOAD + 1] != 0) --ws_ports[WS_PORT_HTIMER_RELOAD + 1];
    if (ws_ports[WS_PORT_HTIMER_RELOAD + 1] == 0 && (ws_ports[WS_PORT_INT_ENABLE] & 0x80)) raise(kLineTimer);
  }

  if (ws_ports[WS_PORT_LINE_CUR] == ws_ports[WS_PORT_LINE_CMP] && (ws_ports[WS_PORT_INT_ENABLE] & 0x10)) raise(kLineMatch);
  return vblank ? 1 : 0;
}

void ws_set_system(int selection) {
  // The model is decided here and at load, nowhere else.
  if (selection == 1 || selection == 0) {
    ws_color_mode = static_cast<uint8_t>(selection);
    ws_memory_map_changed();
  }
}
