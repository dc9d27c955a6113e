#include "ConfigFile.h"

#include <ini.h>

#include <cstdio>

#include "InputMap.h"
#include "Timeline.h"
#include "ws.h"

namespace {

std::string Lower(const std::string& s) {
    std::string lower;
    for (char c : s) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return lower;
}

bool ParseYesNo(const std::string& text, int* out) {
    const std::string v = Lower(text);
    if (v == "yes" || v == "true" || v == "on" || v == "1") *out = 1;
    else if (v == "no" || v == "false" || v == "off" || v == "0") *out = 0;
    else return false;
    return true;
}

// Why the setting is refused, or empty.
std::string Set(IniSettings* s, const std::string& name, const std::string& value) {
    using OwnerParse = bool (*)(const std::string&, OwnerProfile*, std::string*);
    static const struct {
        const char* name;
        OwnerParse parse;
    } kOwner[] = {
        {"owner_name", ParseOwnerName},
        {"owner_birthday", ParseOwnerBirthday},
        {"owner_sex", ParseOwnerSex},
        {"owner_blood_type", ParseOwnerBloodType},
    };
    for (const auto& o : kOwner) {
        if (name != o.name) continue;
        std::string why;
        return o.parse(value, &s->owner, &why) ? std::string() : name + ": " + why;
    }
    if (name == "model")
        return ParseModelName(value, &s->model) ? "" : "model: '" + value + "' is not color, mono or auto";
    if (name == "rewind_seconds" || name == "run_ahead") {
        const bool rewind = name == "rewind_seconds";
        const int most = rewind ? TimelineOptions::kMaxRewindSeconds : TimelineOptions::kMaxRunAhead;
        return ParseWholeNumber(value, 0, most, rewind ? &s->rewindSeconds : &s->runAhead)
                   ? ""
                   : name + ": '" + value + "' is not a whole number from 0 to " + std::to_string(most);
    }
    int* flag = name == "fast_forward_toggle" ? &s->fastForwardToggle
                : name == "integer_scale"     ? &s->integerScale
                : name == "lcd_ghosting"      ? &s->lcdGhosting
                                              : nullptr;
    if (!flag) return "unknown setting '" + name + "'";
    return ParseYesNo(value, flag) ? "" : name + ": '" + value + "' is not yes or no";
}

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
    else if (sec == "settings") why = Set(r->settings, name, value);
    else why = "section [" + sec + "] is not [keyboard], [controller] or [settings]";
    if (!why.empty() && r->problems) r->problems->push_back(std::to_string(r->line) + ": " + why);
    return 1;
}

}  // namespace

bool ParseModelName(const std::string& text, int* model) {
    const std::string v = Lower(text);
    if (v == "color" || v == "colour") *model = WS_MODEL_COLOR;
    else if (v == "mono") *model = WS_MODEL_MONO;
    else if (v == "auto") *model = WS_MODEL_AUTO;
    else return false;
    return true;
}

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

void LoadConfigFile(const std::string& path, InputMap* map, IniSettings* settings,
                    std::vector<std::string>* problems) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) text.append(buf, n);
    std::fclose(file);
    LoadConfigText(text, map, settings, problems);
}
