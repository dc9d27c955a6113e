// Console frames per second of the processor on a CPU-bound cartridge,
// headless and without rendering, against the console's own 75.47 frames/s.
//   bench_cpu [cartridge [frames]]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ws.h"
#include "ws_cpu.h"

namespace {

// Processor cycles per second divided by the cycles in one frame, which are cycles per line times
// lines per frame.
constexpr double kConsoleFps = double(WS_CPU_HZ) / (WS_CYCLES_PER_LINE * WS_LINES_PER_FRAME);  // 75.47

}  // namespace

int main(int argc, char** argv) {
  std::string path = argc > 1 ? argv[1] : ZEB_CARTRIDGE_DIR "/cpubench.ws";
  long frames = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 20000;
  // Text that is not a number parses as 0, so it ends here with the usage line, as a negative
  // count does.
  if (frames <= 0) {
    std::fprintf(stderr, "usage: %s [cartridge] [frames > 0]\n", argv[0]);
    return 2;
  }
  if (!ws_load_file(path.c_str(), WS_MODEL_AUTO)) {
    std::fprintf(stderr, "cannot load %s\n", path.c_str());
    return 1;
  }

  uint64_t cycles = 0;
  auto t0 = std::chrono::steady_clock::now();
  // Only this loop is timed; loading the cartridge is already done.
  for (long f = 0; f < frames; ++f) ws_run_frame(0);
  auto t1 = std::chrono::steady_clock::now();
  double seconds = std::chrono::duration<double>(t1 - t0).count();
  // Worked out from the frame count, not measured by the processor, which is why the result is
  // printed as "about".
  cycles = uint64_t(frames) * WS_LINES_PER_FRAME * WS_CYCLES_PER_LINE;

  double fps = double(frames) / seconds;
  std::printf("cartridge %s\n", path.c_str());
  std::printf("%ld console frames in %.3f s\n", frames, seconds);
  std::printf("%.1f console frames/s, %.1f x real time (%.2f frames/s)\n", fps, fps / kConsoleFps,
              kConsoleFps);
  // The final CS:IP shows where the program was when the last frame ended.
  std::printf("about %.1f emulated MHz; stopped at %04X:%04X\n", double(cycles) / seconds / 1e6,
              unsigned(ws_cpu_get_reg(WS_REG_CS)), unsigned(ws_cpu_get_reg(WS_REG_IP)));
  return 0;
}
