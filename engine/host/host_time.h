#pragma once
#include <cstdint>

// Millisecond clock and sleep of the host. Two modes: the real monotonic
// clock, and a virtual clock that moves only when someone sleeps (or a test
// advances it), so headless runs are deterministic and never wait.
class HostClock {
public:
    // Milliseconds since an arbitrary start; 32 bits, wrapping.
    static uint32_t Milliseconds();
    // Real mode: sleeps; 0 only yields. Virtual mode: advances the clock.
    static void Sleep(uint32_t ms);

    static void UseVirtual(uint32_t startMs);
    static void UseReal();
    static bool IsVirtual();
    // Virtual mode only: set or move the clock, as if work took time.
    static void SetVirtual(uint32_t ms);
    static void Advance(uint32_t ms);

    // Sleeps seen since the last UseVirtual/UseReal, for pacing checks.
    static uint32_t SleepCount();
    static uint32_t LastSleepMs();
    static uint64_t TotalSleptMs();
};
