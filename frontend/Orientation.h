// How a game is held and how the player's controls turn with it.
#pragma once
#include <cstdint>
#include <string>

// How the console's picture is turned for the player: counter-clockwise
// quarter turns. A game held vertically turns a quarter counter-clockwise.
enum class ViewTurn : int { None = 0, Ccw90 = 1, Cw90 = 3 };

// --rotate: auto follows the cartridge, the others are fixed.
enum class RotateSetting : int { Auto, Deg0, Deg90, Deg270 };
bool ParseRotateSetting(const std::string& text, RotateSetting* out);

// The turn for a setting, given whether the game is played vertically now.
ViewTurn TurnFor(RotateSetting setting, bool vertical);
// The next turn of the rotate hot key: none, 90, 270, none...
ViewTurn NextTurn(ViewTurn turn);
int TurnDegrees(ViewTurn turn);

// Whether the game is held vertically now, from the header's flag and the
// orientation icons it lights on the LCD (port 0x15: bit 1 vertical, bit 2
// horizontal), which some games switch while running. One icon alone
// decides; none or both keep the previous answer.
bool FollowOrientationIcons(bool vertical, uint8_t lcdIcons);

// The console's keys pressed by the player's controls (one bit per
// WsButton) when the game is held vertically: the console turned a quarter
// counter-clockwise, the Y pad steering on the left and the X pad as four
// buttons on the right. The controls bound to the X pad therefore work the
// Y pad and those bound to the Y pad the X pad, each turned with the console
// (the player's up is the key that points right on a console held
// horizontally). A, B and START stay.
uint32_t VerticalButtons(uint32_t held);
