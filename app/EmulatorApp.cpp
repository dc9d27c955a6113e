#include "EmulatorApp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Draw2D.h"
#include "Input.h"
#include "Pixel.h"
#include "os_log.h"
#include "os_sys.h"
#include "ws.h"

namespace {

void LogFromCore(void*, const char* text) { LogPrint("%s", text); }

}  // namespace

EmulatorApp::EmulatorApp(const HostContext& context) : Engine(context) {
    LogOpen();
    LogPrint("INICIANDO....\n");
    draw->Clear(255, 255, 255);
    started = 0;
    rotated = 0;
    colorScheme = 0;
    systemSelect = 2;
    romPath = kBuiltInRom;
    texture = new Texture();
    destRect = Rect{0, 0, 320, 240};
}

// Freed here rather than left to the process end, so that an application
// made and destroyed in one process (tests, tools) leaks nothing.
EmulatorApp::~EmulatorApp() {
    Exit();
    if (draw) draw->SetTexture(nullptr);
    delete texture;
    texture = nullptr;
}

void EmulatorApp::Exit() {
    saves.Exit();
    PlatformExit();
}

int EmulatorApp::Init() {
    PlatformInit();
    SetFrameRate(engineRate);
    colorScheme = 0;
    LogPrint("ws_rom_path rom:  %s \n", romPath);
    WsCallbacks callbacks;
    callbacks.log = LogFromCore;
    ws_set_callbacks(callbacks);
    if (!ws_init(romPath)) {
        // The log has the loader's lines; the user also gets one line and,
        // through LoadFailed, a nonzero exit code.
        std::fprintf(stderr, "zebwin: cannot load cartridge %s\n", romPath);
        loadFailed = true;
        Quit();
        os_quit(1);  // the quit message carries the failure out as the exit code
        return 0;
    }
    LogPrint("ws_init rom:  %s \n", romPath);
    rotated = ws_rom_is_rotated();
    started = 1;
    ws_set_system(systemSelect);
    ws_set_color_scheme(colorScheme);
    ws_reset();
    std::memset(frameBuffer, 0, sizeof frameBuffer);
    saves.Start(romPath);
    frameCount = 0;
    framesDue = 0;
    timeRemainder = 0;
    lastRunTime = os_time_us();
    return 0;
}

void EmulatorApp::RunFrames() { RunFramesAt(os_time_us()); }

void EmulatorApp::RunFramesAt(uint32_t now) {
    if (!started) return;

    // The console's own rate: whole frames of 13,250 us owed since
    // lastRunTime. The difference is taken in 32 bits so it survives the
    // clock's wrap; a clock that went back re-anchors instead of owing
    // four billion microseconds.
    const int32_t diff = static_cast<int32_t>(now - lastRunTime);
    if (diff < 0) lastRunTime = now;
    const uint64_t elapsed = diff < 0 ? 0 : static_cast<uint64_t>(diff);
    uint64_t owed = elapsed / kConsoleFrameUs;
    const bool flatOut = flatOutFrames > 0;
    if (flatOut) owed = std::min<uint64_t>(kMaxFramesPerUpdate, flatOutFrames - consoleFramesRun);
    framesDue = owed > INT32_MAX ? INT32_MAX : static_cast<int32_t>(owed);
    if (owed == 0) {
        timeRemainder = static_cast<uint32_t>(elapsed);
        os_sleep_us(2);
        return;
    }
    if (!flatOut) {
        lastRunTime += static_cast<uint32_t>(owed * kConsoleFrameUs);
        timeRemainder = static_cast<uint32_t>(elapsed - owed * kConsoleFrameUs);
    }

    // A long stall is not caught up: frames beyond one batch are dropped.
    const int run = owed > kMaxFramesPerUpdate ? kMaxFramesPerUpdate : static_cast<int>(owed);
    consoleFramesSkipped += owed - static_cast<uint64_t>(run);
    for (int i = 1; i < run; ++i) RunConsoleFrame(0);
    RunConsoleFrame(1);

    frameCount++;
    if (flatOut && consoleFramesRun >= flatOutFrames) Quit();
    ReadButtons();
    ConvertFrame();
    // Create releases the previous pixels first, so memory stays flat.
    texture->Create(Texture::ATTR_RGB565, kConsoleWidth, kConsoleHeight, frameBuffer, 2, nullptr);
    draw->SetTexture(texture);
    Rect dst = destRect;
    draw->DrawTextureScaled(&dst, nullptr);
    saves.Draw(draw, display);
}

void EmulatorApp::RunConsoleFrame(int render) {
    ws_run_frame(render);
    consoleFramesRun++;
    saves.Frame();
}

void EmulatorApp::ReadButtons() {
    uint32_t buttons = 0;
    auto press = [&buttons](WsButton b) { buttons |= 1u << b; };
    if (input->IsKeyHeld(KEY_UP)) press(WS_BUTTON_X1);
    if (input->IsKeyHeld(KEY_DOWN)) press(WS_BUTTON_X3);
    if (input->IsKeyHeld(KEY_RIGHT)) press(WS_BUTTON_X2);
    if (input->IsKeyHeld(KEY_LEFT)) press(WS_BUTTON_X4);
    if (input->IsKeyHeld(KEY_0)) press(WS_BUTTON_A);
    if (input->IsKeyHeld(KEY_1)) press(WS_BUTTON_B);
    if (input->IsKeyHeld(KEY_3)) {
        ws_cyclesByLine += 10;
        LogPrint("KeyClick KEY_3 - X _______ ws_cyclesByLine= %i \n", static_cast<int>(ws_cyclesByLine));
    }
    if (input->IsKeyHeld(KEY_4)) {
        ws_cyclesByLine -= 10;
        LogPrint("KeyClick KEY_4 - Y _______ ws_cyclesByLine= %i \n", static_cast<int>(ws_cyclesByLine));
    }
    saves.Keys(*input);
    if (input->IsKeyHeld(KEY_9)) {
        saves.Reset();
        ws_reset();
        Quit();
    }
    if (input->IsKeyHeld(KEY_ESCAPE)) press(WS_BUTTON_START);
    ws_set_buttons(buttons);
    if (input->IsKeyHeld(KEY_OK)) LogPrint("KeyClick KEY_OK \n");
    if (input->IsKeyHeld(KEY_2)) LogPrint("KeyClick KEY_2 \n");
    if (input->IsKeyHeld(KEY_5)) LogPrint("KeyClick KEY_5 \n");
    if (input->IsKeyHeld(KEY_6)) LogPrint("KeyClick KEY_6 \n");
    if (input->IsKeyHeld(KEY_7)) LogPrint("KeyClick KEY_7 \n");
    if (input->IsKeyHeld(KEY_8)) LogPrint("KeyClick KEY_8 \n");
}

void EmulatorApp::ConvertFrame() { ConvertPixels(ws_frame_buffer(), frameBuffer, kConsoleWidth * kConsoleHeight); }

void EmulatorApp::ConvertPixels(const uint16_t* rgb555, uint16_t* rgb565, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint16_t p = rgb555[i];
        const uint8_t r = static_cast<uint8_t>((p & 0x7C00) >> 10);
        const uint8_t g = static_cast<uint8_t>((p & 0x3E0) >> 5);
        const uint8_t b = static_cast<uint8_t>(p & 0x1F);
        rgb565[i] = MakeRgb565(r * 8, g * 8, b * 8);
    }
}
