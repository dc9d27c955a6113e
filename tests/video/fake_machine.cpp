/*
 * Scripts the CPU and stubs the memory, port and sound units around the real video unit and
 * interrupt controller. Units under test call these functions as they would the real ones; what
 * they pass is recorded in globals the tests read, and what they get back comes from globals the
 * tests fill. Since all of it is shared, reset_machine has to run before each case, or scripts and
 * records leak into the next.
 */
#include "fake_machine.h"

#include <cstring>

#include "ws.h"
#include "ws_cpu.h"
#include "ws_driver.h"
#include "ws_io.h"
#include "ws_irq.h"
#include "ws_memory.h"
#include "ws_sound.h"
#include "ws_state.h"
#include "ws_video.h"

int32_t ws_cpu_cycles;

namespace fake {

std::vector<std::string> calls;
std::deque<int32_t> run_results;
std::vector<int32_t> budgets;
std::vector<uint8_t> line_ports;
uint16_t keys = 0;
std::function<void(int32_t)> on_run;

void reset_machine(int color_mode) {
  calls.clear();
  run_results.clear();
  budgets.clear();
  line_ports.clear();
  keys = 0;
  on_run = nullptr;
  std::memset(&ws_machine, 0, sizeof ws_machine);
  ws_color_mode = static_cast<uint8_t>(color_mode);
  ws_video_init();
  ws_video_reset();
  std::memset(ws_color_palette, 0, sizeof ws_color_palette);
  std::memset(ws_mono_palette, 0, sizeof ws_mono_palette);
  // Zeroes go through port_write so that the video hook sees each one, which a plain memset of the
  // ports would not give it.
  for (uint8_t p = 0x1C; p < 0x40; ++p) port_write(p, 0);
  ws_set_color_scheme(0);
  ws_cyclesByLine = 256;
  ws_irq_reset();
}

void ram_write(uint32_t offset, uint8_t value) {
  ws_video_ram_write(offset, value);
  // In mono mode a write at 0x4000 or above reaches the hook but is not stored; in colour mode the
  // offset wraps, so 0x10002 lands at 2.
  if (ws_color_mode || offset < 0x4000) ws_internal_ram[offset & 0xFFFF] = value;
}

void ram_write16(uint32_t offset, uint16_t value) {
  ram_write(offset, static_cast<uint8_t>(value));
  ram_write(offset + 1, static_cast<uint8_t>(value >> 8));
}

void port_write(uint8_t port, uint8_t value) {
  ws_ports[port] = value;
  ws_video_port_write(port, value);
}

}  // namespace fake

// The video unit is real, so each step also notes the line counter: its
// reset to 0 shows where the video reset ran among them.
static void note(const std::string& step) {
  fake::calls.push_back(step + " @" + std::to_string(ws_current_line));
}

void ws_memory_reset() { note("memory"); }
void ws_memory_map_changed() {}
void ws_io_reset() { note("io"); }
void ws_sound_reset() { note("sound"); }
void ws_sound_sync(uint32_t) {}
void ws_sound_end_line() {}
void ws_cpu_reset() { note("cpu"); }
uint16_t ws_io_selected_keys() { return fake::keys; }

void ws_cpu_set_reg(int32_t id, uint32_t value) {
  note("reg " + std::to_string(id) + "=" + std::to_string(value));
}

uint32_t ws_cpu_get_reg(int32_t) { return 0; }

int32_t ws_cpu_run(int32_t budget) {
  fake::budgets.push_back(budget);
  // Sampled before on_run, which may itself write ports.
  fake::line_ports.push_back(ws_ports[0x02]);
  ws_cpu_cycles = budget;
  if (fake::on_run) fake::on_run(budget);
  // With no script left, ws_cpu_cycles stays as on_run set it; a scripted run overwrites it, so
  // 131 used of 128 leaves -3.
  if (fake::run_results.empty()) return budget;
  int32_t used = fake::run_results.front();
  fake::run_results.pop_front();
  ws_cpu_cycles = budget - used;
  return used;
}
