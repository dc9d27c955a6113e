// Cartridge files a player may hand us: archives of every kind we open and
// plain images, through the loader every front end uses.
//
// Input: one byte choosing the file's name (its kind), then the file.
// Besides what the sanitizers see: a cartridge that loads is never larger
// than the cap and comes from a cartridge member; a refusal is one line.
#include <string>

#include "Archive.h"
#include "fuzz_support.h"

namespace {

bool IsCartridgeName(const std::string& name) {
    auto ends = [&](const std::string& tail) {
        if (name.size() < tail.size()) return false;
        std::string end = name.substr(name.size() - tail.size());
        for (char& c : end) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return end == tail;
    };
    return ends(".ws") || ends(".wsc");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kNames[] = {"game.zip", "game.7z", "game.ws.gz", "game.wsc", "GAME.ZIP", "x.txt.gz"};
    FuzzInput in(data, size);
    const std::string name = kNames[in.Byte() % (sizeof kNames / sizeof kNames[0])];
    size_t got = 0;
    const uint8_t* file = in.Rest(&got);
    CartridgeImage image;
    std::string error;
    if (ReadCartridgeBytes(file, got, name, &image, &error)) {
        FUZZ_CHECK(image.saveName == "game" || image.saveName == "GAME");
        if (IsArchiveName(name)) {
            FUZZ_CHECK(image.bytes.size() <= kMaxCartridgeMember);
            FUZZ_CHECK(image.memberCount >= 1);
            FUZZ_CHECK(IsCartridgeName(image.member));
        } else {
            FUZZ_CHECK(image.bytes.size() == got);
        }
    } else {
        FUZZ_CHECK(!error.empty() && error.find('\n') == std::string::npos);
        FUZZ_CHECK(image.bytes.empty());
    }
    return 0;
}
