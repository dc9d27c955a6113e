// The libretro core as a frontend runs it, flat out: dlopen, load a
// cartridge from memory, N retro_run calls with the picture and samples
// taken and dropped.
//   bench_libretro CORE CARTRIDGE FRAMES [SHOW_EVERY]
// SHOW_EVERY 10 shows one frame in ten, the rest run with the frontend's
// video off, as zebwin --benchmark draws one frame of each batch of ten.
// Prints the rate and its ratio to the console's 75.47 frames a second;
// bench/libretro/callgrind.sh turns two runs into instructions per frame.
#include <libretro.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr double kConsoleFps = 3072000.0 / (256.0 * 159.0);
uint64_t s_samples = 0;
bool s_show = true;

bool Environment(unsigned cmd, void* data) {
    if (cmd == RETRO_ENVIRONMENT_SET_PIXEL_FORMAT)
        return *static_cast<const retro_pixel_format*>(data) == RETRO_PIXEL_FORMAT_RGB565;
    if (cmd == RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE) {
        *static_cast<int*>(data) = (s_show ? 1 : 0) | 2;
        return true;
    }
    return false;
}
void Video(const void*, unsigned, unsigned, size_t) {}
size_t AudioBatch(const int16_t*, size_t frames) {
    s_samples += frames;
    return frames;
}
void AudioSample(int16_t, int16_t) {}
void InputPoll() {}
int16_t InputState(unsigned, unsigned, unsigned, unsigned) { return 0; }

template <typename F>
F Symbol(void* core, const char* name) {
    void* f = dlsym(core, name);
    if (!f) {
        std::fprintf(stderr, "bench_libretro: the core has no %s\n", name);
        std::exit(1);
    }
    return reinterpret_cast<F>(f);
}

}  // namespace

int main(int argc, char** argv) {
    const long frames = argc == 4 || argc == 5 ? std::strtol(argv[3], nullptr, 10) : 0;
    const long every = argc == 5 ? std::strtol(argv[4], nullptr, 10) : 1;
    if (frames <= 0 || every <= 0) {
        std::fprintf(stderr, "usage: %s CORE CARTRIDGE FRAMES [SHOW_EVERY]\n", argv[0]);
        return 2;
    }
    void* core = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!core) {
        std::fprintf(stderr, "bench_libretro: %s\n", dlerror());
        return 1;
    }
    std::ifstream in(argv[2], std::ios::binary);
    const std::vector<char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Symbol<void (*)(retro_environment_t)>(core, "retro_set_environment")(Environment);
    Symbol<void (*)(retro_video_refresh_t)>(core, "retro_set_video_refresh")(Video);
    Symbol<void (*)(retro_audio_sample_t)>(core, "retro_set_audio_sample")(AudioSample);
    Symbol<void (*)(retro_audio_sample_batch_t)>(core, "retro_set_audio_sample_batch")(AudioBatch);
    Symbol<void (*)(retro_input_poll_t)>(core, "retro_set_input_poll")(InputPoll);
    Symbol<void (*)(retro_input_state_t)>(core, "retro_set_input_state")(InputState);
    Symbol<void (*)()>(core, "retro_init")();
    const retro_game_info game{argv[2], image.data(), image.size(), nullptr};
    if (!Symbol<bool (*)(const retro_game_info*)>(core, "retro_load_game")(&game)) {
        std::fprintf(stderr, "bench_libretro: the core did not load %s\n", argv[2]);
        return 1;
    }
    const auto run = Symbol<void (*)()>(core, "retro_run");
    const auto t0 = std::chrono::steady_clock::now();
    for (long f = 0; f < frames; ++f) {
        s_show = (f + 1) % every == 0;
        run();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    Symbol<void (*)()>(core, "retro_unload_game")();
    Symbol<void (*)()>(core, "retro_deinit")();
    const double fps = double(frames) / seconds;
    std::printf("bench_libretro: %ld retro_run calls in %.3f s, %.1f per second, %.1f x the console's %.2f\n", frames,
                seconds, fps, fps / kConsoleFps, kConsoleFps);
    std::printf("  %.1f samples per frame handed out\n", double(s_samples) / double(frames));
    return 0;
}
