/*
 * Turns the player's launch switches into fields of PlayOptions by giving the command line parser
 * one callback per option. The callbacks capture this, so the object has to stay where it is for
 * as long as the parser may call them. Options with a value parse it straight into their field and
 * refuse a bad text by filling error and returning false; bare switches set a flag and cannot
 * fail. An option that is not given leaves the struct's default in place.
 */
#include "PlayOptions.h"

#include <string>

#include "CommandLine.h"
#include "ConfigFile.h"

void PlayOptions::Register(CommandLine* commandLine) {
    commandLine->Add("rotate", "auto|0|90|270",
                     "turn the picture counter-clockwise by 0, 90 or 270 degrees;\n"
                     "                        auto (default) turns games played vertically by 90",
                     [this](const char* value, std::string* error) {
                         if (ParseRotateSetting(value, &rotate)) return true;
                         *error = std::string("auto, 0, 90 or 270, not '") + value + "'";
                         return false;
                     });
    commandLine->Add("fullscreen", nullptr, "start in fullscreen (F11 or Alt+Enter switch)",
                     [this](const char*, std::string*) {
                         // Sets the flag rather than toggling it, so giving the switch twice is
                         // the same as giving it once.
                         fullscreen = true;
                         return true;
                     });
    commandLine->Add("square-pixels", nullptr, "show a horizontal game with square pixels between black bars",
                     [this](const char*, std::string*) {
                         squarePixels = true;
                         return true;
                     });
    commandLine->Add("no-pause-on-focus-loss", nullptr, "keep playing when the window loses the focus",
                     [this](const char*, std::string*) {
                         // The option is worded as a negative: giving it clears a field that
                         // starts out true.
                         pauseOnFocusLoss = false;
                         return true;
                     });
    commandLine->Add("model", "color|mono|auto",
                     "the console: color (default) plays every cartridge on a\n"
                     "                        WonderSwan Color, mono ones in its mono mode; mono the\n"
                     "                        original WonderSwan; auto the Color when the header's\n"
                     "                        colour flag is set",
                     [this](const char* value, std::string* error) {
                         if (ParseModelName(value, &model)) return true;
                         *error = std::string("color, mono or auto, not '") + value + "'";
                         return false;
                     });
    commandLine->Add("integer-scale", nullptr, "show the console's pixels at whole multiples only, black bars around",
                     [this](const char*, std::string*) {
                         integerScale = true;
                         return true;
                     });
}
