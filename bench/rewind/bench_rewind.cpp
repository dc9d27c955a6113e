// The cost of rewind and run-ahead on the machine alone, every frame drawn
// as the application draws it:
//   bench_rewind [frames]     (default 4528: 60 s of console frames)
//   bench_rewind --one CARTRIDGE plain|history|ahead1|ahead2|ahead3 FRAMES
//                             one run, for instruction counts under callgrind
// For the CPU-bound cartridge, the demo and a game that writes its SRAM in
// every frame: console frames per second without and with the history
// (60 s, 64 MiB), the capture's share of the frame time, the history's
// memory after the run; then frames per second with run-ahead 0 to 3 and
// what one copy of the machine and its return cost. The demo is played with
// its buttons changing, so that its ball moves and its colours change.
// Figures are the fastest of five runs; the capture's share is the time spent
// in it against a frame's time without it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "MachineSnapshot.h"
#include "RewindHistory.h"
#include "RunAhead.h"
#include "ws.h"

namespace {

constexpr double kConsoleFps = double(WS_CPU_HZ) / (WS_CYCLES_PER_LINE * WS_LINES_PER_FRAME);
constexpr int kRuns = 5;
constexpr size_t kMiB = size_t(1) << 20;

// Round and round the pad, A now and then, B more seldom.
uint32_t ButtonsAt(long f) {
    static const int kPad[4] = {WS_BUTTON_X2, WS_BUTTON_X3, WS_BUTTON_X4, WS_BUTTON_X1};
    uint32_t held = 1u << kPad[(f / 60) % 4];
    if (f % 90 < 5) held |= 1u << WS_BUTTON_A;
    if (f % 150 < 5) held |= 1u << WS_BUTTON_B;
    return held;
}

// Microseconds for one copy of the machine and putting it back.
double CopyUs(const std::string& path) {
    if (!ws_load_file(path.c_str(), WS_MODEL_AUTO)) return -1;
    ws_run_frame(1);
    MachineSnapshot snapshot;
    constexpr int kCopies = 2000;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kCopies; ++i) {
        snapshot.Save();
        snapshot.Restore();
    }
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(t1 - t0).count() / kCopies;
}

struct Run {
    double fps;
    size_t bytes;
    uint32_t frames;
    double captureUs;  // time spent keeping the history, per frame
};

// mode: -1 plain, 0 history, 1-3 run-ahead frames.
Run Measure(const std::string& path, long frames, int mode) {
    if (!ws_load_file(path.c_str(), WS_MODEL_AUTO)) return {-1, 0, 0, 0};
    RewindHistory history;
    RunAhead ahead;
    if (mode == 0) history.Configure(static_cast<uint32_t>(60 * kConsoleFps + 0.5), 64 * kMiB);
    std::chrono::steady_clock::duration capture{};
    const auto t0 = std::chrono::steady_clock::now();
    for (long f = 0; f < frames; ++f) {
        ws_set_buttons(ButtonsAt(f));
        if (mode == 0) {
            const auto c0 = std::chrono::steady_clock::now();
            history.BeforeFrame();
            capture += std::chrono::steady_clock::now() - c0;
        }
        ws_run_frame(1);
        if (mode > 0) ahead.Run(mode);
    }
    const auto t1 = std::chrono::steady_clock::now();
    return {double(frames) / std::chrono::duration<double>(t1 - t0).count(), history.Bytes(), history.Frames(),
            std::chrono::duration<double, std::micro>(capture).count() / double(frames)};
}

// The fastest of five runs: on a shared machine the others mostly measure
// the neighbours.
Run Best(const std::string& path, long frames, int mode) {
    Run best = Measure(path, frames, mode);
    for (int r = 1; r < kRuns; ++r) {
        const Run run = Measure(path, frames, mode);
        if (run.fps > best.fps) best = run;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--one") {
        const std::string mode = argv[3];
        const int m = mode == "plain" ? -1 : mode == "history" ? 0 : mode.rfind("ahead", 0) == 0 ? std::atoi(argv[3] + 5) : -2;
        const long n = std::strtol(argv[4], nullptr, 10);
        if (m < -1 || m > RunAhead::kMaxFrames || n <= 0) {
            std::fprintf(stderr, "usage: %s --one CARTRIDGE plain|history|ahead1|ahead2|ahead3 FRAMES\n", argv[0]);
            return 2;
        }
        const Run r = Measure(argv[2], n, m);
        if (r.fps < 0) return 1;
        std::printf("%.1f frames/s, history %zu bytes, %u steps\n", r.fps, r.bytes, r.frames);
        return 0;
    }
    const long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : long(60 * kConsoleFps + 0.5);
    if (frames <= 0) {
        std::fprintf(stderr, "usage: %s [frames > 0]\n", argv[0]);
        return 2;
    }
    const char* carts[] = {"cpubench.ws", "demo.ws", "sramframe.ws"};
    std::printf("rewind: %ld frames, history of 60 s and at most 64 MiB\n", frames);
    std::printf("%-13s %12s %12s %11s %9s %10s %8s\n", "cartridge", "off fr/s", "on fr/s", "capture us", "share",
                "memory", "steps");
    for (const char* cart : carts) {
        const std::string path = std::string(ZEB_CARTRIDGE_DIR) + "/" + cart;
        const Run off = Best(path, frames, -1);
        const Run on = Best(path, frames, 0);
        if (off.fps < 0 || on.fps < 0) {
            std::fprintf(stderr, "cannot load %s\n", path.c_str());
            return 1;
        }
        // The capture's own time against a frame's without it.
        std::printf("%-13s %12.1f %12.1f %11.2f %8.1f%% %6.1f MiB %8u\n", cart, off.fps, on.fps, on.captureUs,
                    100.0 * on.captureUs / (1e6 / off.fps), double(on.bytes) / double(kMiB), on.frames);
    }
    std::printf("\nrun-ahead: console frames per second (x the console's 75.47)\n");
    std::printf("%-13s %16s %16s %16s %16s %9s\n", "cartridge", "0", "1", "2", "3", "copy us");
    for (const char* cart : carts) {
        const std::string path = std::string(ZEB_CARTRIDGE_DIR) + "/" + cart;
        std::printf("%-13s", cart);
        for (int n = 0; n <= RunAhead::kMaxFrames; ++n) {
            const Run r = Best(path, frames, n == 0 ? -1 : n);
            std::printf(" %9.1f (%4.0f)", r.fps, r.fps / kConsoleFps);
        }
        std::printf(" %9.1f\n", CopyUs(path));
    }
    return 0;
}
