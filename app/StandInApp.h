#pragma once
#include "Engine.h"

// A small application that shows the engine works until the emulator takes
// its place: a test pattern, a moving bar and the keys held.
class StandInApp : public Engine {
public:
    explicit StandInApp(const HostContext& context);
    ~StandInApp() override;

    int Init() override;
    void Exit() override;
    void FrameStart() override {}
    void FrameEnd() override {}
    void Logic() override {}
    void Update() override;
    void Render() override;

private:
    uint32_t frame = 0;
};
