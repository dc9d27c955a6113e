// zebwin.ini: [keyboard] and [controller] bind keys (InputMap), [settings]
// holds the player's other choices. Read at start and when a cartridge is
// dropped; never written.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "OwnerProfile.h"

class InputMap;

// What [settings] says; -1 where it says nothing, so the command line and
// the defaults decide.
struct IniSettings {
    int model = -1;              // WsModel
    int fastForwardToggle = -1;  // Tab switches fast-forward instead of holding it
    int integerScale = -1;
    int rewindSeconds = -1;
    int runAhead = -1;
    int lcdGhosting = -1;
    OwnerProfile owner;
};

// color, mono or auto (any case) as a WsModel; false for anything else.
bool ParseModelName(const std::string& text, int* model);

// One [settings] line into settings; why it is refused, or empty.
std::string ApplySetting(IniSettings* settings, const std::string& name, const std::string& value);

// Reads the file's text over map and settings. Every bad line is skipped
// and described in problems as "LINE: why"; the rest still counts. The web
// build reads no file: it says so as line 0 (ConfigNone.cpp).
void LoadConfigText(const std::string& text, InputMap* map, IniSettings* settings, std::vector<std::string>* problems);
// The NAME = VALUE lines of [settings] and of the top before the first
// section, in the file's order; false when the file cannot be read (or, in
// the web build, is not read at all).
bool ReadIniSettings(const std::string& path, std::vector<std::pair<std::string, std::string>>* values);
// The same from a file; a missing file changes nothing and is no problem.
void LoadConfigFile(const std::string& path, InputMap* map, IniSettings* settings,
                    std::vector<std::string>* problems);
