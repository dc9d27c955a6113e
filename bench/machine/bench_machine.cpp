// Whole console frames with every frame drawn, as the
// application's drawn frame does. Goal: cpubench at 50 times the console's
// 75.47 frames a second or more (counter x_real_time).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ws_internal.h"

namespace {

constexpr double kConsoleFps = 75.47;

bool start(benchmark::State& state, const char* name) {
  std::string path = std::string(ZEB_CARTRIDGE_DIR) + "/" + name;
  if (!ws_load_file(path.c_str(), WS_MODEL_AUTO)) {
    state.SkipWithError(("cannot load " + path).c_str());
    return false;
  }
  ws_set_color_scheme(0);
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
  for (auto _ : state) {
    ws_run_frame(1);
    benchmark::DoNotOptimize(ws_frame_buffer());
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
  for (int f = 0; f < 3; ++f) ws_run_frame(0);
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
