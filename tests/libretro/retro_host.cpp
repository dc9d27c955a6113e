/*
 * Loads the core once, resolves its entry points into a table of function pointers, and answers
 * its callbacks from the state of a single host object. A test calls Start, then Load, then Run
 * once per frame, and Stop at the end. While the core is inside one of those calls it calls back
 * into the static functions at the bottom, which record what it reports and feed it options and
 * input. Most records pile up from one Start to the next, while the samples last for one Run and
 * the picture until a new one replaces it.
 */
#include "retro_host.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// libretro callbacks carry no user pointer, so they find the host here. It is null until Start,
// and the callbacks use it unchecked.
RetroHost* s_host = nullptr;

template <typename F>
void Bind(void* core, const char* name, F* out, std::string* error) {
    *out = reinterpret_cast<F>(dlsym(core, name));
    // Only the first missing name is kept. Binding goes on after it, and each missing function
    // stays null in the table.
    if (!*out && error->empty()) *error = std::string("the core has no ") + name;
}

}  // namespace

// The multiplication wraps modulo 2^64. With size 0 nothing is read and the starting value comes
// back.
uint64_t HashBytes(const void* data, size_t size) {
    uint64_t h = 1469598103934665603ull;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

RetroHost& RetroHost::Instance() {
    static RetroHost host;
    return host;
}

RetroHost::RetroHost() {
    // RTLD_NOW resolves the core's undefined functions here, so a missing one fails the load
    // instead of a later call.
    void* core = dlopen(ZEB_CORE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!core) {
        loadError = dlerror();
        // The whole table is still null at this point, so loadError must be checked before Start.
        return;
    }
    Bind(core, "retro_set_environment", &api.set_environment, &loadError);
    Bind(core, "retro_set_video_refresh", &api.set_video_refresh, &loadError);
    Bind(core, "retro_set_audio_sample", &api.set_audio_sample, &loadError);
    Bind(core, "retro_set_audio_sample_batch", &api.set_audio_sample_batch, &loadError);
    Bind(core, "retro_set_input_poll", &api.set_input_poll, &loadError);
    Bind(core, "retro_set_input_state", &api.set_input_state, &loadError);
    Bind(core, "retro_init", &api.init, &loadError);
    Bind(core, "retro_deinit", &api.deinit, &loadError);
    Bind(core, "retro_api_version", &api.api_version, &loadError);
    Bind(core, "retro_get_system_info", &api.get_system_info, &loadError);
    Bind(core, "retro_get_system_av_info", &api.get_system_av_info, &loadError);
    Bind(core, "retro_load_game", &api.load_game, &loadError);
    Bind(core, "retro_unload_game", &api.unload_game, &loadError);
    Bind(core, "retro_run", &api.run, &loadError);
    Bind(core, "retro_reset", &api.reset, &loadError);
    Bind(core, "retro_serialize_size", &api.serialize_size, &loadError);
    Bind(core, "retro_serialize", &api.serialize, &loadError);
    Bind(core, "retro_unserialize", &api.unserialize, &loadError);
    Bind(core, "retro_get_memory_data", &api.get_memory_data, &loadError);
    Bind(core, "retro_get_memory_size", &api.get_memory_size, &loadError);
}

// saveDir, bitmasks and optionsVersion survive this, but videoEnabled goes back to true and
// options set earlier are dropped, so change those two after Start.
void RetroHost::Start() {
    // Must come before set_environment, because a core may call the environment callback from
    // inside it.
    s_host = this;
    log.clear();
    optionKeys.clear();
    variables.clear();
    options.clear();
    optionsUpdated = false;
    pixelFormat = -1;
    rotations.clear();
    geometries.clear();
    avChanges.clear();
    inputNames.clear();
    memoryMap.clear();
    memorySpaces.clear();
    inputPolls = framesShown = framesWithoutPicture = 0;
    videoEnabled = true;
    frame.clear();
    samples.clear();
    width = height = 0;
    pad_ = 0;
    rightX_ = rightY_ = 0;
    api.set_environment(Environment);
    api.set_video_refresh(Video);
    api.set_audio_sample(AudioSample);
    api.set_audio_sample_batch(AudioBatch);
    api.set_input_poll(InputPoll);
    api.set_input_state(InputState);
    api.init();
}

void RetroHost::Stop() {
    api.unload_game();
    api.deinit();
}

bool RetroHost::Load(const std::vector<uint8_t>& image, const char* path) {
    // The content stays with the frontend while the game runs.
    content_ = image;
    // Both copies are members so that the pointers in info stay valid after this call returns. The
    // path is only handed on, not opened here.
    contentPath_ = path;
    retro_game_info info{contentPath_.c_str(), content_.data(), content_.size(), nullptr};
    return api.load_game(&info);
}

bool RetroHost::LoadNull() {
    retro_game_info info{"/games/unreadable.ws", nullptr, 0, nullptr};
    return api.load_game(&info);
}

// The input is stored first because the core reads it through InputState during api.run. The frame
// is not cleared, so a run without a picture leaves the previous one.
void RetroHost::Run(uint32_t pad, int16_t rightX, int16_t rightY) {
    pad_ = pad;
    rightX_ = rightX;
    rightY_ = rightY;
    samples.clear();
    api.run();
}

void RetroHost::SetOption(const std::string& key, const std::string& value) {
    options[key] = value;
    optionsUpdated = true;
}

// An empty vector means that the core refused to save.
std::vector<uint8_t> RetroHost::Serialize() {
    std::vector<uint8_t> state(api.serialize_size());
    if (!api.serialize(state.data(), state.size())) state.clear();
    return state;
}

bool RetroHost::Unserialize(const std::vector<uint8_t>& state) { return api.unserialize(state.data(), state.size()); }

uint8_t* RetroHost::Memory(unsigned id, size_t* size) {
    *size = api.get_memory_size(id);
    return static_cast<uint8_t*>(api.get_memory_data(id));
}

// Width and height do not enter the hash: only the pixels do. sizeof does not evaluate frame[0],
// so an empty frame can be hashed too.
uint64_t RetroHost::FrameHash() const { return HashBytes(frame.data(), frame.size() * sizeof frame[0]); }
uint64_t RetroHost::SampleHash() const { return HashBytes(samples.data(), samples.size() * sizeof samples[0]); }

// The type behind data depends on cmd. False tells the core that a request is refused or
// unsupported.
bool RetroHost::Environment(unsigned cmd, void* data) {
    RetroHost& h = *s_host;
    switch (cmd) {
        case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
            static_cast<retro_log_callback*>(data)->log = Log;
            return true;
        case RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION:
            *static_cast<unsigned*>(data) = h.optionsVersion;
            return true;
        case RETRO_ENVIRONMENT_SET_VARIABLES:
            h.optionKeys.clear();
            h.variables.clear();
            // The list ends at a null key. The values are only recorded, not parsed into options,
            // so GET_VARIABLE finds nothing until SetOption is called.
            for (const auto* v = static_cast<const retro_variable*>(data); v->key; ++v) {
                h.optionKeys.push_back(v->key);
                h.variables.push_back(v->value);
            }
            return true;
        case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2: {
            if (h.optionsVersion < 2) return false;
            const auto* o = static_cast<const retro_core_options_v2*>(data);
            h.optionKeys.clear();
            for (const retro_core_option_v2_definition* d = o->definitions; d->key; ++d) {
                h.optionKeys.push_back(d->key);
                // A value already set wins over the default, so declaring the options again does
                // not undo SetOption.
                if (!h.options.count(d->key)) h.options[d->key] = d->default_value;
            }
            return true;
        }
        case RETRO_ENVIRONMENT_GET_VARIABLE: {
            auto* v = static_cast<retro_variable*>(data);
            const auto it = h.options.find(v->key);
            // The core gets a pointer into the map's own string, good until that option is set
            // again or Start clears the map.
            v->value = it == h.options.end() ? nullptr : it->second.c_str();
            return it != h.options.end();
        }
        case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE:
            *static_cast<bool*>(data) = h.optionsUpdated;
            // Reading the flag clears it, so several SetOption calls between two queries are
            // reported as one update.
            h.optionsUpdated = false;
            return true;
        case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
            h.pixelFormat = *static_cast<const retro_pixel_format*>(data);
            // Only RGB565 is accepted, since Video copies two bytes per pixel. A refused format is
            // still recorded.
            return h.pixelFormat == RETRO_PIXEL_FORMAT_RGB565;
        case RETRO_ENVIRONMENT_SET_ROTATION:
            h.rotations.push_back(*static_cast<const unsigned*>(data));
            return true;
        case RETRO_ENVIRONMENT_SET_GEOMETRY:
            h.geometries.push_back(*static_cast<const retro_game_geometry*>(data));
            return true;
        case RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO:
            h.avChanges.push_back(*static_cast<const retro_system_av_info*>(data));
            return true;
        case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
            h.inputNames.clear();
            for (const auto* d = static_cast<const retro_input_descriptor*>(data); d->description; ++d)
                h.inputNames.push_back(d->description);
            return true;
        case RETRO_ENVIRONMENT_GET_INPUT_BITMASKS:
            // The answer is the return value alone; data is not touched.
            return h.bitmasks;
        case RETRO_ENVIRONMENT_SET_MEMORY_MAPS: {
            const auto* map = static_cast<const retro_memory_map*>(data);
            h.memoryMap.assign(map->descriptors, map->descriptors + map->num_descriptors);
            h.memorySpaces.clear();
            // The names are copied as strings because the descriptors keep pointing at the core's
            // own.
            for (const retro_memory_descriptor& d : h.memoryMap) h.memorySpaces.push_back(d.addrspace ? d.addrspace : "");
            return true;
        }
        // Bit 0 is video and bit 1 audio: the answer is 3 normally and 2 with video off, so sound
        // is asked for either way.
        case RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE:
            *static_cast<int*>(data) = (h.videoEnabled ? 1 : 0) | 2;
            return true;
        case RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY:
            *static_cast<const char**>(data) = h.saveDir.empty() ? nullptr : h.saveDir.c_str();
            return !h.saveDir.empty();
        default:
            return false;
    }
}

void RetroHost::Video(const void* data, unsigned width, unsigned height, size_t pitch) {
    RetroHost& h = *s_host;
    ++h.framesShown;
    if (!data) {  // the last frame again
        ++h.framesWithoutPicture;
        return;
    }
    h.width = width;
    h.height = height;
    h.frame.resize(size_t(width) * height);
    // Pitch is in bytes and may exceed the row. With width 224 and pitch 512, row 2 is read from
    // byte 1024 and lands at pixel 448.
    for (unsigned y = 0; y < height; ++y)
        std::memcpy(&h.frame[size_t(y) * width], static_cast<const uint8_t*>(data) + y * pitch, width * 2);
}

// A frame here is a left and right pair, so 100 frames append 200 values. Returning frames says
// that all were taken.
size_t RetroHost::AudioBatch(const int16_t* data, size_t frames) {
    s_host->samples.insert(s_host->samples.end(), data, data + frames * 2);
    return frames;
}

void RetroHost::AudioSample(int16_t left, int16_t right) {
    s_host->samples.push_back(left);
    s_host->samples.push_back(right);
}

void RetroHost::InputPoll() { ++s_host->inputPolls; }

int16_t RetroHost::InputState(unsigned port, unsigned device, unsigned index, unsigned id) {
    const RetroHost& h = *s_host;
    if (port != 0) return 0;
    // Tested before the single buttons, whose id < 16 check would answer the mask with 0. Button
    // 15 becomes the sign bit: pad 0x8000 returns -32768.
    if (device == RETRO_DEVICE_JOYPAD && id == RETRO_DEVICE_ID_JOYPAD_MASK)
        return h.bitmasks ? static_cast<int16_t>(h.pad_) : 0;
    // With pad 0x0101, ids 0 and 8 give 1 and id 1 gives 0. The bound also keeps the shift within
    // the pad's width.
    if (device == RETRO_DEVICE_JOYPAD) return id < 16 ? (h.pad_ >> id) & 1 : 0;
    if (device == RETRO_DEVICE_ANALOG && index == RETRO_DEVICE_INDEX_ANALOG_RIGHT)
        return id == RETRO_DEVICE_ID_ANALOG_X ? h.rightX_ : id == RETRO_DEVICE_ID_ANALOG_Y ? h.rightY_ : 0;
    return 0;
}

// Messages longer than 2047 characters are cut, and vsnprintf still ends them with a null.
void RetroHost::Log(retro_log_level level, const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    s_host->log.push_back({level, text});
}
