// LCD ghosting. The console's screen answers slowly: games that show a
// sprite only every other frame make it look half transparent, and moving
// things leave a short trail. Each pixel shown is half the new frame and
// half the picture shown before, channel by channel. Half is the weight
// because it is what such flicker needs: a pixel lit every other frame
// settles between a third and two thirds of its colour, around the half
// the real screen shows, while a change still gets 7/8 of its way in three
// frames (40 ms), so moving pictures stay sharp enough to play. Each channel
// rounds toward the new frame, so a picture that stops changing is reached
// exactly (within six frames) instead of stopping one step short.
#pragma once
#include <cstddef>
#include <cstdint>

// shown = the blend of fresh (the new frame) and shown (what was on screen),
// both RGB565.
void BlendGhost(const uint16_t* fresh, uint16_t* shown, size_t count);
