// Any bytes as the player's zebwin.ini, read from its file as the app does
// (key map and settings, then the link settings): every problem names a line
// of the file, every binding is a key or button there is, reading it twice
// gives the same map and settings, and the map stays usable.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "ConfigFile.h"
#include "Input.h"
#include "InputMap.h"
#include "LinkSession.h"
#include "fuzz_support.h"
#include "fuzz_tempfile.h"
#include "host_keys.h"

namespace {

bool SameMap(const InputMap& a, const InputMap& b) {
    for (int i = 0; i < kActionCount; ++i) {
        const Action action = static_cast<Action>(i);
        if (a.Keys(action) != b.Keys(action) || a.PadButtons(action) != b.PadButtons(action)) return false;
    }
    return true;
}

bool SameSettings(const IniSettings& a, const IniSettings& b) {
    return a.model == b.model && a.fastForwardToggle == b.fastForwardToggle && a.integerScale == b.integerScale &&
           a.rewindSeconds == b.rewindSeconds && a.runAhead == b.runAhead && a.lcdGhosting == b.lcdGhosting;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzTempDir dir;
    FUZZ_CHECK(dir.Write("zebwin.ini", data, size));
    const std::string path = dir.Path("zebwin.ini");

    InputMap map;
    IniSettings settings;
    std::vector<std::string> problems;
    LoadConfigFile(path, &map, &settings, &problems);
    const long lines = long(std::count(data, data + size, uint8_t('\n'))) + 1;
    for (const std::string& p : problems) {
        char* end = nullptr;
        const long line = std::strtol(p.c_str(), &end, 10);
        FUZZ_CHECK(line >= 1 && line <= lines);
        FUZZ_CHECK(end[0] == ':' && end[1] == ' ');
        FUZZ_CHECK(p.find('\n') == std::string::npos);
    }
    for (int i = 0; i < kActionCount; ++i) {
        for (uint32_t vk : map.Keys(static_cast<Action>(i))) FUZZ_CHECK(vk >= 1 && vk < 256);
        for (int b : map.PadButtons(static_cast<Action>(i))) FUZZ_CHECK(b >= 0 && b < PAD_BUTTON_COUNT);
    }
    // Read over itself, the file changes nothing more.
    InputMap twice = map;
    IniSettings settingsTwice = settings;
    std::vector<std::string> again;
    LoadConfigFile(path, &twice, &settingsTwice, &again);
    FUZZ_CHECK(SameMap(map, twice));
    FUZZ_CHECK(SameSettings(settings, settingsTwice));
    FUZZ_CHECK(again == problems);

    // The link's keys at the top of the same file.
    LinkOptions link;
    std::vector<std::string> linkProblems;
    link.LoadSettings(path, &linkProblems);
    FUZZ_CHECK(link.delay >= 1 && link.delay <= kLinkMaxDelay);
    std::string error;
    link.Check(&error);

    // Nothing held: no action is; every key held: still no crash.
    Input input;
    for (int i = 0; i < kActionCount; ++i) FUZZ_CHECK(!map.Held(input, static_cast<Action>(i)));
    for (uint32_t vk = 1; vk < 256; ++vk) input.HostKeyDown(vk);
    input.PadAdded(1);
    for (int b = 0; b < PAD_BUTTON_COUNT; ++b) input.PadButton(1, b, true);
    for (int i = 0; i < kActionCount; ++i) map.Held(input, static_cast<Action>(i));
    return 0;
}
