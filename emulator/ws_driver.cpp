// Machine driver: runs the CPU for one scanline at a time, renders the line
// when asked and signals the line events to the interrupt controller.
#include "ws_driver.h"

#include "ws.h"
#include "ws_ports.h"

#include "ws_cpu.h"
#include "ws_io.h"
#include "ws_irq.h"
#include "ws_memory.h"
#include "ws_sound.h"
#include "ws_state.h"
#include "ws_video.h"

namespace {

// Runs `budget` cycles of the line less what the CPU ran past the previous
// part; an instruction (or a DMA) longer than a whole part uses up later
// parts and lines, so lines keep their length on average and every line
// still happens.
void run_part(int32_t budget) {
  int32_t& over = ws_machine.driver.overshoot;
  if (over >= budget) {
    over -= budget;
    return;
  }
  const int32_t left = budget - over;
  over = ws_cpu_run(left) - left;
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
  ws_irq_reset();
  ws_sound_reset();
  ws_video_reset();
  ws_cpu_reset();
  // Where the boot ROM leaves them.
  ws_cpu_set_reg(WS_REG_SP, 0x2000);
  ws_cpu_set_reg(WS_REG_DS, ws_color_mode ? 0xFE00 : 0xFF00);
  ws_machine.driver.overshoot = 0;
}

int ws_run_line(uint16_t* framebuffer, int render) {
  ws_ports[WS_PORT_LINE_CUR] = ws_current_line;

  // Two halves, so a port write shows in the other units within half a line.
  // Sound keeps the console's own 256 cycles a line whatever budget the CPU
  // gets, so a frame is always 318 samples, each half within a sample of
  // where its port writes were made.
  const int32_t per_line = static_cast<int32_t>(ws_cycles_per_line());
  run_part(per_line / 2);
  ws_sound_run(WS_SOUND_CYCLES_PER_LINE / 2);
  run_part(per_line - per_line / 2);
  ws_sound_run(WS_SOUND_CYCLES_PER_LINE - WS_SOUND_CYCLES_PER_LINE / 2);

  if (render && framebuffer) ws_video_render_line(framebuffer);
  ws_irq_end_of_line();

  // Cycle 0 of the next line.
  // The counter is 8 bits wide: past line 255 it wraps whatever port 0x16
  // says. Set below 144, it never reaches the vertical blank.
  ++ws_current_line;
  if (ws_current_line > ws_ports[WS_PORT_LCD_VTOTAL]) ws_current_line = 0;
  ws_ports[WS_PORT_LINE_CUR] = ws_current_line;
  if (ws_current_line == ws_ports[WS_PORT_LINE_CMP]) ws_irq_raise(WS_INT_LINE_MATCH);
  if (ws_current_line != WS_SCREEN_HEIGHT) return 0;
  ws_irq_vertical_blank();
  ws_video_latch_sprites();
  return 1;
}

void ws_set_system(int selection) {
  // The model is decided here and at load, nowhere else.
  if (selection == 1 || selection == 0) {
    ws_color_mode = static_cast<uint8_t>(selection);
    ws_memory_map_changed();
  }
}

// An instruction or a DMA overruns a line by some thousands of cycles at
// most; the bounds only keep a foreign record from running for minutes.
void ws_driver_clamp_record() {
  int32_t& over = ws_machine.driver.overshoot;
  if (over < -(1 << 20)) over = -(1 << 20);
  if (over > (1 << 22)) over = 1 << 22;
}
