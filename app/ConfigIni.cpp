// zebwin.ini read with inih (the desktop's; the web build reads none).
#include <ini.h>

#include <string>
#include <vector>

#include "ConfigFile.h"
#include "InputMap.h"

namespace {

// The reader hands inih one line at a time, so the handler knows the line
// it is called for. A line too long for inih's buffer is cut, so that
// inih's own line count stays the file's.
struct Reader {
    const std::string* text;
    size_t pos = 0;
    int line = 0;
    InputMap* map;
    IniSettings* settings;
    std::vector<std::string>* problems;
};

char* ReadLine(char* out, int size, void* stream) {
    Reader* r = static_cast<Reader*>(stream);
    if (r->pos >= r->text->size() || size < 2) return nullptr;
    size_t n = 0;
    bool ended = false, cut = false;
    while (r->pos < r->text->size()) {
        const char c = (*r->text)[r->pos++];
        if (c == '\n') {
            ended = true;
            break;
        }
        if (n + 2 < static_cast<size_t>(size)) out[n++] = c;
        else cut = true;
    }
    if (ended) out[n++] = '\n';
    out[n] = '\0';
    r->line++;
    if (cut && r->problems)
        r->problems->push_back(std::to_string(r->line) + ": longer than " + std::to_string(size - 2) +
                               " characters; the rest is ignored");
    return out;
}

// The link cable's keys, read by LinkOptions (in [settings] or before the
// first section).
bool IsLinkSetting(const std::string& name) { return name == "link_listen" || name == "link" || name == "link_delay"; }

int Handle(void* user, const char* section, const char* name, const char* value) {
    Reader* r = static_cast<Reader*>(user);
    const std::string sec = section;
    std::string why;
    if (!value) why = std::string("'") + name + "' has no value (expected NAME = VALUE)";
    else if ((sec.empty() || sec == "settings") && IsLinkSetting(name)) return 1;
    else if (sec == "keyboard" || sec == "controller") why = r->map->Bind(sec == "controller", name, value);
    else if (sec == "settings") why = ApplySetting(r->settings, name, value);
    else why = "section [" + sec + "] is not [keyboard], [controller] or [settings]";
    if (!why.empty() && r->problems) r->problems->push_back(std::to_string(r->line) + ": " + why);
    return 1;
}

}  // namespace

void LoadConfigText(const std::string& text, InputMap* map, IniSettings* settings,
                    std::vector<std::string>* problems) {
    Reader reader;
    reader.text = &text;
    reader.map = map;
    reader.settings = settings;
    reader.problems = problems;
    // Lines without '=' reach the handler, which reports them by number.
    const bool noValue = ini_allow_no_value;
    ini_allow_no_value = true;
    const int first = ini_parse_stream(ReadLine, &reader, Handle, &reader);
    ini_allow_no_value = noValue;
    // What inih itself refuses (a broken section line) is reported by its
    // number; the handler has not seen it.
    if (first > 0 && problems) {
        bool seen = false;
        const std::string prefix = std::to_string(first) + ": ";
        for (const std::string& p : *problems) seen = seen || p.compare(0, prefix.size(), prefix) == 0;
        if (!seen) problems->push_back(prefix + "not a [section] or NAME = VALUE line");
    }
}

namespace {

int TakeSetting(void* user, const char* section, const char* name, const char* value) {
    auto* values = static_cast<std::vector<std::pair<std::string, std::string>>*>(user);
    if ((*section && std::string(section) != "settings") || !value) return 1;
    values->emplace_back(name, value);
    return 1;
}

}  // namespace

bool ReadIniSettings(const std::string& path, std::vector<std::pair<std::string, std::string>>* values) {
    return ini_parse(path.c_str(), TakeSetting, values) >= 0;
}
