/*
 * Keeps the core's options in a single table and uses it both ways: declaring turns the rows into
 * what the frontend displays, and reading matches the frontend's strings against the same rows to
 * get integer settings. The declaration takes the struct form or the older text form, depending on
 * the version the frontend reports. Settings are not cached here, so each read asks the frontend
 * again.
 */
#include "CoreOptions.h"

#include <cstring>
#include <string>

namespace {

struct Choice {
    const char* value;
    const char* label;
    int setting;
};

struct Option {
    const char* key;
    const char* desc;
    const char* info;
    Choice choices[4];  // ends at a null value; the first is the default
};

// ReadCoreOptions picks rows by position, so a row moved or inserted here needs its index changed
// there.
const Option kOptions[] = {
    {"zebwin_model", "Console model (restart)",
     "The console the game runs on. A colour game asks for a WonderSwan Color; 'From the cartridge' follows "
     "its header. Takes effect when a game starts.",
     {{"color", "WonderSwan Color", WS_MODEL_COLOR},
      {"mono", "WonderSwan", WS_MODEL_MONO},
      {"auto", "From the cartridge", WS_MODEL_AUTO}}},
    {"zebwin_mono_colors", "Mono picture colours", "The shades a black-and-white game is shown in.",
     {{"grey", "Grey", 0}, {"amber", "Amber", 1}, {"green", "Green", 2}}},
    {"zebwin_sound_output", "Sound output",
     "Headphones: stereo, with Hyper Voice, when the game uses them. Speaker: the console's own mono speaker.",
     {{"headphones", "Headphones", 0}, {"speaker", "Speaker", 1}}},
    {"zebwin_rotation", "Rotation",
     "Auto turns the picture of a game held vertically a quarter turn, as the game's header or its "
     "orientation icons ask.",
     {{"auto", "Auto", static_cast<int>(RotateSetting::Auto)}, {"off", "Off", static_cast<int>(RotateSetting::Deg0)}}},
};
constexpr int kOptionCount = sizeof kOptions / sizeof kOptions[0];

// The setting the frontend's value names, or the option's default.
int Setting(retro_environment_t env, const Option& option) {
    // The value starts null, so a frontend that accepts the call but has nothing stored for the
    // key still leads to the default.
    retro_variable variable{option.key, nullptr};
    if (env(RETRO_ENVIRONMENT_GET_VARIABLE, &variable) && variable.value)
        for (const Choice& c : option.choices)
            if (c.value && std::strcmp(c.value, variable.value) == 0) return c.setting;
    return option.choices[0].setting;
}

void DeclareV2(retro_environment_t env) {
    static retro_core_option_v2_definition definitions[kOptionCount + 1];
    for (int i = 0; i < kOptionCount; ++i) {
        const Option& o = kOptions[i];
        retro_core_option_v2_definition& d = definitions[i];
        d = retro_core_option_v2_definition{};
        d.key = o.key;
        d.desc = o.desc;
        d.info = o.info;
        // The reset above leaves the unused values null, which ends the list for the frontend.
        for (int c = 0; c < 4 && o.choices[c].value; ++c) d.values[c] = {o.choices[c].value, o.choices[c].label};
        d.default_value = o.choices[0].value;
    }
    definitions[kOptionCount] = retro_core_option_v2_definition{};
    static retro_core_options_v2 options{nullptr, definitions};
    env(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2, &options);
}

// Frontends older than the option structs: "Description; first|second".
void DeclareVariables(retro_environment_t env) {
    static std::string texts[kOptionCount];
    static retro_variable variables[kOptionCount + 1];
    for (int i = 0; i < kOptionCount; ++i) {
        const Option& o = kOptions[i];
        texts[i] = std::string(o.desc) + "; ";
        // The sound row becomes "Sound output; headphones|speaker". This form has no field for a
        // default: the frontend takes the first value, which is choices[0] here too. The labels
        // are not sent.
        for (int c = 0; c < 4 && o.choices[c].value; ++c) texts[i] += (c ? "|" : "") + std::string(o.choices[c].value);
        variables[i] = {o.key, texts[i].c_str()};
    }
    variables[kOptionCount] = {nullptr, nullptr};
    env(RETRO_ENVIRONMENT_SET_VARIABLES, variables);
}

}  // namespace

void DeclareCoreOptions(retro_environment_t env) {
    // Stays 0 if the frontend does not know the query, so that case and version 1 both take the
    // text form.
    unsigned version = 0;
    if (env(RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION, &version) && version >= 2) DeclareV2(env);
    else DeclareVariables(env);
}

CoreSettings ReadCoreOptions(retro_environment_t env) {
    CoreSettings s;
    s.model = Setting(env, kOptions[0]);
    s.monoColors = Setting(env, kOptions[1]);
    s.speaker = Setting(env, kOptions[2]);
    s.rotate = static_cast<RotateSetting>(Setting(env, kOptions[3]));
    return s;
}
