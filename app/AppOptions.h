#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "AudioSync.h"
#include "LinkSession.h"
#include "PlayOptions.h"
#include "Timeline.h"

class CommandLine;
struct HostInstance;

// One host key held over a range of engine frames, counted from 0.
struct ScriptedKey {
    uint32_t vk;    // host virtual-key code
    int64_t from;   // first frame the key is down
    int64_t to;     // last frame the key is down (inclusive)
};

// The emulator's own options, next to the engine's (--help, --headless,
// --frames, --screenshot, --input, --trace).
struct AppOptions {
    bool version = false;
    int fps = 75;
    int scale = 1;
    std::vector<ScriptedKey> keys;
    int64_t benchmark = 0;  // console frames to run flat out; 0: no benchmark
    bool drawEveryFrame = false;  // the benchmark draws and presents every console frame
    PlayOptions play;
    std::string saveDir;    // empty: the default save folder
    std::string stateDir;   // empty: the save folder
    std::string logPath;    // empty: DefaultLogPath()
    AudioOptions audio;
    TimelineOptions timeline;
    LinkOptions link;
    std::string frameHashes;  // empty: none written

    void Register(CommandLine* commandLine);
    // Options that only make sense together; false with the reason.
    bool Check(std::string* error) const;
    // Queues the held keys as key messages of the run's input script.
    void Apply(HostInstance* instance) const;
};

// Parses a key script "NAME@FROM[-TO],..." (see the usage text).
bool ParseKeyScript(const std::string& text, std::vector<ScriptedKey>* out, std::string* error);

// Host virtual-key code for a script name (UP, 0, ESCAPE, OK, ...), or 0.
uint32_t VirtualKeyFromName(const std::string& name);

// The largest scale up to `scale` at which a width x height window fits a
// desktop of the given size; 1 when none does.
int ScaleThatFits(int scale, int width, int height, int desktopWidth, int desktopHeight);

// Checks the words that are not options: at most one cartridge path.
bool CheckPositional(const std::vector<std::string>& words, std::string* error);

const char* AppVersionText();
