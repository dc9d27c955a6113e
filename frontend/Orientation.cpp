/*
 * Decides how a game's picture is turned and which console keys the player's controls press. The
 * functions keep no state: FollowOrientationIcons yields the vertical flag that TurnFor uses for
 * the automatic setting.
 */
#include "Orientation.h"

#include "ws.h"

bool ParseRotateSetting(const std::string& text, RotateSetting* out) {
    if (text == "auto") *out = RotateSetting::Auto;
    else if (text == "0") *out = RotateSetting::Deg0;
    else if (text == "90") *out = RotateSetting::Deg90;
    else if (text == "270") *out = RotateSetting::Deg270;
    else return false;
    return true;
}

ViewTurn TurnFor(RotateSetting setting, bool vertical) {
    switch (setting) {
    case RotateSetting::Deg0: return ViewTurn::None;
    case RotateSetting::Deg90: return ViewTurn::Ccw90;
    case RotateSetting::Deg270: return ViewTurn::Cw90;
    default: return vertical ? ViewTurn::Ccw90 : ViewTurn::None;
    }
}

ViewTurn NextTurn(ViewTurn turn) {
    if (turn == ViewTurn::None) return ViewTurn::Ccw90;
    if (turn == ViewTurn::Ccw90) return ViewTurn::Cw90;
    return ViewTurn::None;
}

// Ccw90 is 1 and gives 90; Cw90 is 3 and gives 270, the same turn counted counter-clockwise.
int TurnDegrees(ViewTurn turn) { return static_cast<int>(turn) * 90; }

bool FollowOrientationIcons(bool vertical, uint8_t lcdIcons) {
    const bool v = lcdIcons & 0x02, h = lcdIcons & 0x04;
    if (v != h) return v;
    return vertical;
}

uint32_t VerticalButtons(uint32_t held) {
    // Indexed by the number of the bound button, so the entries must stay in WsButton order.
    // Holding X1 sets the bit of Y2.
    static constexpr int kPresses[WS_BUTTON_COUNT] = {
        WS_BUTTON_Y2, WS_BUTTON_Y3, WS_BUTTON_Y4, WS_BUTTON_Y1,  // bound to X1-X4: the player's up, right, down, left
        WS_BUTTON_A,  WS_BUTTON_B,  WS_BUTTON_START,
        WS_BUTTON_X2, WS_BUTTON_X3, WS_BUTTON_X4, WS_BUTTON_X1,  // bound to Y1-Y4
    };
    uint32_t out = 0;
    for (int i = 0; i < WS_BUTTON_COUNT; ++i)
        if (held & (1u << i)) out |= 1u << kPresses[i];
    return out;
}
