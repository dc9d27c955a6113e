#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One host key held over a range of engine frames, counted from 0.
struct ScriptedKey {
    uint32_t vk;    // host virtual-key code
    int64_t from;   // first frame the key is down
    int64_t to;     // last frame the key is down (inclusive)
};

// What the command line asks for. Values not given keep these defaults.
struct AppOptions {
    bool help = false;
    bool version = false;
    bool headless = false;
    int64_t frames = 0;           // engine frames to run; 0: until the program quits
    std::string screenshot;       // PNG written when the program ends; empty: none
    int fps = 24;
    int scale = 1;
    std::vector<ScriptedKey> keys;
    int64_t benchmark = 0;        // console frames to run flat out; 0: no benchmark
    std::string cartridge;        // empty: the built-in path
};

// Parses argv[1..argc-1]. Returns true on success; false with a one-line
// reason in *error for an unknown option, a missing or bad value, or a
// second cartridge.
bool ParseAppOptions(int argc, const char* const* argv, AppOptions* out, std::string* error);

// Parses a key script "NAME@FROM[-TO],..." (see the usage text).
bool ParseKeyScript(const std::string& text, std::vector<ScriptedKey>* out, std::string* error);

// Host virtual-key code for a script name (UP, 0, ESCAPE, OK, ...), or 0.
uint32_t VirtualKeyFromName(const std::string& name);

const char* AppUsageText();
const char* AppVersionText();
