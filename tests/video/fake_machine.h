// Stand-ins for the memory, port, sound and CPU units' functions so that
// the video unit and the driver can be tested alone on the machine record:
// the CPU reports scripted cycle counts and records its budgets.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace fake {

extern std::vector<std::string> calls;     // reset steps in the order they ran, "step @line"
extern std::deque<int32_t> run_results;    // cycles the next runs report; empty: the budget
extern std::vector<int32_t> budgets;       // every budget ws_cpu_run was given
extern std::vector<uint8_t> line_ports;    // port 0x02 as each of those runs saw it
extern uint16_t keys;                      // what ws_io_selected_keys reports
// Called inside each run with ws_cpu_cycles at the budget, as the CPU
// would leave it before its first instruction.
extern std::function<void(int32_t budget)> on_run;

// Clears the fake's records and every global the video unit and driver read.
void reset_machine(int color_mode);

// Writes as the memory unit does: video hook first, then the store rule.
void ram_write(uint32_t offset, uint8_t value);
void ram_write16(uint32_t offset, uint16_t value);
// Writes as ws_port_write does for display ports: store, then the hook.
void port_write(uint8_t port, uint8_t value);

}  // namespace fake
