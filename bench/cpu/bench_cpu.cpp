// Console frames per second of the processor on a CPU-bound cartridge,
// headless and without rendering, against the console's own 75.47 frames/s.
//   bench_cpu [cartridge [frames]]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ws.h"

namespace {

constexpr double kConsoleFps = 3072000.0 / (256.0 * 159.0);  // 75.47
constexpr int kLinesPerFrame = 159;

}  // namespace

int main(int argc, char** argv) {
  std::string path = argc > 1 ? argv[1] : ZEB_CARTRIDGE_DIR "/cpubench.ws";
  long frames = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 20000;
  if (frames <= 0) {
    std::fprintf(stderr, "usage: %s [cartridge] [frames > 0]\n", argv[0]);
    return 2;
  }
  // The cartridge path may be relative to where we were started.
  path = std::filesystem::absolute(path).string();
  // The emulator's log goes wherever a log.zeblog lies below the working
  // directory; work where there is none.
  std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("bench_cpu_" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(scratch);
  int loaded = ws_init(path.c_str());
  std::filesystem::current_path(old);
  std::filesystem::remove_all(scratch);
  if (!loaded) {
    std::fprintf(stderr, "cannot load %s\n", path.c_str());
    return 1;
  }
  ws_reset();

  std::vector<uint16_t> frame(224 * 144);
  uint64_t cycles = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (long f = 0; f < frames; ++f)
    for (int l = 0; l < kLinesPerFrame; ++l) ws_run_line(frame.data(), 0);
  auto t1 = std::chrono::steady_clock::now();
  double seconds = std::chrono::duration<double>(t1 - t0).count();
  cycles = uint64_t(frames) * kLinesPerFrame * 256;

  double fps = double(frames) / seconds;
  std::printf("cartridge %s\n", path.c_str());
  std::printf("%ld console frames in %.3f s\n", frames, seconds);
  std::printf("%.1f console frames/s, %.1f x real time (%.2f frames/s)\n", fps, fps / kConsoleFps,
              kConsoleFps);
  std::printf("about %.1f emulated MHz; stopped at %04X:%04X\n", double(cycles) / seconds / 1e6,
              unsigned(ws_cpu_get_reg(WS_REG_CS)), unsigned(ws_cpu_get_reg(WS_REG_IP)));
  return 0;
}
