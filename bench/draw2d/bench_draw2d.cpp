// The emulator's per-frame drawing: the 224 x 144 picture recreated as a
// texture and scaled onto the 320 x 240 screen. Goal: under 100 us a frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "Draw2D.h"

namespace {

// A 320 x 240 screen, a 224 x 144 picture and its texture.
struct Screen {
    std::vector<uint16_t> frame = std::vector<uint16_t>(224 * 144);
    std::vector<uint16_t> pixels = std::vector<uint16_t>(320 * 240);
    Draw2D d;
    Texture tex;

    explicit Screen(const uint32_t* key = nullptr) {
        for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
        d.SetSize(320, 240);
        d.SetTarget(pixels.data());
        tex.Create(Texture::ATTR_RGB565, 224, 144, frame.data(), 2, key);
        d.SetTexture(&tex);
    }
    void DrawFull() {
        Rect dst{0, 0, 320, 240};
        d.DrawTextureScaled(&dst, nullptr);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
};

void EmulatorFrame(benchmark::State& state) {
    Screen s;
    for (auto _ : state) {
        s.tex.Create(Texture::ATTR_RGB565, 224, 144, s.frame.data(), 2, nullptr);
        s.DrawFull();
    }
}
BENCHMARK(EmulatorFrame)->Unit(benchmark::kMicrosecond);

// A blended, keyed, rotated member for comparison: the general per-pixel path.
void ScaledKeyedRotatedMix(benchmark::State& state) {
    const uint32_t key = 0x1234;
    Screen s(&key);
    s.d.SetOrientation(ORIENT_ROT90);
    s.d.SetBlendMode(BLEND_MIX50);
    for (auto _ : state) s.DrawFull();
}
BENCHMARK(ScaledKeyedRotatedMix)->Unit(benchmark::kMicrosecond);

void UnscaledCopy(benchmark::State& state) {
    Screen s;
    for (auto _ : state) {
        s.d.DrawTexture(48, 48, nullptr);
        benchmark::DoNotOptimize(s.pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(UnscaledCopy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
