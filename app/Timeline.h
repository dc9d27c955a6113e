// The game's past and near future as the player sees them: rewind (a held
// key runs the game backwards through its last seconds), run-ahead (the
// picture shown is some frames ahead of the real timeline) and LCD ghosting
// (each picture blended with the ones shown before, as the console's slow
// screen does). Their options and zebwin.ini settings; the application's
// side lives with EmulatorApp (Timeline.cpp).
#pragma once
#include <cstddef>
#include <string>

class CommandLine;
struct IniSettings;

struct TimelineOptions {
    static constexpr int kDefaultRewindSeconds = 60;
    static constexpr int kMaxRewindSeconds = 600;
    static constexpr int kMaxRunAhead = 3;
    // The memory a minute of history may take; longer histories get as
    // much for each started minute.
    static constexpr size_t kBytesPerMinute = size_t(64) << 20;

    // -1: not given on the command line (zebwin.ini's [settings] or the
    // default decides).
    int rewindSeconds = -1;
    int runAhead = -1;
    int lcdGhosting = -1;

    // --rewind-seconds N, --run-ahead N, --lcd-ghosting.
    void Register(CommandLine* commandLine);
    // The values to play with: the command line, else the file's
    // rewind_seconds, run_ahead and lcd_ghosting, else the defaults.
    TimelineOptions Resolved(const IniSettings& file) const;
};

// A whole decimal number from lo to hi and nothing else.
bool ParseWholeNumber(const std::string& text, int lo, int hi, int* out);
