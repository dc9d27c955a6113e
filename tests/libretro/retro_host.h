// A small libretro frontend for the tests: it loads a core with dlopen and
// drives it through the libretro API alone, recording what the core asks
// of it and what it hands out.
#pragma once
#include <libretro.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct LogLine {
    retro_log_level level;
    std::string text;
};

class RetroHost {
public:
    // The core's callbacks are plain functions: one host per process, and
    // the core stays loaded until the process ends.
    static RetroHost& Instance();

    // retro_set_environment and retro_init; Stop: unload and retro_deinit.
    // Everything recorded is cleared, the options go back to their defaults.
    void Start();
    void Stop();

    bool Load(const std::vector<uint8_t>& image, const char* path = "cart.ws");
    bool LoadNull();
    void Unload() { api.unload_game(); }
    // One retro_run with these RetroPad buttons (bits by RETRO_DEVICE_ID_JOYPAD_*)
    // and the right stick.
    void Run(uint32_t pad = 0, int16_t rightX = 0, int16_t rightY = 0);
    // Sets an option; the core hears of it at its next retro_run.
    void SetOption(const std::string& key, const std::string& value);
    std::vector<uint8_t> Serialize();
    bool Unserialize(const std::vector<uint8_t>& state);
    // The core's memory as retro_get_memory_data / _size show it.
    uint8_t* Memory(unsigned id, size_t* size);

    uint64_t FrameHash() const;
    uint64_t SampleHash() const;

    struct Api {
        void (*set_environment)(retro_environment_t);
        void (*set_video_refresh)(retro_video_refresh_t);
        void (*set_audio_sample)(retro_audio_sample_t);
        void (*set_audio_sample_batch)(retro_audio_sample_batch_t);
        void (*set_input_poll)(retro_input_poll_t);
        void (*set_input_state)(retro_input_state_t);
        void (*init)();
        void (*deinit)();
        unsigned (*api_version)();
        void (*get_system_info)(retro_system_info*);
        void (*get_system_av_info)(retro_system_av_info*);
        bool (*load_game)(const retro_game_info*);
        void (*unload_game)();
        void (*run)();
        void (*reset)();
        size_t (*serialize_size)();
        bool (*serialize)(void*, size_t);
        bool (*unserialize)(const void*, size_t);
        void* (*get_memory_data)(unsigned);
        size_t (*get_memory_size)(unsigned);
    } api{};

    // Set before Start.
    std::string saveDir;
    bool bitmasks = true;
    // What GET_CORE_OPTIONS_VERSION answers; 0 takes SET_VARIABLES.
    unsigned optionsVersion = 2;
    // GET_AUDIO_VIDEO_ENABLE's video bit: off while frames are run unseen.
    bool videoEnabled = true;

    // What the core did.
    std::string loadError;  // dlopen's, when the core did not load
    std::vector<LogLine> log;
    std::vector<std::string> optionKeys;  // in the order declared
    std::vector<std::string> variables;   // SET_VARIABLES' "Description; a|b|c"
    std::map<std::string, std::string> options;
    bool optionsUpdated = false;
    int pixelFormat = -1;
    std::vector<unsigned> rotations;
    std::vector<retro_game_geometry> geometries;
    std::vector<retro_system_av_info> avChanges;
    std::vector<std::string> inputNames;
    std::vector<retro_memory_descriptor> memoryMap;
    std::vector<std::string> memorySpaces;  // each descriptor's addrspace, "" for none
    int inputPolls = 0;
    int framesShown = 0;
    int framesWithoutPicture = 0;  // video callbacks with no data

    // The last retro_run's picture (RGB565, pitch removed) and samples.
    std::vector<uint16_t> frame;
    unsigned width = 0, height = 0;
    std::vector<int16_t> samples;

private:
    RetroHost();
    static bool Environment(unsigned cmd, void* data);
    static void Video(const void* data, unsigned width, unsigned height, size_t pitch);
    static size_t AudioBatch(const int16_t* data, size_t frames);
    static void AudioSample(int16_t left, int16_t right);
    static void InputPoll();
    static int16_t InputState(unsigned port, unsigned device, unsigned index, unsigned id);
    static void Log(retro_log_level level, const char* format, ...);

    std::vector<uint8_t> content_;
    std::string contentPath_;
    uint32_t pad_ = 0;
    int16_t rightX_ = 0, rightY_ = 0;
};

// FNV-1a over bytes.
uint64_t HashBytes(const void* data, size_t size);
