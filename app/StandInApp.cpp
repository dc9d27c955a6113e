/*
 * Draws a test picture on each render: eight vertical colour bars, a grey block sliding along the
 * bottom, and two lines of text with the measured rate and the number of keys held. Update
 * advances the counter that places the block, so it moves by updates and not by renders.
 */
#include "StandInApp.h"

#include <cstdio>

#include "Draw2D.h"
#include "Input.h"
#include "os_sys.h"

StandInApp::StandInApp(const HostContext& context) : Engine(context) { draw->Clear(255, 255, 255); }

StandInApp::~StandInApp() { Exit(); }

int StandInApp::Init() {
    PlatformInit();
    SetFrameRate(24);
    return 0;
}

void StandInApp::Exit() { PlatformExit(); }

void StandInApp::Update() { frame++; }

void StandInApp::Render() {
    // Pixels are 16-bit 5-6-5 colours, so 0xF800 is pure red.
    static const uint16_t kBars[8] = {0x0000, 0x001F, 0xF800, 0xF81F, 0x07E0, 0x07FF, 0xFFE0, 0xFFFF};
    uint16_t* target = draw->GetTarget();
    if (!target) return;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) target[y * width + x] = kBars[x * 8 / width];
    // With a width of 320, frame 325 puts the block at x 5; near the right edge the inner loop
    // clips it.
    int bar = int(frame % uint32_t(width));
    for (int y = height - 16; y < height; ++y)
        for (int x = bar; x < bar + 8 && x < width; ++x) target[y * width + x] = 0x8410;
    char text[64];
    std::snprintf(text, sizeof text, "zebwin %u fps", unsigned(measuredFps));
    HostDisplay::PrintText(display, text, 4, 4);
    int held = 0;
    for (int k = 1; k < KEY_COUNT; ++k) held += input->IsKeyHeld(k);
    std::snprintf(text, sizeof text, "keys held: %d", held);
    HostDisplay::PrintText(display, text, 4, 14);
}
