// The game's past and near future as the player sees them: rewind (a held
// key runs the game backwards through its last seconds), run-ahead (the
// picture shown is some frames ahead of the real timeline) and LCD ghosting
// (each picture blended with the ones shown before, as the console's slow
// screen does). Their options and zebwin.ini settings; the application's
// side lives with EmulatorApp (Timeline.cpp).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

class CommandLine;
struct IniSetting;

struct TimelineOptions {
    static constexpr int kDefaultRewindSeconds = 60;
    static constexpr int kMaxRewindSeconds = 600;
    // The memory a minute of history may take; longer histories get as
    // much for each started minute.
    static constexpr size_t kBytesPerMinute = size_t(64) << 20;

    // -1: not given on the command line (zebwin.ini or the default decides).
    int rewindSeconds = -1;
    int runAhead = -1;
    int lcdGhosting = -1;

    // --rewind-seconds N, --run-ahead N, --lcd-ghosting.
    void Register(CommandLine* commandLine);
    // The [settings] line if it is one of rewind_seconds, run_ahead or
    // lcd_ghosting: true, and its value taken unless the command line gave
    // one; a bad value is described in problems ("LINE: why") and skipped.
    bool TakeSetting(const IniSetting& setting, std::vector<std::string>* problems);
    // The values to play with: the command line, else the file, else the
    // defaults.
    TimelineOptions Resolved() const;
};
