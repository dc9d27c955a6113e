// zebwin.ini: [keyboard] and [controller] bind keys (InputMap), [settings]
// holds the player's other choices. Read at start and when a cartridge is
// dropped; never written.
#pragma once
#include <string>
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

// Reads the file's text over map and settings. Every bad line is skipped
// and described in problems as "LINE: why"; the rest still counts.
void LoadConfigText(const std::string& text, InputMap* map, IniSettings* settings, std::vector<std::string>* problems);
// The same from a file; a missing file changes nothing and is no problem.
void LoadConfigFile(const std::string& path, InputMap* map, IniSettings* settings,
                    std::vector<std::string>* problems);
