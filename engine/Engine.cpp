/*
 * Builds the services an application draws, listens and plays through, and runs its hooks once per
 * frame. RunFrame waits out the rest of the frame interval first, then goes through logic, update
 * and render, with the overlay last, before the picture is presented. Start or Resume sets the
 * active flag that Pause clears.
 */
#include "Engine.h"

#include <cassert>
#include <new>

#include "Audio.h"
#include "Draw2D.h"
#include "Input.h"
#include "os_sys.h"

namespace {
// Clock readings wrap; their difference is taken modulo 2^32.
int32_t Elapsed(int32_t now, int32_t then) { return int32_t(uint32_t(now) - uint32_t(then)); }
}  // namespace

Engine::Engine(const HostContext& context) {
    active = 0;
    overlay = nullptr;
    draw = new Draw2D();
    input = new Input();
    audio = new Audio();
    audio->Open();
    audio->SetLevel(255);
    display = HostDisplay::Create(*context.window, *context.deviceContext, *context.font, *context.width,
                                  *context.height);
    lastTime = int32_t(os_time_us());
    nowTime = lastTime;
    width = *context.width;
    height = *context.height;
    uint16_t* target = HostDisplay::GetTarget(display);
    draw->SetSize(width, height);
    draw->SetTarget(target);
}

Engine::~Engine() {
    delete draw;
    draw = nullptr;
    delete input;
    input = nullptr;
    delete audio;
    audio = nullptr;
    HostDisplay::Destroy(display);
    display = nullptr;
}

void Engine::Pause() {
    if (!active) return;
    HostDisplay::Stop(display);
    if (audio) audio->Pause();
    active = 0;
}

void Engine::Resume() {
    draw->SetTarget(HostDisplay::GetTarget(display));
    HostDisplay::Start(display);
    active = 1;
    if (audio) audio->Resume();
}

void Engine::Start() {
    if (active) return;
    HostDisplay::Start(display);
    active = 1;
    input->Clear();
}

void Engine::SetFrameRate(int32_t rate) {
    assert(rate > 0 && "frame rate must be positive");
    if (rate <= 0) return;  // release builds keep the old rate
    frameRate = rate;
    // Whole microseconds, rounded down: a rate of 60 gives 16666.
    frameInterval = 1000000 / rate;
}

void Engine::RunFrame() {
    PaceFrame();
    FrameStart();
    RunLogic();
    Update();
    RunRender();
    HostDisplay::Present(display);
    FrameEnd();
    input->EndFrame();
}

void Engine::PaceFrame() {
    nowTime = int32_t(os_time_us());
    int32_t elapsed = Elapsed(nowTime, lastTime);
    // With an interval of 16666 and 6000 already spent, this sleeps 10666. A negative difference
    // skips the wait.
    if (!hostPaced && elapsed >= 0 && elapsed < frameInterval) os_sleep_us(frameInterval - elapsed);
    nowTime = int32_t(os_time_us());
    elapsed = Elapsed(nowTime, lastTime);
    // The test also avoids dividing by zero; 20000 microseconds give 50.
    if (elapsed > 0) measuredFps = 1000000 / elapsed;
    // Read after the sleep, so a late wake-up is not made up for in the next frame.
    lastTime = int32_t(os_time_us());
}

void Engine::RunLogic() { Logic(); }

void Engine::RunRender() {
    Render();
    if (overlay) overlay->Draw();
}

void Engine::Quit() {
    os_quit(0);
    delete audio;
    // Pause tests this pointer, and the destructor may delete null.
    audio = nullptr;
}
