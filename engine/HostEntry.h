#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "Engine.h"
#include "host_script.h"
#include "host_ui.h"

// How one run of the program is set up. The program's main fills it from
// the command line; tests fill it directly. It stands where the desktop
// passes its module instance.
struct HostInstance {
    HostBackend backend = HostBackend::Sdl;
    // Makes the one application object; none counts as a failure.
    std::function<Engine*(const HostContext& context)> createApp;
    // Engine frames to run before quitting; negative: no limit.
    int64_t frameLimit = -1;
    // Where the last presented picture goes at exit (PNG); empty: nowhere.
    std::string screenshot;
    HostScript script;
    // Lifecycle and input steps as lines on stdout, for outside checks.
    bool trace = false;
    // Headless runs use the virtual clock from this reading.
    uint32_t virtualStartMs = 0;
};

// Runs the program: window, application, message pump, shutdown. Returns
// the quit message's code; 1 when the back end, window or application
// cannot start; 1 also when the screenshot cannot be written.
int WinMain(HostInstance* instance, HostInstance* prevInstance, const char* commandLine, int showCommand);

// WinMain in its three steps, for hosts whose event loop calls the program
// (a browser runs one step per animation frame).
// Opens the back end, the window and the application; false when there is
// nothing to run, with *exitCode for HostEnd.
bool HostBegin(HostInstance* instance, int showCommand, int* exitCode);
// One pass of the pump: at most one message, then an engine frame. False
// once the quit message was taken, with its code in *exitCode.
bool HostPass(int32_t* exitCode);
// Ends the application and the back end; returns the program's exit code.
int HostEnd(int exitCode);
// Opens the main window with a screenWidth x screenHeight client area at
// (400, 300); 1 on success, 0 when it could not be created.
int InitWindow(HostInstance* instance, int showCommand);
intptr_t WindowProc(HostWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Program-wide state of the entry point.
struct HostEntry {
    static int32_t screenWidth;
    static int32_t screenHeight;
    static HostWindow* mainWindow;
    static Engine* currentApp;
    static HostInstance* instance;
};
