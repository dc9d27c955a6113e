// A virtual game controller (SDL's virtual joystick) plugged into zebwin's
// SDL host in a real window on a private X server: it is announced, and
// its D-pad moves the demo's ball.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "EmulatorApp.h"
#include "HostEntry.h"
#include "Input.h"
#include "host_keys.h"
#include "os_sys.h"
#include "ws.h"
#include "x_session.h"

namespace {

constexpr uint16_t kBallX = 0x100;  // the demo's ball position in RAM

// EmulatorApp with a hook at the end of every engine frame.
class DrivenApp : public EmulatorApp {
public:
    using EmulatorApp::EmulatorApp;
    void FrameEnd() override {
        if (onFrame) onFrame(*this, frame);
        frame++;
    }
    std::function<void(DrivenApp&, int)> onFrame;
    int frame = 0;
};

TEST(PadWindow, VirtualControllerIsAnnouncedAndItsDpadMovesTheBall) {
    XvfbServer xvfb;
    std::string error;
    ASSERT_TRUE(xvfb.Start(1024, 768, 60000, &error)) << error;
    setenv("DISPLAY", xvfb.Display().c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    const std::string rom = std::string(ZEB_CARTRIDGE_DIR) + "/demo.ws";
    SDL_Joystick* stick = nullptr;
    int ballBefore = -1, ballAfter = -1;
    std::string announced;
    uint32_t connectedPads = 0;

    HostInstance instance;
    instance.backend = HostBackend::Sdl;
    instance.frameLimit = 400;
    instance.createApp = [&](const HostContext& context) -> Engine* {
        auto* app = new DrivenApp(context);
        app->SetRomPath(rom.c_str());
        PlayOptions play;
        play.pauseOnFocusLoss = false;  // no window manager hands out the focus here
        app->SetPlayOptions(play);
        // Paced by the clock: the frame numbers below count console frames.
        static AudioOptions quiet;
        quiet.noSound = true;
        app->SetAudioOptions(&quiet);
        app->onFrame = [&](DrivenApp& a, int frame) {
            if (frame == 30) {
                const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                            SDL_CONTROLLER_BUTTON_MAX, 0);
                ASSERT_GE(index, 0) << SDL_GetError();
                stick = SDL_JoystickOpen(index);
                ASSERT_NE(stick, nullptr) << SDL_GetError();
            }
            if (frame == 60) {
                for (const Input::Pad& p : a.input->pads) connectedPads += p.connected ? 1 : 0;
                announced = a.MessageAt(os_time_us());
                ballBefore = ws_internal_ram[kBallX];
                if (stick) SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1);
            }
            // The demo moves the ball a pixel per console frame.
            if (frame == 100) {
                ballAfter = ws_internal_ram[kBallX];
                if (stick) SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0);
                a.Quit();
            }
        };
        return app;
    };
    EXPECT_EQ(WinMain(&instance, nullptr, "", 1), 0);
    if (stick) SDL_JoystickClose(stick);
    EXPECT_EQ(connectedPads, 1u);
    EXPECT_EQ(announced, "controller connected");
    ASSERT_GE(ballBefore, 0);
    EXPECT_GE(ballAfter, ballBefore + 20) << "the ball did not move right";
}

}  // namespace
