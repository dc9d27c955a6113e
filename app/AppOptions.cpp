#include "AppOptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host_keys.h"
#include "host_script.h"

namespace {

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
    if (!text || !*text || *text == '-' || *text == '+' || *text == ' ') return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    *out = v;
    return true;
}

bool ParseFrameNumber(const std::string& s, int64_t* out) {
    return ParseInt(s.c_str(), 0, INT64_C(1) << 31, out);
}

}  // namespace

uint32_t VirtualKeyFromName(const std::string& name) {
    std::string upper;
    for (char c : name) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper.size() == 1 && upper[0] >= '0' && upper[0] <= '9')
        return HostVk::Digit0 + static_cast<uint32_t>(upper[0] - '0');
    for (const KeyName& k : kKeyNames)
        if (upper == k.name) return k.vk;
    uint32_t vk = 0;
    if (!upper.empty() && (upper[0] < '0' || upper[0] > '9') && HostScript::ParseKey(upper, &vk)) return vk;
    return 0;
}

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
        bool ok = ParseFrameNumber(range.substr(0, dash), &k.from);
        if (ok && dash != std::string::npos) ok = ParseFrameNumber(range.substr(dash + 1), &k.to);
        else k.to = k.from;
        if (!ok || k.to < k.from) {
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

bool ParseAppOptions(int argc, const char* const* argv, AppOptions* out, std::string* error) {
    AppOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            const size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg.resize(eq);
                hasValue = true;
            }
        }
        // Options that take a value accept "--name value" and "--name=value".
        auto takeValue = [&](std::string* v) {
            if (hasValue) {
                *v = value;
                return true;
            }
            if (i + 1 >= argc) {
                *error = "option " + arg + " needs a value";
                return false;
            }
            *v = argv[++i];
            return true;
        };
        auto takeNumber = [&](int64_t lo, int64_t hi, int64_t* n) {
            std::string v;
            if (!takeValue(&v)) return false;
            if (!ParseInt(v.c_str(), lo, hi, n)) {
                *error = "option " + arg + " needs a whole number from " + std::to_string(lo) + " to " +
                         std::to_string(hi) + ", not '" + v + "'";
                return false;
            }
            return true;
        };
        auto noValue = [&]() {
            if (hasValue) *error = "option " + arg + " takes no value";
            return !hasValue;
        };
        int64_t n = 0;
        if (arg == "--help" || arg == "-h") {
            if (!noValue()) return false;
            o.help = true;
        } else if (arg == "--version") {
            if (!noValue()) return false;
            o.version = true;
        } else if (arg == "--headless") {
            if (!noValue()) return false;
            o.headless = true;
        } else if (arg == "--frames") {
            if (!takeNumber(1, INT64_C(1) << 40, &n)) return false;
            o.frames = n;
        } else if (arg == "--screenshot") {
            if (!takeValue(&o.screenshot)) return false;
            if (o.screenshot.empty()) {
                *error = "option --screenshot needs a file name";
                return false;
            }
        } else if (arg == "--fps") {
            if (!takeNumber(1, 240, &n)) return false;
            o.fps = static_cast<int>(n);
        } else if (arg == "--scale") {
            if (!takeNumber(1, 8, &n)) return false;
            o.scale = static_cast<int>(n);
        } else if (arg == "--keys") {
            std::string v;
            if (!takeValue(&v) || !ParseKeyScript(v, &o.keys, error)) return false;
        } else if (arg == "--benchmark") {
            if (!takeNumber(1, INT64_C(1) << 40, &n)) return false;
            o.benchmark = n;
        } else if (arg.size() > 1 && arg[0] == '-') {
            *error = "unknown option " + arg;
            return false;
        } else {
            if (!o.cartridge.empty()) {
                *error = "only one cartridge can be given, not '" + o.cartridge + "' and '" + arg + "'";
                return false;
            }
            if (arg.size() > 255) {
                *error = "the cartridge path is longer than 255 characters";
                return false;
            }
            o.cartridge = arg;
        }
    }
    *out = o;
    return true;
}

const char* AppUsageText() {
    return "Usage: zebwin [options] [cartridge]\n"
           "Plays a WonderSwan (.ws) or WonderSwan Color (.wsc) cartridge image. Without one it\n"
           "plays GAME/WSC/0171.ws below the working directory.\n"
           "\n"
           "  --help              show this text and exit\n"
           "  --version           show the version and exit\n"
           "  --headless          run without a window, on a virtual clock (no waiting)\n"
           "  --frames N          stop after N engine frames\n"
           "  --screenshot FILE   write the last picture (320 x 240) as PNG at the end\n"
           "  --fps N             engine frames per second, 1 to 240 (default 24)\n"
           "  --scale N           window size N x (320 x 240), 1 to 8 (default 1)\n"
           "  --keys SCRIPT       hold keys during engine frames (counted from 0):\n"
           "                      NAME@FROM[-TO],... e.g. RIGHT@10-40,0@50\n"
           "                      NAME: UP DOWN LEFT RIGHT SPACE ESCAPE STAR MINUS OK 0-9\n"
           "  --benchmark N       run N console frames flat out without a window and print\n"
           "                      console frames per second, the ratio to the console's\n"
           "                      75.47 frames per second, and peak memory\n";
}

const char* AppVersionText() { return "zebwin 0.1.0\n"; }
