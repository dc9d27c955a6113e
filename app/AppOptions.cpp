/*
 * Turns command-line words into the fields of AppOptions, and key scripts into queued key events.
 * Register gives the command line handlers that test their text and store it, or fill in the error
 * and return false. Check compares fields the handlers have filled in, so it belongs after
 * parsing, and Apply then replays the parsed key ranges on a host instance. The handlers hold
 * pointers into the AppOptions object, which must stay at its address for as long as they can be
 * called.
 */
#include "AppOptions.h"

#include <cerrno>
#include <cstdlib>

#include "CommandLine.h"
#include "SaveSession.h"
#include "Version.h"
#include "HostEntry.h"
#include "host_keys.h"
#include "host_script.h"

namespace {

// One spelling of a key. Several spellings may share a code, as ESC and ESCAPE do. Names must be
// upper case, because the lookup raises its input to upper case before comparing.
struct KeyName {
    const char* name;
    uint32_t vk;
};

// The engine's key names; any other name the host script knows also works.
const KeyName kKeyNames[] = {
    {"LEFT", HostVk::Left},     {"RIGHT", HostVk::Right},   {"UP", HostVk::Up},
    {"DOWN", HostVk::Down},     {"SPACE", HostVk::Space},   {"ESCAPE", HostVk::Escape},
    {"ESC", HostVk::Escape},    {"STAR", HostVk::Multiply}, {"MINUS", HostVk::Subtract},
    {"OK", HostVk::Return},     {"ENTER", HostVk::Return},
};

// Whole decimal number in [lo, hi], nothing else around it.
bool ParseInt(const char* text, int64_t lo, int64_t hi, int64_t* out) {
    // strtoll would skip leading blanks and take a sign, so the first character must already be a
    // digit. This also refuses an empty text.
    if (!text || *text < '0' || *text > '9') return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old value would
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    // errno catches numbers too long for 64 bits, and *end catches trailing text such as "12x". On
    // failure *out keeps its value.
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// Script frames must fit the host script's 32-bit frame numbers, one past
// the last frame included.
bool ParseFrameNumber(const std::string& s, int64_t* out) { return ParseInt(s.c_str(), 0, INT64_C(0x7FFFFFFF), out); }

// The handler owns copies of the bounds and of store, so it outlives this call. store runs after
// the range test, which is why callers can narrow n to int without loss.
CommandLine::Handler NumberOption(int64_t lo, int64_t hi, std::function<void(int64_t)> store) {
    return [lo, hi, store](const char* value, std::string* error) {
        int64_t n = 0;
        if (!ParseInt(value, lo, hi, &n)) {
            *error = "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", got '" +
                     value + "'";
            return false;
        }
        store(n);
        return true;
    };
}

}  // namespace

// Tries a lone digit, then the table, then the host script's own names. "esc" becomes ESC and
// finds Escape, and "7" gives Digit0 + 7.
uint32_t VirtualKeyFromName(const std::string& name) {
    std::string upper;
    for (char c : name) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper.size() == 1 && upper[0] >= '0' && upper[0] <= '9')
        return HostVk::Digit0 + static_cast<uint32_t>(upper[0] - '0');
    for (const KeyName& k : kKeyNames)
        if (upper == k.name) return k.vk;
    uint32_t vk = 0;
    // A longer name that starts with a digit, such as "12", is kept from ParseKey and ends as 0,
    // the mark for unknown.
    if (!upper.empty() && (upper[0] < '0' || upper[0] > '9') && HostScript::ParseKey(upper, &vk)) return vk;
    return 0;
}

// Items gather in a local list and reach *out after the last one has parsed, so a bad item leaves
// *out as it was and a repeated script adds to the earlier keys. "RIGHT@10-40,0@50" gives RIGHT
// from 10 to 40 and the digit 0 from 50 to 50. A trailing comma makes an empty item, which is
// refused for lacking its @.
bool ParseKeyScript(const std::string& text, std::vector<ScriptedKey>* out, std::string* error) {
    std::vector<ScriptedKey> keys;
    size_t pos = 0;
    while (true) {
        const size_t comma = text.find(',', pos);
        const std::string item = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        const size_t at = item.find('@');
        if (at == std::string::npos) {
            *error = "key script item '" + item + "' has no @FRAME";
            return false;
        }
        ScriptedKey k{};
        k.vk = VirtualKeyFromName(item.substr(0, at));
        if (k.vk == 0) {
            *error = "unknown key '" + item.substr(0, at) + "' in key script";
            return false;
        }
        const std::string range = item.substr(at + 1);
        const size_t dash = range.find('-');
        // Without a dash, substr(0, npos) is the whole text, so a single frame takes the same
        // path. "10-" fails below, since the part after its dash is empty.
        bool ok = ParseFrameNumber(range.substr(0, dash), &k.from);
        if (ok && dash != std::string::npos) ok = ParseFrameNumber(range.substr(dash + 1), &k.to);
        else k.to = k.from;
        // The last frame must stay below 0x7FFFFFFF, because Apply releases the key one frame
        // later and that number has to fit too.
        if (!ok || k.to < k.from || k.to >= INT64_C(0x7FFFFFFF)) {
            *error = "bad frame range '" + range + "' in key script";
            return false;
        }
        keys.push_back(k);
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    out->insert(out->end(), keys.begin(), keys.end());
    return true;
}

void AppOptions::Register(CommandLine* commandLine) {
    commandLine->Add("version", nullptr, "show the version and exit", [this](const char*, std::string*) {
        version = true;
        return true;
    });
    commandLine->Add("fps", "N", "engine frames per second, 1 to 240 (default 75: every console frame)",
                     NumberOption(1, 240, [this](int64_t n) { fps = static_cast<int>(n); }));
    commandLine->Add("scale", "N", "window size N x (320 x 240), 1 to 8 (default 1); at most\n"
                     "                        what fits the screen",
                     NumberOption(1, 8, [this](int64_t n) { scale = static_cast<int>(n); }));
    commandLine->Add("keys", "SCRIPT",
                     "hold keys in engine frames FROM-TO (from 0): NAME@FROM[-TO],...\n"
                     "                        e.g. RIGHT@10-40,0@50; NAME: UP DOWN LEFT RIGHT ESCAPE OK 0-9 ...",
                     [this](const char* value, std::string* error) { return ParseKeyScript(value, &keys, error); });
    // The range starts at 1 because a benchmark of 0 means none was asked for; Check relies on
    // that.
    commandLine->Add("benchmark", "N",
                     "run N console frames flat out without a window; print their rate,\n"
                     "                        its ratio to the console's 75.47 per second and peak memory",
                     NumberOption(1, INT64_C(1) << 40, [this](int64_t n) { benchmark = n; }));
    commandLine->Add("draw-every-frame", nullptr,
                     "with --benchmark: draw and present every console frame, not only\n"
                     "                        the last of each batch of ten",
                     [this](const char*, std::string*) {
                         drawEveryFrame = true;
                         return true;
                     });
    // Passes the addresses of the two folder fields, so they are subject to the same lifetime rule
    // as the captured pointer.
    RegisterSaveOptions(commandLine, &saveDir, &stateDir);
    commandLine->Add("log", "FILE",
                     "the log (default $XDG_STATE_HOME/zebwin/log.zeblog,\n"
                     "                        else ~/.local/state/zebwin/log.zeblog)",
                     [this](const char* value, std::string* error) {
                         // An empty logPath stands for the default log, so an empty name given by
                         // the user is refused instead of quietly meaning the default.
                         if (!*value || std::string(value).size() > 255) {
                             *error = "the log path must have 1 to 255 characters";
                             return false;
                         }
                         logPath = value;
                         return true;
                     });
    audio.Register(commandLine);
    play.Register(commandLine);
    timeline.Register(commandLine);
    link.Register(commandLine);
    commandLine->Add("frame-hashes", "FILE", "write the hash of every console frame's picture to FILE, one a line",
                     [this](const char* value, std::string* error) {
                         // Empty is the value for "write no hashes", so accepting it here would
                         // silently switch the option off.
                         if (!*value) {
                             *error = "the file name must not be empty";
                             return false;
                         }
                         frameHashes = value;
                         return true;
                     });
}

bool AppOptions::Check(std::string* error) const {
    if (drawEveryFrame && benchmark == 0) {
        *error = "--draw-every-frame needs --benchmark";
        return false;
    }
    return true;
}

void AppOptions::Apply(HostInstance* instance) const {
    for (const ScriptedKey& k : keys) {
        // The range includes its last frame, so the release is queued one later: RIGHT@10-40 goes
        // down at 10 and up at 41. The casts rely on the limits ParseKeyScript has enforced.
        instance->script.KeyDown(static_cast<uint32_t>(k.from), k.vk);
        instance->script.KeyUp(static_cast<uint32_t>(k.to + 1), k.vk);
    }
}

// Steps down until both sides fit, with 64-bit products so that large sizes cannot overflow. For
// 320 x 240 on a 1024 x 768 desktop, 4 needs 1280 columns and fails, while 3 needs 960 x 720 and
// is returned.
int ScaleThatFits(int scale, int width, int height, int desktopWidth, int desktopHeight) {
    while (scale > 1 && (int64_t(width) * scale > desktopWidth || int64_t(height) * scale > desktopHeight)) --scale;
    return scale;
}

// Looks for stray options before counting words, so a mistyped option is named as such and not
// taken for a second cartridge. A lone "-" passes as a path, and an empty list is accepted.
bool CheckPositional(const std::vector<std::string>& words, std::string* error) {
    for (const std::string& w : words)
        if (w.size() > 1 && w[0] == '-') {
            *error = "unknown option " + w;
            return false;
        }
    if (words.size() > 1) {
        *error = "one cartridge at most, got '" + words[0] + "' and '" + words[1] + "'";
        return false;
    }
    if (!words.empty() && (words[0].empty() || words[0].size() > 255)) {
        *error = "the cartridge path must have 1 to 255 characters";
        return false;
    }
    return true;
}

const char* AppVersionText() { return "zebwin " ZEBWIN_VERSION "\n"; }
