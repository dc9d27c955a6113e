#pragma once
#include <cstdint>

#include "Engine.h"

// The host without a screen, for tests, benchmarks and tools that build an
// application themselves instead of going through WinMain: the headless
// back end, the main window as InitWindow makes it, a HostContext for the
// application's constructor and the virtual clock from startMs. One at a
// time; the destructor puts the real clock back.
class HeadlessHost {
public:
    explicit HeadlessHost(uint32_t startMs = 0);
    ~HeadlessHost();
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    bool Ok() const { return ok; }
    const HostContext& Context() const { return context; }
    // The window's picture as last presented, 0x00RRGGBB, top row first.
    const uint32_t* Screen(int* width, int* height) const;

private:
    bool ok = false;
    HostDC* deviceContext = nullptr;
    const HostFont* font = nullptr;
    HostContext context{};
};
