// The console as a libretro core: one retro_run is one console frame. The
// frontend keeps the window, sound, input, battery saves and states; the
// core keeps only the console's own EEPROM, in the frontend's save folder.
#include <libretro.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Archive.h"
#include "CoreOptions.h"
#include "MachineState.h"
#include "Orientation.h"
#include "Picture.h"
#include "SaveStore.h"
#include "Version.h"
#include "ws.h"
#include "ws_ports.h"

namespace {

constexpr int kWidth = WS_SCREEN_WIDTH;
constexpr int kHeight = WS_SCREEN_HEIGHT;
constexpr float kAspect = float(kWidth) / kHeight;
// The mono console has 16 KiB of internal RAM, the Color 64 KiB.
constexpr size_t kMonoRam = 0x4000;
// Addresses 0x00000-0x0FFFF are internal RAM and 0x10000-0x1FFFF the SRAM
// window: the top four of the 20 address lines pick the bank.
constexpr size_t kBankSelect = 0xF0000;
constexpr size_t kSramWindow = 0x10000;
// A stick pushed this far counts as a press, as in the desktop app.
constexpr int kStickThreshold = 16384;

retro_environment_t s_env;
retro_video_refresh_t s_video;
retro_audio_sample_batch_t s_audioBatch;
retro_input_poll_t s_inputPoll;
retro_input_state_t s_inputState;
retro_log_printf_t s_log;

struct Binding {
    unsigned id;
    int button;
    const char* name;
};

// The RetroPad's A and B sit like the console's (B lower left of A); north
// and west are Y1 and Y4 as on the app's controllers, which in a vertical
// game are the X pad's top and left buttons.
const Binding kPad[] = {
    {RETRO_DEVICE_ID_JOYPAD_UP, WS_BUTTON_X1, "X1"},    {RETRO_DEVICE_ID_JOYPAD_RIGHT, WS_BUTTON_X2, "X2"},
    {RETRO_DEVICE_ID_JOYPAD_DOWN, WS_BUTTON_X3, "X3"},  {RETRO_DEVICE_ID_JOYPAD_LEFT, WS_BUTTON_X4, "X4"},
    {RETRO_DEVICE_ID_JOYPAD_X, WS_BUTTON_Y1, "Y1"},     {RETRO_DEVICE_ID_JOYPAD_R, WS_BUTTON_Y2, "Y2"},
    {RETRO_DEVICE_ID_JOYPAD_L, WS_BUTTON_Y3, "Y3"},     {RETRO_DEVICE_ID_JOYPAD_Y, WS_BUTTON_Y4, "Y4"},
    {RETRO_DEVICE_ID_JOYPAD_A, WS_BUTTON_A, "A"},       {RETRO_DEVICE_ID_JOYPAD_B, WS_BUTTON_B, "B"},
    {RETRO_DEVICE_ID_JOYPAD_START, WS_BUTTON_START, "START"},
};

struct Game {
    bool loaded = false;
    CoreSettings settings;
    StateIdentity identity;
    size_t stateSize = 0;
    bool vertical = false;    // as the header and the orientation icons say
    unsigned rotation = 0;    // the quarter turns last asked of the frontend
    bool turned = false;      // the frontend shows the picture a quarter turned
    int frameLines = WS_LINES_PER_FRAME;
    BatteryFile consoleEeprom;
    uint32_t playedUs = 0;    // the console's time run, which bounds the EEPROM file's age
};

Game s_game;
bool s_bitmasks = false;
uint16_t s_picture[kWidth * kHeight];
std::vector<int16_t> s_samples;
retro_memory_descriptor s_descriptors[3];

// The frontend's log, or standard error for a frontend without one.
[[gnu::format(printf, 2, 3)]] void Log(retro_log_level level, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (s_log) s_log(level, "[zebwin] %s\n", text);
    else std::fprintf(stderr, "[zebwin] %s\n", text);
}

// The machine's own lines are for debugging; they end in their newlines.
void LogFromMachine(void*, const char* text) {
    if (s_log) s_log(RETRO_LOG_DEBUG, "%s", text);
}

void TakeSamples(void*, const int16_t* stereo, uint32_t frames) {
    s_samples.insert(s_samples.end(), stereo, stereo + size_t(frames) * 2);
}

double FramesPerSecond(int lines) { return double(WS_CPU_HZ) / (double(WS_CYCLES_PER_LINE) * lines); }

void FillAvInfo(retro_system_av_info* info) {
    *info = retro_system_av_info{};
    info->geometry.base_width = kWidth;
    info->geometry.base_height = kHeight;
    // Room for the picture either way up.
    info->geometry.max_width = kWidth;
    info->geometry.max_height = kWidth;
    info->geometry.aspect_ratio = s_game.turned ? 1.0f / kAspect : kAspect;
    info->timing.fps = FramesPerSecond(s_game.frameLines);
    info->timing.sample_rate = WS_AUDIO_RATE;
}

// Asks the frontend to turn the picture as the setting and the game want:
// always for a new game, afterwards when the turn changes. The aspect ratio
// is the shape the player sees, so a turned picture's is the inverse;
// geometry may only change from retro_run.
void TurnPicture(bool atLoad) {
    unsigned rotation = static_cast<unsigned>(TurnFor(s_game.settings.rotate, s_game.vertical));
    if (!atLoad && rotation == s_game.rotation) return;
    s_game.rotation = rotation;
    const bool turned = s_env(RETRO_ENVIRONMENT_SET_ROTATION, &rotation) && rotation % 2 == 1;
    if (turned == s_game.turned) return;
    s_game.turned = turned;
    if (atLoad) return;
    retro_system_av_info info;
    FillAvInfo(&info);
    s_env(RETRO_ENVIRONMENT_SET_GEOMETRY, &info.geometry);
}

size_t InternalRamSize() { return s_game.identity.model ? sizeof ws_internal_ram : kMonoRam; }

void DeclareInput() {
    static retro_input_descriptor descriptors[sizeof kPad / sizeof kPad[0] + 3];
    size_t n = 0;
    for (const Binding& b : kPad) descriptors[n++] = {0, RETRO_DEVICE_JOYPAD, 0, b.id, b.name};
    descriptors[n++] = {0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_RIGHT, RETRO_DEVICE_ID_ANALOG_X, "Y4 / Y2"};
    descriptors[n++] = {0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_RIGHT, RETRO_DEVICE_ID_ANALOG_Y, "Y1 / Y3"};
    descriptors[n] = {0, 0, 0, 0, nullptr};
    s_env(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, descriptors);
    s_bitmasks = s_env(RETRO_ENVIRONMENT_GET_INPUT_BITMASKS, nullptr);
}

// Internal RAM and SRAM where the CPU sees them; an EEPROM, which the CPU
// reaches only through ports, as an address space of its own. The SRAM
// window shows bank 0 of a larger SRAM (port 0xC1 picks the others).
void DeclareMemoryMap() {
    unsigned n = 0;
    retro_memory_descriptor* d = s_descriptors;
    d[n] = retro_memory_descriptor{};
    d[n].flags = RETRO_MEMDESC_SYSTEM_RAM;
    d[n].ptr = ws_internal_ram;
    d[n].select = kBankSelect;
    d[n].len = InternalRamSize();
    ++n;
    const WsMemoryView battery = ws_battery_memory();
    if (battery.size > 0) {
        d[n] = retro_memory_descriptor{};
        d[n].flags = RETRO_MEMDESC_SAVE_RAM;
        d[n].ptr = battery.data;
        d[n].len = battery.size;
        if (battery.data == ws_sram) {
            d[n].start = kSramWindow;
            d[n].select = kBankSelect;
        } else {
            d[n].addrspace = "EEPROM";
        }
        ++n;
    }
    retro_memory_map map{s_descriptors, n};
    s_env(RETRO_ENVIRONMENT_SET_MEMORY_MAPS, &map);
}

void OpenConsoleEeprom() {
    s_game.consoleEeprom = BatteryFile();
    const WsMemoryView eeprom = ws_console_eeprom();
    const char* dir = nullptr;
    if (!s_env(RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY, &dir) || !dir || !*dir) {
        Log(RETRO_LOG_WARN, "the frontend names no save folder: the console's own EEPROM is not kept");
        return;
    }
    std::string message;
    s_game.consoleEeprom.Open(std::string(dir) + "/" + ConsoleEepromFileName(s_game.identity.model), eeprom.data,
                              eeprom.size, &message);
    if (!message.empty()) Log(RETRO_LOG_WARN, "%s", message.c_str());
}

void FlushConsoleEeprom() {
    std::string message;
    if (!s_game.consoleEeprom.Flush(&message)) Log(RETRO_LOG_WARN, "%s", message.c_str());
}

void ApplyOptions(bool running) {
    const CoreSettings now = ReadCoreOptions(s_env);
    if (running && now.model != s_game.settings.model)
        Log(RETRO_LOG_INFO, "the console model changes when the game starts again");
    const int model = running ? s_game.settings.model : now.model;
    const RotateSetting rotate = s_game.settings.rotate;
    s_game.settings = now;
    s_game.settings.model = model;
    ws_set_color_scheme(now.monoColors);
    ws_set_audio_output(now.speaker);
    if (running && now.rotate != rotate) TurnPicture(false);
}

uint32_t ReadPad() {
    uint32_t held = 0;
    if (s_bitmasks) {
        const uint16_t bits = static_cast<uint16_t>(s_inputState(0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_MASK));
        for (const Binding& b : kPad)
            if (bits & (1u << b.id)) held |= 1u << b.button;
    } else {
        for (const Binding& b : kPad)
            if (s_inputState(0, RETRO_DEVICE_JOYPAD, 0, b.id)) held |= 1u << b.button;
    }
    const int x = s_inputState(0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_RIGHT, RETRO_DEVICE_ID_ANALOG_X);
    const int y = s_inputState(0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_RIGHT, RETRO_DEVICE_ID_ANALOG_Y);
    if (y <= -kStickThreshold) held |= 1u << WS_BUTTON_Y1;
    if (x >= kStickThreshold) held |= 1u << WS_BUTTON_Y2;
    if (y >= kStickThreshold) held |= 1u << WS_BUTTON_Y3;
    if (x <= -kStickThreshold) held |= 1u << WS_BUTTON_Y4;
    return held;
}

// The frontend may take the samples in pieces.
void HandOutSamples() {
    const size_t frames = s_samples.size() / 2;
    for (size_t done = 0; done < frames;) {
        const size_t taken = s_audioBatch(s_samples.data() + done * 2, frames - done);
        if (taken == 0) break;
        done += taken;
    }
}

// A game that changes its last line (port 0x16) changes the frame rate.
void FollowFrameLength() {
    const int lines = ws_frame_lines();
    if (lines == s_game.frameLines) return;
    s_game.frameLines = lines;
    retro_system_av_info info;
    FillAvInfo(&info);
    s_env(RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO, &info);
}

std::string ContentName(const retro_game_info* game) {
    if (!game || !game->path || !*game->path) return "the cartridge";
    const std::string path = game->path;
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

RETRO_API unsigned retro_api_version() { return RETRO_API_VERSION; }

RETRO_API void retro_set_environment(retro_environment_t env) {
    s_env = env;
    retro_log_callback log{};
    if (env(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &log)) s_log = log.log;
    DeclareCoreOptions(env);
}

RETRO_API void retro_set_video_refresh(retro_video_refresh_t cb) { s_video = cb; }
RETRO_API void retro_set_audio_sample(retro_audio_sample_t) {}
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t cb) { s_audioBatch = cb; }
RETRO_API void retro_set_input_poll(retro_input_poll_t cb) { s_inputPoll = cb; }
RETRO_API void retro_set_input_state(retro_input_state_t cb) { s_inputState = cb; }

RETRO_API void retro_init() {
    WsCallbacks callbacks;
    callbacks.log = LogFromMachine;
    callbacks.audio = TakeSamples;
    ws_set_callbacks(callbacks);
    // One frame's samples, with room for a long frame (port 0x16).
    s_samples.reserve(size_t(WS_AUDIO_RATE) * 2 / 18);
}

RETRO_API void retro_deinit() {
    retro_unload_game();
    ws_set_callbacks(WsCallbacks{});
    std::vector<int16_t>().swap(s_samples);
}

RETRO_API void retro_get_system_info(retro_system_info* info) {
    *info = retro_system_info{};
    info->library_name = "zebwin";
    info->library_version = ZEBWIN_VERSION;
    info->valid_extensions = "ws|wsc|zip|7z|gz";
    info->need_fullpath = false;
    // Archives are read here, their first cartridge played.
    info->block_extract = true;
}

RETRO_API void retro_get_system_av_info(retro_system_av_info* info) { FillAvInfo(info); }

RETRO_API void retro_set_controller_port_device(unsigned, unsigned) {}

RETRO_API bool retro_load_game(const retro_game_info* game) {
    retro_unload_game();
    const std::string name = ContentName(game);
    if (!game || !game->data) {
        Log(RETRO_LOG_ERROR, "cannot load %s: the frontend could not read it", name.c_str());
        return false;
    }
    // The path's name says whether the bytes are an archive.
    CartridgeImage image;
    std::string error;
    if (!ReadCartridgeBytes(static_cast<const uint8_t*>(game->data), game->size, game->path ? game->path : "", &image,
                            &error)) {
        Log(RETRO_LOG_ERROR, "cannot load %s", error.c_str());
        return false;
    }
    if (image.bytes.size() < sizeof(WsCartHeader::raw) || image.bytes.size() > UINT32_MAX) {
        Log(RETRO_LOG_ERROR, "cannot load %s: %zu bytes is no cartridge image", name.c_str(), image.bytes.size());
        return false;
    }
    retro_pixel_format format = RETRO_PIXEL_FORMAT_RGB565;
    if (!s_env(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format)) {
        Log(RETRO_LOG_ERROR, "cannot load %s: the frontend does not show RGB565 pictures", name.c_str());
        return false;
    }
    ApplyOptions(false);
    if (!ws_load(image.bytes.data(), static_cast<uint32_t>(image.bytes.size()), s_game.settings.model)) {
        Log(RETRO_LOG_ERROR, "cannot load %s: out of memory", name.c_str());
        return false;
    }
    s_game.identity = CurrentStateIdentity();
    s_game.stateSize = SaveMachineState(s_game.identity).size();
    s_game.frameLines = ws_frame_lines();
    s_game.vertical = ws_rom_is_rotated() != 0;
    s_game.turned = false;
    TurnPicture(true);
    DeclareInput();
    DeclareMemoryMap();
    OpenConsoleEeprom();
    s_game.loaded = true;
    return true;
}

RETRO_API bool retro_load_game_special(unsigned, const retro_game_info*, size_t) { return false; }

RETRO_API void retro_unload_game() {
    if (!s_game.loaded) return;
    FlushConsoleEeprom();
    ws_unload();
    s_game = Game();
}

RETRO_API void retro_reset() {
    if (!s_game.loaded) return;
    FlushConsoleEeprom();
    ws_reset();
    s_game.vertical = ws_rom_is_rotated() != 0;
    TurnPicture(false);
}

RETRO_API void retro_run() {
    if (!s_game.loaded || !s_video || !s_audioBatch || !s_inputPoll || !s_inputState) return;
    bool updated = false;
    if (s_env(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &updated) && updated) ApplyOptions(true);
    // Games that switch between held vertically and horizontally.
    const bool vertical = FollowOrientationIcons(s_game.vertical, ws_ports[WS_PORT_LCD_ICONS]);
    if (vertical != s_game.vertical) {
        s_game.vertical = vertical;
        TurnPicture(false);
    }
    s_inputPoll();
    const uint32_t held = ReadPad();
    ws_set_buttons(s_game.vertical ? VerticalButtons(held) : held);

    // A frame nobody sees (run-ahead, frame skipping) is not drawn: the next
    // drawn frame draws every line anew.
    int enabled = 1;
    const bool show = !s_env(RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE, &enabled) || (enabled & 1);
    s_samples.clear();
    ws_run_frame(show);
    if (show) {
        Rgb555ToRgb565(ws_frame_buffer(), s_picture, kWidth * kHeight);
        s_video(s_picture, kWidth, kHeight, kWidth * sizeof s_picture[0]);
    } else {
        s_video(nullptr, kWidth, kHeight, 0);
    }
    HandOutSamples();
    FollowFrameLength();

    std::string message;
    s_game.playedUs += uint32_t(uint64_t(s_game.frameLines) * WS_CYCLES_PER_LINE * 1000000 / WS_CPU_HZ);
    if (!s_game.consoleEeprom.Tick(s_game.playedUs, &message) && !message.empty())
        Log(RETRO_LOG_WARN, "%s", message.c_str());
}

RETRO_API size_t retro_serialize_size() { return s_game.loaded ? s_game.stateSize : 0; }

RETRO_API bool retro_serialize(void* data, size_t size) {
    if (!s_game.loaded || size < s_game.stateSize) return false;
    const std::vector<uint8_t> bytes = SaveMachineState(s_game.identity);
    std::memcpy(data, bytes.data(), bytes.size());
    return true;
}

RETRO_API bool retro_unserialize(const void* data, size_t size) {
    if (!s_game.loaded || !data) return false;
    // A frontend may hand back a larger buffer than the state.
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const std::vector<uint8_t> state(bytes, bytes + (size < s_game.stateSize ? size : s_game.stateSize));
    std::string error;
    if (!LoadMachineState(state, s_game.identity, &error)) {
        Log(RETRO_LOG_ERROR, "state not loaded: %s", error.c_str());
        return false;
    }
    return true;
}

RETRO_API void retro_cheat_reset() {}
RETRO_API void retro_cheat_set(unsigned, bool, const char*) {}

RETRO_API unsigned retro_get_region() { return RETRO_REGION_NTSC; }

RETRO_API void* retro_get_memory_data(unsigned id) {
    if (!s_game.loaded) return nullptr;
    if (id == RETRO_MEMORY_SAVE_RAM) return ws_battery_memory().data;
    if (id == RETRO_MEMORY_SYSTEM_RAM) return ws_internal_ram;
    return nullptr;
}

RETRO_API size_t retro_get_memory_size(unsigned id) {
    if (!s_game.loaded) return 0;
    if (id == RETRO_MEMORY_SAVE_RAM) return ws_battery_memory().size;
    if (id == RETRO_MEMORY_SYSTEM_RAM) return InternalRamSize();
    return 0;
}
