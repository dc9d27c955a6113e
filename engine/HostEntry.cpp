/*
 * Runs an application from window creation to exit code. HostBegin sets up the back end, clock and
 * window, then creates and starts the application; HostPass handles at most one message and one
 * frame; HostEnd tears everything down in reverse. WinMain strings the three together, and a
 * caller with its own loop can call them in the same order. WindowProc turns host messages into
 * input calls and hooks, finding the application through the HostEntry statics that all of them
 * share.
 */
#include "HostEntry.h"

#include <cstdarg>
#include <cstdio>
#include <filesystem>

#include "Input.h"
#include "host_png.h"
#include "host_quit.h"
#include "host_time.h"

int32_t HostEntry::screenWidth = 320;
int32_t HostEntry::screenHeight = 240;
HostWindow* HostEntry::mainWindow = nullptr;
Engine* HostEntry::currentApp = nullptr;
HostInstance* HostEntry::instance = nullptr;

namespace {
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

void Trace(const char* format, ...) {
    // Without an instance nothing is printed, so a trace line must come before HostEntry::instance
    // is cleared.
    if (!HostEntry::instance || !HostEntry::instance->trace) return;
    std::fputs("zebwin: ", stdout);
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void TraceKey(const char* what, uintptr_t vk, int code) {
    // Uses the application unchecked: call it only while one exists.
    Input* input = HostEntry::currentApp->input;
    Trace("key %s vk=%u code=%d state=%d any=%d", what, unsigned(vk), code, input->keyState[code], input->anyKeyDown);
}

// The position is packed with x in the low 16 bits and y in the high 16: 0x00280064 is x 100, y
// 40.
int PointX(intptr_t lParam) { return int(uint32_t(lParam) & 0xFFFFu); }
int PointY(intptr_t lParam) { return int((uint32_t(lParam) >> 16) & 0xFFFFu); }

// The pump's state between passes.
struct PumpState {
    int64_t frames = 0;
    bool limitReached = false;
};
PumpState s_pump;
}  // namespace

bool HostPass(int32_t* exitCode) {
    Engine* app = HostEntry::currentApp;
    const int64_t frameLimit = HostEntry::instance ? HostEntry::instance->frameLimit : -1;
    HostMessage msg;
    // One message per pass, not the whole queue: a frame still follows any message but quit, so
    // several waiting messages are spread over as many frames.
    if (HostUi::PeekMessage(&msg)) {
        HostUi::DispatchMessage(msg);
        if (msg.message == HostMsg::Quit) {
            HostUi::PostQuitMessage(0);
            *exitCode = int32_t(uint32_t(msg.wParam));
            return false;
        }
    }
    // An exact frame count for scripted runs: no frame past the limit,
    // even when messages still arrive before the quit is taken.
    if (frameLimit >= 0 && s_pump.frames >= frameLimit) {
        // Quit is asked for once. With a limit of 3, three passes draw, the next one calls Quit,
        // and later ones only take messages until the quit message ends the loop.
        if (!s_pump.limitReached) {
            Trace("frame limit %lld reached", static_cast<long long>(frameLimit));
            app->Quit();
            s_pump.limitReached = true;
        }
        return true;
    }
    app->RunFrame();
    s_pump.frames++;
    HostUi::FrameDone();
    return true;
}

int InitWindow(HostInstance*, int showCommand) {
    const int32_t w = HostEntry::screenWidth, h = HostEntry::screenHeight;
    HostWindow* window = HostUi::CreateWindow("zebwin", WindowProc, 0, 0, w, h);
    HostEntry::mainWindow = window;
    HostUi::MoveWindow(window, 400, 300, w, h);
    if (!window) return 0;
    HostUi::ShowWindow(window, showCommand);
    // Grow the window until its client area has the screen's size.
    HostRect client, outer;
    // If a 320x240 window has a client area of 304x201, the outer size grows by 16 and 39. A
    // client area that is already large enough is left as it is.
    if (HostUi::GetClientRect(window, &client) && HostUi::GetWindowRect(window, &outer)) {
        int32_t clientW = client.right - client.left, clientH = client.bottom - client.top;
        if (clientW < w) outer.right += w - clientW;
        if (clientH < h) outer.bottom += h - clientH;
        HostUi::MoveWindow(window, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top);
    }
    return 1;
}

intptr_t WindowProc(HostWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // May be null: the window exists before the application is created and is shut down after it
    // is deleted, so each case that uses it checks first.
    Engine* app = HostEntry::currentApp;
    switch (message) {
    case HostMsg::Destroy:
        Trace("window destroyed");
        // Closing ends the run through the pump: HostPass meets the quit message and returns its
        // code, here 0.
        HostUi::PostQuitMessage(0);
        return 0;
    case HostMsg::Paint:
        return 0;
    case HostMsg::KeyDown:
    case HostMsg::KeyUp:
        if (app) {
            // One key press is recorded twice, as the engine's mapped code and as the host's own
            // key number.
            int code = MapHostKey(uint32_t(wParam));
            bool down = message == HostMsg::KeyDown;
            if (down) {
                app->input->KeyDown(code);
                app->input->HostKeyDown(uint32_t(wParam));
            } else {
                app->input->KeyUp(code);
                app->input->HostKeyUp(uint32_t(wParam));
            }
            TraceKey(down ? "down" : "up", wParam, code);
        }
        return 0;
    case HostMsg::SysKeyDown:
    case HostMsg::SysKeyUp:
        // Seen as host keys only (Alt+Enter); the engine keys leave them out.
        if (app) {
            if (message == HostMsg::SysKeyDown) app->input->HostKeyDown(uint32_t(wParam));
            else app->input->HostKeyUp(uint32_t(wParam));
        }
        // Passed on even after the input has seen it, so the default handling of system keys still
        // happens.
        return HostUi::DefWindowProc(window, message, wParam, lParam);
    case HostMsg::SetFocus:
    case HostMsg::KillFocus:
        Trace("focus %s", message == HostMsg::SetFocus ? "in" : "out");
        if (app) app->FocusChanged(message == HostMsg::SetFocus);
        return 0;
    case HostMsg::DropFiles:
        if (app) {
            const std::string& path = HostUi::DroppedPath(wParam);
            Trace("dropped %s", path.c_str());
            app->FileDropped(path.c_str());
        }
        return 0;
    case HostMsg::PadAdded:
        Trace("controller %u added", unsigned(wParam));
        if (app) app->input->PadAdded(uint32_t(wParam));
        return 0;
    case HostMsg::PadRemoved:
        Trace("controller %u removed", unsigned(wParam));
        if (app) app->input->PadRemoved(uint32_t(wParam));
        return 0;
    case HostMsg::PadButtonDown:
    case HostMsg::PadButtonUp:
        Trace("controller %u button %d %s", unsigned(wParam), int(lParam),
              message == HostMsg::PadButtonDown ? "down" : "up");
        if (app) app->input->PadButton(uint32_t(wParam), int(lParam), message == HostMsg::PadButtonDown);
        return 0;
    case HostMsg::PadAxis:
        // The axis number is in the high 16 bits and a signed position in the low 16: 0x00018000
        // is axis 1 at -32768.
        if (app) app->input->PadAxis(uint32_t(wParam), int(uint32_t(lParam) >> 16), int16_t(uint32_t(lParam) & 0xFFFF));
        return 0;
    case HostMsg::MouseMove:
        if (app) app->input->MouseMove(PointX(lParam), PointY(lParam));
        return 0;
    case HostMsg::LButtonDown:
        if (app) app->input->MouseDown(0, PointX(lParam), PointY(lParam));
        return 0;
    case HostMsg::LButtonUp:
        if (app) app->input->MouseUp(0);
        return 0;
    default:
        return HostUi::DefWindowProc(window, message, wParam, lParam);
    }
}

bool HostBegin(HostInstance* instance, int showCommand, int* exitCode) {
    // Static because HostEntry::instance keeps pointing at it after this function returns.
    static HostInstance defaults;
    if (!instance) instance = &defaults;
    HostEntry::instance = instance;
    HostQuit::Reset();
    // Starts the frame count and limit flag afresh, so a second run in the same process does not
    // inherit the first one's.
    s_pump = PumpState();
    *exitCode = 0;

    std::string error;
    if (!HostUi::Init(instance->backend, &error)) {
        std::fprintf(stderr, "zebwin: no display available (%s); use --headless to run without a window\n",
                     error.c_str());
        HostEntry::instance = nullptr;
        *exitCode = 1;
        return false;
    }
    if (instance->backend == HostBackend::Headless)
        HostClock::UseVirtual(instance->virtualStartMs);
    else
        HostClock::UseReal();
    HostUi::SetScript(instance->script);

    if (!InitWindow(instance, showCommand)) {
        std::fprintf(stderr, "zebwin: cannot create the window\n");
        HostUi::Shutdown();
        HostEntry::instance = nullptr;
        *exitCode = 1;
        return false;
    }
    Trace("window %dx%d", int(HostEntry::screenWidth), int(HostEntry::screenHeight));

    HostDC* deviceContext = HostUi::GetDC(HostEntry::mainWindow);
    const HostFont* font = HostUi::DefaultGuiFont();
    // Two of these pointers lead to locals of this function, so the application must read the
    // context while it is being constructed, as Engine's constructor does, and not keep it.
    HostContext context{&HostEntry::mainWindow, &deviceContext, &font, &HostEntry::screenWidth,
                        &HostEntry::screenHeight};
    Engine* app = instance->createApp ? instance->createApp(context) : nullptr;
    HostEntry::currentApp = app;
    if (!app) {
        std::fprintf(stderr, "zebwin: cannot create the application\n");
        *exitCode = 1;
    } else if (app->Init() != 0) {
        // The pump never ran, so no quit code exists: report the failure.
        Trace("init failed");
        // Deleted here without Pause, since Start was never called. With currentApp null, HostEnd
        // skips its application steps, but the window stays up until HostEnd shuts the host down.
        delete app;
        HostEntry::currentApp = app = nullptr;
        *exitCode = 1;
    }
    if (!app) return false;
    app->Start();
    Trace("started");
    return true;
}

int HostEnd(int exitCode) {
    HostInstance* instance = HostEntry::instance;
    if (Engine* app = HostEntry::currentApp) {
        app->Pause();
        Trace("pause");
        // Engine::Pause clears the active flag, so this second call is made only when an override
        // left it set.
        if (app->IsActive()) {
            app->Pause();
            Trace("pause");
        }
        delete app;
        HostEntry::currentApp = nullptr;
        Trace("destroyed");
    }

    std::string error;
    if (instance && !instance->screenshot.empty()) {
        // A folder that is not there yet is made, as for every file we write.
        const std::filesystem::path folder = std::filesystem::path(instance->screenshot).parent_path();
        // With an error code the call does not throw; if the folder cannot be made, the write
        // below is tried anyway.
        std::error_code ec;
        if (!folder.empty()) std::filesystem::create_directories(folder, ec);
        int w = 0, h = 0;
        // Must come before Shutdown, while the window can still be asked for its picture. The
        // application is already gone by now, so this is the last thing it presented.
        const uint32_t* pixels = HostUi::PresentedPixels(HostEntry::mainWindow, &w, &h);
        if (!HostPng::Write(instance->screenshot.c_str(), pixels, w, h, &error)) {
            std::fprintf(stderr, "zebwin: screenshot: %s\n", error.c_str());
            // A failed screenshot turns success into 1 but does not hide an earlier failure code.
            if (exitCode == 0) exitCode = 1;
        }
    }
    HostUi::Shutdown();
    HostEntry::mainWindow = nullptr;
    Trace("exit %d", exitCode);
    // Cleared last, because the exit trace above still needs it.
    HostEntry::instance = nullptr;
    return exitCode;
}

int WinMain(HostInstance* instance, HostInstance*, const char*, int showCommand) {
    int exitCode = 0;
    if (HostBegin(instance, showCommand, &exitCode)) {
        int32_t code = 0;
        // The loop body is empty because HostPass does all the work; it returns false only on the
        // quit message, after setting the code.
        while (HostPass(&code)) {
        }
        exitCode = code;
    }
    // Also runs when HostBegin failed, to release what was set up. The early failures there clear
    // HostEntry::instance, so no screenshot is attempted for them.
    return HostEnd(exitCode);
}
