#pragma once
#include <cstdint>

#include "HostDisplay.h"

class Audio;
class Draw2D;
class Input;
struct HostDC;
struct HostFont;
struct HostWindow;

// Start-up record from the entry point; read once by Engine's constructor.
struct HostContext {
    HostWindow** window;
    HostDC** deviceContext;
    const HostFont** font;
    int32_t* width;
    int32_t* height;
};

// Something drawn over the application's picture after Render.
class EngineOverlay {
public:
    virtual ~EngineOverlay() = default;
    virtual void Draw() = 0;
};

// Base of the application: owns the engine's services, paces frames and
// calls the hooks in a fixed order.
class Engine {
public:
    explicit Engine(const HostContext& context);
    virtual ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    virtual int Init() = 0;  // 0 = success
    virtual void Exit() = 0;
    virtual void Pause();
    virtual void Resume();
    virtual void FrameStart() = 0;
    virtual void FrameEnd() = 0;
    virtual void Logic() = 0;
    virtual void Update() = 0;
    virtual void Render() = 0;
    // Host events beyond keys and mouse; by default ignored.
    virtual void FocusChanged(bool /*focused*/) {}
    virtual void FileDropped(const char* /*path*/) {}

    void Start();
    int IsActive() const { return active; }
    void SetFrameRate(int32_t rate);
    void RunFrame();
    // Posts the quit message (code 0) and drops audio at once; frames run
    // on until the pump takes the message, so audio may be none.
    void Quit();

    void PaceFrame();
    void RunLogic();
    void RunRender();

    int32_t active = 0;
    int32_t lastTime = 0;
    int32_t nowTime = 0;
    // Until SetFrameRate: no pacing, and no rate measured yet.
    int32_t frameRate = 0;
    int32_t frameInterval = 0;
    // The host calls RunFrame at its own pace (a browser's animation
    // frames, where a wait would stall the page): PaceFrame only measures.
    bool hostPaced = false;
    HostDisplayHandle* display = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    EngineOverlay* overlay = nullptr;
    Audio* audio = nullptr;
    Input* input = nullptr;
    Draw2D* draw = nullptr;
    int32_t measuredFps = 0;
};
