/*
 * Saves the machine, runs it ahead drawing only the last frame, copies that picture, then restores
 * the machine.
 */
#include "RunAhead.h"

#include <algorithm>

#include "ws.h"

const uint16_t* RunAhead::Run(int frames) {
    frames = std::clamp(frames, 1, kMaxFrames);
    snapshot_.Save();
    for (int i = 1; i <= frames; ++i) ws_run_frame(i == frames);
    const uint16_t* drawn = ws_frame_buffer();
    picture_.assign(drawn, drawn + WS_SCREEN_WIDTH * WS_SCREEN_HEIGHT);
    snapshot_.Restore();
    return picture_.data();
}
