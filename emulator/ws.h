// The machine's boundary: what every program that runs a console uses (the
// application, tools, tests, benchmarks, fuzzers). The core reaches its
// frontend only through the callbacks it is given here.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ws_state.h"

enum WsModel { WS_MODEL_MONO = 0, WS_MODEL_COLOR = 1, WS_MODEL_AUTO = 2 };

// Bit numbers of ws_set_buttons' mask, and indexes of ws_buttons: the
// console's keys as printed on it held horizontally (1 up, 2 right, 3 down,
// 4 left). Turning them for a game held vertically is the frontend's job.
enum WsButton {
    WS_BUTTON_X1, WS_BUTTON_X2, WS_BUTTON_X3, WS_BUTTON_X4, WS_BUTTON_A, WS_BUTTON_B, WS_BUTTON_START,
    WS_BUTTON_Y1, WS_BUTTON_Y2, WS_BUTTON_Y3, WS_BUTTON_Y4,
    WS_BUTTON_COUNT
};

struct WsCallbacks {
    void* user = nullptr;
    // One formatted piece of the log, newlines included.
    void (*log)(void* user, const char* text) = nullptr;
    // Interleaved left/right 16-bit samples at WS_AUDIO_RATE frames per
    // second: what the console mixed during one ws_run_frame, at its end.
    void (*audio)(void* user, const int16_t* stereo, uint32_t frames) = nullptr;
    // A byte that left through the serial port, and the cycle of the
    // running ws_run_frame at which its last bit went out. It gets its own
    // user, so the cable can live apart from the sound.
    void (*serial)(void* serial_user, uint8_t byte, uint32_t cycle) = nullptr;
    void* serial_user = nullptr;
};

constexpr uint32_t WS_AUDIO_RATE = 24000;

// Replaces the callbacks; the default writes no log and plays nothing.
void ws_set_callbacks(const WsCallbacks& callbacks);

// Copies the image and powers the console on with it: WS_MODEL_AUTO takes
// the model from the header's colour flag. A Color plays a mono game in
// its mono mode, as the real one does. 1 on success; 0 for an image
// under 10 bytes or no memory, and the machine is then left as it was.
int ws_load(const uint8_t* image, uint32_t size, int model);
// ws_load on a whole file; 0 when it cannot be read.
int ws_load_file(const char* path, int model);
// Powers the console off and frees its copy of the cartridge; the machine
// then has none until the next load.
void ws_unload();
// The reset button (the console's memories stay).
void ws_reset();
// Runs until the next vertical blank starts, or for WS_MAX_FRAME_LINES
// lines when the line counter never gets there (a game set its last line,
// port 0x16, below 144); draws every visible line into ws_frame_buffer()
// when `draw` is set. Returns the lines run.
int ws_run_frame(int draw);
constexpr int WS_MAX_FRAME_LINES = 4 * WS_LINES_PER_FRAME;
// The lines a whole frame takes with the ports as they stand, for pacing.
int ws_frame_lines();
// The other end of the serial cable: `byte` arrives at `cycle` of the next
// ws_run_frame (at its end when the frame is shorter), after any queued
// before it. 0 when WS_SERIAL_QUEUE bytes already wait for that frame. A
// byte that arrives while the port is off is lost, as on a cable.
int ws_serial_arrive(uint8_t byte, uint32_t cycle);
// 224 x 144 RGB555 pixels, row-major, as last drawn.
const uint16_t* ws_frame_buffer();
// One bit per WsButton.
void ws_set_buttons(uint32_t mask);
// 0 grey, 1 amber, 2 green: the colours a mono picture is shown in.
void ws_set_color_scheme(int scheme);
// What the audio callback hears: 0 the headphone output (stereo, with
// Hyper Voice) when the game has it on, else the speaker; 1 always the
// console's own speaker (mono).
void ws_set_audio_output(int speaker);

struct WsMemoryView {
    uint8_t* data;
    uint32_t size;
};
// The cartridge's battery memory as its header declares it; size 0 = none.
WsMemoryView ws_battery_memory();
// The console's own EEPROM.
WsMemoryView ws_console_eeprom();

// The record's units in a fixed order, for save states.
struct WsStateSection {
    const char* name;
    void* data;
    uint32_t size;
};
int ws_state_sections(WsStateSection* out, int max);
// The same record cut where a running game cannot reach: battery memory
// beyond the size the header declares never changes, so a copy taken every
// frame (run-ahead, rewind) leaves it out. Names are for messages only.
int ws_live_sections(WsStateSection* out, int max);
// After the record was replaced wholesale (a loaded state): rebuilds what
// the units derive from it.
void ws_record_changed();
// A record copied in from outside (a save state), before it runs: null when
// it belongs to the loaded cartridge on this model (WS_MODEL_MONO or
// WS_MODEL_COLOR), once every field the units use as an index, a count or
// a size has been brought into its range; otherwise a few words on why not,
// and the caller puts the old record back.
const char* ws_state_check(int model);
const WsCartHeader& ws_cart_header();

// Switches the running machine's model: 0 mono, 1 Color; anything else
// keeps it. For tests and tools that look at one image on both models.
void ws_set_system(int selection);
int ws_rom_is_rotated();
