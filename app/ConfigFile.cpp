/*
 * Loads the settings file into memory for LoadConfigText and holds the rules for single settings.
 * ApplySetting finds the setting by name, passes the value to the matching parser and returns an
 * empty string on success or the reason for refusal, ready to show to the player.
 */
#include "ConfigFile.h"

#include <cstdio>

#include "Timeline.h"
#include "ws.h"

namespace {

// Changes A to Z by hand, so the result does not depend on the locale and other bytes pass
// through.
std::string Lower(const std::string& s) {
    std::string lower;
    for (char c : s) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return lower;
}

// Leaves *out alone for an unknown word, so a refused line keeps the earlier value.
bool ParseYesNo(const std::string& text, int* out) {
    const std::string v = Lower(text);
    if (v == "yes" || v == "true" || v == "on" || v == "1") *out = 1;
    else if (v == "no" || v == "false" || v == "off" || v == "0") *out = 0;
    else return false;
    return true;
}

}  // namespace

// Names must match exactly, lower case included; it is the yes/no and model values that may be in
// any case.
std::string ApplySetting(IniSettings* s, const std::string& name, const std::string& value) {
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
        // Both numbers share one path and differ in their upper limit and the field they fill.
        const bool rewind = name == "rewind_seconds";
        const int most = rewind ? TimelineOptions::kMaxRewindSeconds : TimelineOptions::kMaxRunAhead;
        return ParseWholeNumber(value, 0, most, rewind ? &s->rewindSeconds : &s->runAhead)
                   ? ""
                   : name + ": '" + value + "' is not a whole number from 0 to " + std::to_string(most);
    }
    // The yes/no settings come last, so a null flag means that no group knew the name.
    int* flag = name == "fast_forward_toggle" ? &s->fastForwardToggle
                : name == "integer_scale"     ? &s->integerScale
                : name == "lcd_ghosting"      ? &s->lcdGhosting
                                              : nullptr;
    if (!flag) return "unknown setting '" + name + "'";
    return ParseYesNo(value, flag) ? "" : name + ": '" + value + "' is not yes or no";
}

bool ParseModelName(const std::string& text, int* model) {
    const std::string v = Lower(text);
    if (v == "color" || v == "colour") *model = WS_MODEL_COLOR;
    else if (v == "mono") *model = WS_MODEL_MONO;
    else if (v == "auto") *model = WS_MODEL_AUTO;
    else return false;
    return true;
}

void LoadConfigFile(const std::string& path, InputMap* map, IniSettings* settings,
                    std::vector<std::string>* problems) {
    FILE* file = std::fopen(path.c_str(), "rb");
    // Any failure to open counts as a missing file, a lack of permission included.
    if (!file) return;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) text.append(buf, n);
    std::fclose(file);
    LoadConfigText(text, map, settings, problems);
}
