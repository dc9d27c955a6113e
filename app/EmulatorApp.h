#pragma once
#include <cstddef>
#include <cstdint>

#include "Engine.h"
#include "Rect.h"
#include "SaveSession.h"
#include "Texture.h"
#include "ws.h"

// The console's picture and its real refresh: 159 lines of 256 cycles at
// 3,072,000 Hz (13,250 us). A property of the machine, not of ws_cyclesByLine.
constexpr int kConsoleWidth = WS_SCREEN_WIDTH;
constexpr int kConsoleHeight = WS_SCREEN_HEIGHT;
constexpr uint32_t kConsoleFrameUs =
    static_cast<uint32_t>(uint64_t(WS_LINES_PER_FRAME) * WS_CYCLES_PER_LINE * 1000000 / WS_CPU_HZ);
constexpr int kMaxFramesPerUpdate = 10;

// The engine's application: loads a cartridge, runs the machine in real
// time and shows its picture scaled into the whole screen.
class EmulatorApp : public Engine {
public:
    static constexpr const char* kBuiltInRom = ".\\GAME\\WSC\\0171.ws";

    explicit EmulatorApp(const HostContext& context);
    ~EmulatorApp() override;

    // Before Init: play this image instead of the built-in one. The text
    // must outlive the application.
    void SetRomPath(const char* path) { romPath = path; }
    // Before Init: the engine frame rate Init sets; 24 unless the user asks.
    void SetEngineRate(int fps) { engineRate = fps; }
    // Benchmark: every update runs a full batch whatever the clock says,
    // and the program quits once `frames` console frames have run.
    void SetFlatOut(uint64_t frames) { flatOutFrames = frames; }
    // Before Init: keep battery saves and states (empty: default folders).
    void SetSaveFolders(const std::string& saveDir, const std::string& stateDir) {
        saves.SetFolders(saveDir, stateDir);
    }
    SaveSession& Saves() { return saves; }

    int Init() override;
    void Exit() override;
    void FrameStart() override {}
    void FrameEnd() override {}
    void Logic() override {}
    void Update() override { RunFrames(); }
    void Render() override {}

    void RunFrames();
    // RunFrames at a given clock reading; the Update slot passes os_time_us.
    void RunFramesAt(uint32_t nowUs);
    void ReadButtons();
    // The console's last picture into frameBuffer, RGB555 to RGB565.
    void ConvertFrame();
    static void ConvertPixels(const uint16_t* rgb555, uint16_t* rgb565, size_t count);

    bool Started() const { return started != 0; }
    // Init could not load the cartridge: the program must end with an error.
    bool LoadFailed() const { return loadFailed; }
    const char* RomPath() const { return romPath; }
    int32_t IsRotated() const { return rotated; }
    int32_t FramesDue() const { return framesDue; }
    uint32_t FrameCount() const { return frameCount; }
    uint32_t LastRunTime() const { return lastRunTime; }
    uint32_t TimeRemainder() const { return timeRemainder; }
    uint64_t ConsoleFramesRun() const { return consoleFramesRun; }
    uint64_t ConsoleFramesSkipped() const { return consoleFramesSkipped; }
    const uint16_t* FrameBuffer() const { return frameBuffer; }
    const Texture* FrameTexture() const { return texture; }
    const Rect& DestRect() const { return destRect; }

private:
    void RunConsoleFrame(int render);

    const char* romPath;
    int32_t systemSelect;
    int32_t colorScheme;
    int32_t started;
    int32_t rotated;
    // Clock reading up to which console frames have been accounted; the
    // rest of the time since then (timeRemainder at the last update) is
    // owed to the next update.
    uint32_t lastRunTime = 0;
    uint32_t timeRemainder = 0;
    int32_t framesDue = 0;
    uint32_t frameCount = 0;
    Texture* texture;
    Rect destRect;
    // The last shown picture in the engine's pixels; the texture's source.
    uint16_t frameBuffer[kConsoleWidth * kConsoleHeight] = {};

    int engineRate = 24;
    uint64_t flatOutFrames = 0;
    bool loadFailed = false;
    uint64_t consoleFramesRun = 0;
    uint64_t consoleFramesSkipped = 0;
    SaveSession saves;
};
