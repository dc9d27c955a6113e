// What keeping a busy game's battery memory costs the frames: 512 KiB (the
// largest SRAM) changed in every console frame, which never gives the quiet
// spell, so the memory is written every 9 seconds. Frames are paced on the
// real clock as in play; each one's BatteryFile::Tick is timed, against the
// frame's 13.25 ms. Then the same write made on the frame itself
// (WriteFileAtomic: temporary file, flush, rename, flush the folder).
// Usage: bench_saves [SECONDS [FOLDER]]   (default 30 s, a new folder in $TMPDIR or /tmp)
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "SaveStore.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kFrameUs = 13250;
constexpr size_t kBytes = 512 * 1024;

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// The main thread's own processor time: on a busy machine the wall clock
// also counts the time it waited for a processor.
double ThreadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

void Summary(const char* what, std::vector<double> us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    const auto at = [&](double q) { return us[std::min(us.size() - 1, static_cast<size_t>(q * us.size()))]; };
    std::printf("  %-38s median %8.1f us  99%% %8.1f us  max %8.1f us  (%zu)\n", what, at(0.5), at(0.99), us.back(),
                us.size());
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    std::string folder = argc > 2 ? argv[2] : "";
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: bench_saves [SECONDS [FOLDER]]\n");
        return 2;
    }
    bool made = false;
    if (folder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zeb_bench_saves_XXXXXX";
        if (!mkdtemp(&pattern[0])) return 1;
        folder = pattern;
        made = true;
    }
    const std::string path = folder + "/busy.sav";
    std::filesystem::remove(path);  // a file from an earlier run may hold these very bytes
    std::vector<uint8_t> memory(kBytes, 0);
    BatteryFile file;
    std::string message;
    file.Open(path, memory.data(), memory.size(), &message);

    std::printf("512 KiB changed every console frame, %d s on the real clock, saves in %s\n", seconds, folder.c_str());
    std::vector<double> ticks, starts, startsCpu;
    const int frames = static_cast<int>(int64_t(seconds) * 1000000 / kFrameUs);
    const Clock::time_point start = Clock::now();
    for (int frame = 1; frame <= frames; ++frame) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(int64_t(frame) * kFrameUs));
        memory[static_cast<size_t>(frame) * 4099 % kBytes] = static_cast<uint8_t>(frame);
        const bool writing = file.Writing();
        const double cpu0 = ThreadCpuUs();
        const Clock::time_point t0 = Clock::now();
        if (!file.Tick(static_cast<uint32_t>(frame) * kFrameUs, &message)) {
            std::fprintf(stderr, "bench_saves: %s\n", message.c_str());
            return 1;
        }
        ticks.push_back(Us(Clock::now() - t0));
        if (!writing && file.Writing()) {
            starts.push_back(ticks.back());
            startsCpu.push_back(ThreadCpuUs() - cpu0);
        }
    }
    file.Wait(&message);
    std::printf("  writes: %d in %d frames\n", file.Writes(), frames);
    Summary("Tick, every frame (main thread)", ticks);
    Summary("Tick that began a write (copy, thread)", starts);
    Summary("  the same, processor time of the frame", startsCpu);

    std::vector<double> inline_;
    for (int i = 0; i < 20; ++i) {
        memory[static_cast<size_t>(i)] ^= 1;
        const Clock::time_point t0 = Clock::now();
        if (!WriteFileAtomic(path, memory.data(), memory.size(), &message)) {
            std::fprintf(stderr, "bench_saves: %s\n", message.c_str());
            return 1;
        }
        inline_.push_back(Us(Clock::now() - t0));
    }
    Summary("the write made on the frame instead", inline_);
    if (made) std::filesystem::remove_all(folder);
    return 0;
}
