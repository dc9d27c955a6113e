#pragma once
#include "ConsoleView.h"

class CommandLine;

// The player's choices from the command line: --rotate, --fullscreen,
// --no-pause-on-focus-loss, --square-pixels.
struct PlayOptions {
    RotateSetting rotate = RotateSetting::Auto;
    bool fullscreen = false;
    bool squarePixels = false;
    bool pauseOnFocusLoss = true;

    void Register(CommandLine* commandLine);
};
