#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Orientation.h"
#include "Rect.h"

class Draw2D;
class Texture;
struct HostDisplayHandle;

// Draws the 224 x 144 RGB565 picture on the engine's screen: unturned it
// fills the screen as it always did, or with squarePixels fills its width
// with square console pixels between black bars; turned it fills the
// screen's height with square pixels, centred on black. With actualSize it
// is drawn pixel for pixel in ActualSizeArea, on black, for the window to
// scale by whole multiples. staging holds 224 x 144 pixels.
void DrawConsolePicture(Draw2D* draw, Texture* texture, uint16_t* staging, const uint16_t* rgb565, ViewTurn turn,
                        bool squarePixels = false, bool actualSize = false);

// Where the picture, turned or not, lies pixel for pixel in the middle of
// a width x height screen.
Rect ActualSizeArea(int width, int height, ViewTurn turn);

// One line of the player's messages at row y of the screen, from column x.
// The text layer is OR-ed over the picture: a dark bar keeps it readable
// over a light game.
void DrawMessageLine(Draw2D* draw, HostDisplayHandle* display, const std::string& text, int32_t y, int32_t x = 0);
// A message too long for one line of the 320-pixel screen, in lines of at
// most `columns` characters broken at spaces where one is near.
std::vector<std::string> WrapMessage(const std::string& text, size_t columns = 52);
// Drawn from row y down, or with its last line at row y when `upward`.
void DrawMessageLines(Draw2D* draw, HostDisplayHandle* display, const std::string& text, int32_t y, bool upward,
                      int32_t x = 0);

// The picture at its own size, turned: 224 x 144, or 144 x 224 when turned
// a quarter; 0x00RRGGBB, top row first.
void TurnedPicture(const uint16_t* rgb565, ViewTurn turn, uint32_t* out, int* width, int* height);

// Where screenshots go: $XDG_PICTURES_DIR/zebwin when the picture folder
// is known (environment or ~/.config/user-dirs.dirs), else fallback.
std::string ScreenshotFolder(const std::string& fallback);
// Writes the turned picture as FOLDER/NAME-N.png with the first N not yet
// taken (the folder is made); the path written, or empty with error.
std::string WriteScreenshot(const std::string& folder, const std::string& name, const uint16_t* rgb565,
                            ViewTurn turn, std::string* error);
