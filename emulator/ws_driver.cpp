// Machine driver: runs the CPU for one scanline at a time, renders the line
// when asked and signals the line events to the interrupt controller.
#include "ws_driver.h"

#include "ws.h"
#include "ws_ports.h"

#include "ws_cpu.h"
#include "ws_io.h"
#include "ws_irq.h"
#include "ws_memory.h"
#include "ws_serial.h"
#include "ws_sound.h"
#include "ws_state.h"
#include "ws_video.h"

namespace {

// Where the running part of the line ends, in the CPU's cycles from the
// line's start, and whether the CPU is inside it: then the CPU stands at
// that end less the budget it has left (ws_cpu_cycles). Between lines both
// are back at their start, so a state never needs them.
int32_t s_part_end = 0;
bool s_running = false;
// The part's budget left after the slice the CPU runs now: a slice ends
// early at the serial port's next event.
int32_t s_after_slice = 0;
int32_t s_per_line = WS_CYCLES_PER_LINE;

// Runs `budget` cycles of the line less what the CPU ran past the previous
// part; an instruction (or a DMA) longer than a whole part uses up later
// parts and lines, so lines keep their length on average and every line
// still happens.
void run_part(int32_t start, int32_t budget) {
  int32_t& over = ws_machine.driver.overshoot;
  s_part_end = start + budget;
  if (over >= budget) {
    over -= budget;
    return;
  }
  int32_t left = budget - over;
  s_running = true;
  for (;;) {
    // A byte arriving, or the send buffer emptying, inside the part ends
    // the CPU's slice there.
    bool whole = true;
    int32_t slice = left;
    if (!ws_serial_idle()) {
      const uint64_t now = ws_machine.driver.clock + uint64_t(s_part_end - left);
      ws_serial_catch_up(now);
      const uint64_t event = ws_serial_next_event();
      whole = event - now >= uint64_t(left);
      if (!whole) slice = int32_t(event - now);
    }
    s_after_slice = left - slice;
    const int32_t ran = ws_cpu_run(slice);
    left -= ran;
    if (whole || left <= 0 || ran <= 0) break;
  }
  s_running = false;
  if (!ws_serial_idle()) ws_serial_catch_up(ws_machine.driver.clock + uint64_t(s_part_end - left));
  over = -left;
}

int32_t line_position() { return s_running ? s_part_end - s_after_slice - ws_cpu_cycles : s_part_end; }

}  // namespace

uint32_t ws_cycles_per_line() {
  // Read as signed: stepping below 6 goes negative, which means "fewest".
  int32_t v = static_cast<int32_t>(ws_cyclesByLine);
  if (v < 16) return 16;
  if (v > 65535) return 65535;
  return static_cast<uint32_t>(v);
}

uint32_t ws_driver_sound_cycle(int32_t ahead) {
  int64_t at = int64_t(line_position()) + (s_running ? ahead : 0);
  // The sound unit keeps the console's 256 cycles a line whatever budget
  // the CPU gets.
  if (s_per_line != int32_t(WS_SOUND_CYCLES_PER_LINE)) at = at * WS_SOUND_CYCLES_PER_LINE / s_per_line;
  if (at < 0) return 0;
  return at > UINT32_MAX ? UINT32_MAX : uint32_t(at);
}

uint64_t ws_driver_clock() { return ws_machine.driver.clock + uint64_t(line_position()); }

void ws_reset() {
  ws_memory_reset();
  ws_io_reset();
  ws_serial_reset();
  ws_irq_reset();
  ws_sound_reset();
  ws_video_reset();
  ws_cpu_reset();
  // Where the boot ROM leaves them.
  ws_cpu_set_reg(WS_REG_SP, 0x2000);
  ws_cpu_set_reg(WS_REG_DS, ws_color_mode ? 0xFE00 : 0xFF00);
  ws_machine.driver.overshoot = 0;
  ws_machine.driver.clock = 0;
  s_part_end = 0;
}

int ws_run_line(uint16_t* framebuffer, int render) {
  ws_ports[WS_PORT_LINE_CUR] = ws_current_line;
  // Drawn with the registers as the line starts: what the program writes
  // while the line runs shows from the next line on.
  if (render && framebuffer) ws_video_render_line(framebuffer);

  // Two halves, so the sound unit reads the wave table and the sound DMA's
  // source within half a line of the program's writes to RAM; its ports
  // bring it up to the CPU's cycle themselves. A frame is always 318
  // samples.
  const int32_t per_line = static_cast<int32_t>(ws_cycles_per_line());
  s_per_line = per_line;
  run_part(0, per_line / 2);
  ws_sound_sync(WS_SOUND_CYCLES_PER_LINE / 2);
  run_part(per_line / 2, per_line - per_line / 2);
  ws_sound_end_line();
  s_part_end = 0;
  ws_machine.driver.clock += uint64_t(per_line);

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
