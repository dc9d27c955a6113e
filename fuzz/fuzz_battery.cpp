// Any bytes, of any size, as a battery save or a console EEPROM file: used
// only when its size is the memory's, never written over when it is not;
// then the game runs on what was loaded and its memory is written back.
//
// Input: control, then the file. Control bits 0-1: which memory (sramboot.ws's
// 8 KiB SRAM, eepboot.ws's 128-byte EEPROM, the mono console's EEPROM, the
// Color console's EEPROM under vidcolor.wsc); bit 2: write the memory back at
// the end (a real write, flushed to disk: slow, so only for some inputs).
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SaveStore.h"
#include "fuzz_support.h"
#include "fuzz_tempfile.h"
#include "ws.h"

namespace {

struct Memory {
    const char* cartridge;
    bool console;  // the console's EEPROM, not the cartridge's memory
};
const Memory kMemories[4] = {
    {"sramboot.ws", false}, {"eepboot.ws", false}, {"sramboot.ws", true}, {"vidcolor.wsc", true}};

const std::vector<uint8_t>& Image(const char* name) {
    static std::vector<uint8_t> images[4];
    static const char* names[4] = {};
    for (int i = 0; i < 4; ++i) {
        if (names[i] && std::strcmp(names[i], name) == 0) return images[i];
        if (!names[i]) {
            std::ifstream in(std::string(ZEB_CARTRIDGE_DIR) + "/" + name, std::ios::binary);
            images[i].assign(std::istreambuf_iterator<char>(in), {});
            FUZZ_CHECK(images[i].size() >= 16);
            names[i] = name;
            return images[i];
        }
    }
    FUZZ_CHECK(false);
    return images[0];
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzTempDir dir;
    FuzzInput in(data, size);
    const uint8_t control = in.Byte();
    const Memory& which = kMemories[control & 3];
    size_t fileSize = 0;
    const uint8_t* file = in.Rest(&fileSize);
    const char* name = which.console ? "console.eeprom" : "game.sav";
    FUZZ_CHECK(dir.Write(name, file, fileSize));
    const std::string path = dir.Path(name);

    const std::vector<uint8_t>& image = Image(which.cartridge);
    FUZZ_CHECK(ws_load(image.data(), uint32_t(image.size()), WS_MODEL_AUTO) == 1);
    const WsMemoryView view = which.console ? ws_console_eeprom() : ws_battery_memory();
    FUZZ_CHECK(view.size > 0);
    const std::vector<uint8_t> blank(view.data, view.data + view.size);

    BatteryFile battery;
    std::string message;
    const BatteryFile::Opened opened = battery.Open(path, view.data, view.size, &message);
    if (fileSize == view.size) {
        FUZZ_CHECK(opened == BatteryFile::Opened::Loaded);
        FUZZ_CHECK(std::memcmp(view.data, file, fileSize) == 0);
    } else {
        FUZZ_CHECK(opened == BatteryFile::Opened::Refused);
        FUZZ_CHECK(!message.empty());
        FUZZ_CHECK(std::memcmp(view.data, blank.data(), blank.size()) == 0);
    }

    // The game starts on what was loaded, as after the app's reset.
    ws_reset();
    for (int frame = 0; frame < 3; ++frame) FUZZ_CHECK(ws_run_frame(1) <= WS_MAX_FRAME_LINES);
    if (control & 4) {
        message.clear();
        FUZZ_CHECK(battery.Flush(&message));
        const std::vector<uint8_t> now = ReadAll(path);
        if (opened == BatteryFile::Opened::Loaded)
            FUZZ_CHECK(now.size() == view.size && std::memcmp(now.data(), view.data, view.size) == 0);
        else
            FUZZ_CHECK(now.size() == fileSize && std::equal(now.begin(), now.end(), file));
    }
    battery.Close();
    return 0;
}
