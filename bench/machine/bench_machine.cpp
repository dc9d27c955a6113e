// Whole console frames through ws_run_line with every frame drawn, as the
// application's drawn frame does. Goal: cpubench at 50 times the console's
// 75.47 frames a second or more (counter x_real_time).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ws.h"

namespace {

constexpr double kConsoleFps = 75.47;

bool start(benchmark::State& state, const char* name) {
  std::string path = std::string(ZEB_CARTRIDGE_DIR) + "/" + name;
  if (!ws_init(path.c_str())) {
    state.SkipWithError(("cannot load " + path).c_str());
    return false;
  }
  ws_set_system(2);
  ws_set_color_scheme(0);
  ws_reset();
  return true;
}

void report(benchmark::State& state) {
  double frames = static_cast<double>(state.iterations());
  state.counters["frames_per_s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["x_real_time"] = benchmark::Counter(frames / kConsoleFps, benchmark::Counter::kIsRate);
}

// `all_layers`: cpubench leaves the display off; this turns on both screens
// and all 128 sprites over whatever its RAM holds, the dearest picture.
void MachineFrame(benchmark::State& state, const char* cartridge, bool all_layers) {
  if (!start(state, cartridge)) return;
  if (all_layers) {
    ws_port_write(0x06, 128);
    ws_port_write(0x00, 0x07);
  }
  std::vector<uint16_t> frame(WS_SCREEN_WIDTH * WS_SCREEN_HEIGHT);
  for (auto _ : state) {
    while (!ws_run_line(frame.data(), 1)) {
    }
    benchmark::DoNotOptimize(frame.data());
  }
  report(state);
}
BENCHMARK_CAPTURE(MachineFrame, cpubench, "cpubench.ws", false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MachineFrame, cpubench_all_layers, "cpubench.ws", true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MachineFrame, vidcolor, "vidcolor.wsc", false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MachineFrame, vidmono, "vidmono.ws", false)->Unit(benchmark::kMicrosecond);

// The video unit alone: the 144 visible lines of the colour picture.
void RenderLines(benchmark::State& state) {
  if (!start(state, "vidcolor.wsc")) return;
  std::vector<uint16_t> frame(WS_SCREEN_WIDTH * WS_SCREEN_HEIGHT);
  for (int f = 0; f < 3; ++f) {
    while (!ws_run_line(frame.data(), 0)) {
    }
  }
  for (auto _ : state) {
    for (int line = 0; line < WS_SCREEN_HEIGHT; ++line) {
      ws_current_line = static_cast<uint8_t>(line);
      ws_video_render_line(frame.data());
    }
    benchmark::DoNotOptimize(frame.data());
  }
  ws_current_line = 0;
  report(state);
}
BENCHMARK(RenderLines)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
