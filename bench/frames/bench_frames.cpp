// The machine alone (no window, no host drawing), as fast as it goes:
//   bench_frames [frames]
// For two CPU-bound cartridges (cpubench: registers and plain RAM;
// mixbench: also tile and map RAM, a scrolling picture and a tone), an idle
// one (HLT until the vertical blank) and the demo, each with and without
// drawing the picture and with and without the audio callback taking the
// samples. Every figure is the median of five
// runs; the ratio is against the console's 75.47 frames a second.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ws.h"

namespace {

constexpr double kConsoleFps = double(WS_CPU_HZ) / (WS_CYCLES_PER_LINE * WS_LINES_PER_FRAME);
constexpr int kRuns = 5;

// Touches every sample so the audio path cannot be skipped.
void TakeSamples(void* user, const int16_t* stereo, uint32_t frames) {
    int64_t& sum = *static_cast<int64_t*>(user);
    for (uint32_t i = 0; i < frames * 2; ++i) sum += stereo[i];
}

double FramesPerSecond(const std::string& path, long frames, bool draw, bool sound, int64_t* sink) {
    WsCallbacks callbacks;
    if (sound) {
        callbacks.user = sink;
        callbacks.audio = TakeSamples;
    }
    ws_set_callbacks(callbacks);
    if (!ws_load_file(path.c_str(), WS_MODEL_AUTO)) return -1;
    const auto t0 = std::chrono::steady_clock::now();
    for (long f = 0; f < frames; ++f) ws_run_frame(draw);
    const auto t1 = std::chrono::steady_clock::now();
    ws_set_callbacks(WsCallbacks{});
    return double(frames) / std::chrono::duration<double>(t1 - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    const long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 5000;
    if (frames <= 0) {
        std::fprintf(stderr, "usage: %s [frames > 0]\n", argv[0]);
        return 2;
    }
    const char* carts[] = {"cpubench.ws", "mixbench.ws", "idle.ws", "demo.ws"};
    int64_t sink = 0;
    std::printf("%-12s %-5s %-5s %14s %10s\n", "cartridge", "draw", "sound", "frames/s", "x real");
    for (const char* cart : carts) {
        const std::string path = std::string(ZEB_CARTRIDGE_DIR) + "/" + cart;
        for (int draw = 1; draw >= 0; --draw) {
            for (int sound = 1; sound >= 0; --sound) {
                std::vector<double> runs;
                for (int r = 0; r < kRuns; ++r) runs.push_back(FramesPerSecond(path, frames, draw, sound, &sink));
                std::sort(runs.begin(), runs.end());
                if (runs.front() < 0) {
                    std::fprintf(stderr, "cannot load %s\n", path.c_str());
                    return 1;
                }
                const double median = runs[kRuns / 2];
                std::printf("%-12s %-5s %-5s %14.1f %10.1f\n", cart, draw ? "yes" : "no", sound ? "yes" : "no", median,
                            median / kConsoleFps);
            }
        }
    }
    // Keeps the samples' sum alive.
    return sink == 1 ? 3 : 0;
}
