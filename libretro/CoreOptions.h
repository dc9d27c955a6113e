// The core's options as the frontend shows them, and what they hold now.
#pragma once
#include <libretro.h>

#include "Orientation.h"
#include "ws.h"

struct CoreSettings {
    int model = WS_MODEL_COLOR;  // read when a game starts
    int monoColors = 0;          // ws_set_color_scheme
    int speaker = 0;             // ws_set_audio_output
    RotateSetting rotate = RotateSetting::Auto;
};

// Tells the frontend the options, in the newest form it takes.
void DeclareCoreOptions(retro_environment_t env);
// The values the frontend holds; an unknown or missing one keeps its default.
CoreSettings ReadCoreOptions(retro_environment_t env);
