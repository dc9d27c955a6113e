#pragma once
#include "ConsoleView.h"

class CommandLine;

// The player's choices from the command line: --rotate, --fullscreen,
// --no-pause-on-focus-loss, --square-pixels, --model, --integer-scale.
struct PlayOptions {
    RotateSetting rotate = RotateSetting::Auto;
    bool fullscreen = false;
    bool squarePixels = false;
    bool pauseOnFocusLoss = true;
    int model = -1;  // WsModel; -1: zebwin.ini's, else the Color
    bool integerScale = false;

    void Register(CommandLine* commandLine);
};
