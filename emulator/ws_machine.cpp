// The boundary: starting, running and inspecting the one machine.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "ws.h"
#include "ws_driver.h"
#include "ws_eeprom.h"
#include "ws_io.h"
#include "ws_log.h"
#include "ws_memory.h"
#include "ws_ports.h"
#include "ws_serial.h"
#include "ws_sound.h"
#include "ws_video.h"

namespace {

// Holds the frontend's log and audio callbacks with their shared user pointer. It lies outside the
// machine record, so loading or unloading a cartridge leaves it alone.
WsCallbacks s_callbacks;
uint8_t* s_image = nullptr;   // the machine's own copy of the cartridge

// Takes ownership of `image` and starts every unit on it.
void power_on(uint8_t* image, uint32_t size, bool color) {
    ws_color_mode = color ? 1 : 0;
    ws_memory_init(image, size);
    // ws_memory_init has already pointed ws_rom at the new image, so the old copy can go without
    // leaving ws_rom dangling.
    delete[] s_image;
    s_image = image;
    // Needs the header ws_memory_init parsed, and may patch the ROM bytes; they land in the
    // machine's own copy, not in the caller's buffer.
    ws_apply_game_fixes();
    // Its reset derives the ROM bus bits of port 0xA0 from the cartridge flags, so it too must
    // follow ws_memory_init.
    ws_io_init();
    ws_sound_init();
    ws_video_init();
}

}  // namespace

void ws_log(const char* format, ...) {
    if (!s_callbacks.log) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 1023 characters plus the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    s_callbacks.log(s_callbacks.user, text);
}

void ws_set_callbacks(const WsCallbacks& callbacks) {
    s_callbacks = callbacks;
    ws_serial_set_output(callbacks.serial, callbacks.serial_user);
}

int ws_load(const uint8_t* image, uint32_t size, int model) {
    // The header is the image's last 10 bytes. This and the failed allocation below return before
    // power_on, so a machine already loaded stays as it was.
    if (!image || size < 10) return 0;
    uint8_t* copy = new (std::nothrow) uint8_t[size];
    if (!copy) return 0;
    std::memcpy(copy, image, size);
    // The flag says the game can use colour, not that it needs a Color.
    const bool color = model == WS_MODEL_COLOR ||
                       (model == WS_MODEL_AUTO && (ws_parse_header(image + size - 10).color_flag & 1));
    power_on(copy, size, color);
    ws_reset();
    return 1;
}

int ws_load_file(const char* path, int model) {
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return 0;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    // fread gives 0 at the end of the file and on an error alike; only the stream can tell which,
    // so ask before closing it.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    // Without the size limit a file of exactly 4 GiB would narrow to a size of 0.
    if (failed || bytes.size() > UINT32_MAX) return 0;
    return ws_load(bytes.data(), uint32_t(bytes.size()), model);
}

void ws_unload() {
    // Detaches ws_rom before the image is freed. It also blanks SRAM and fills the cartridge
    // EEPROM with 0xFF, so battery memory must be copied out before unloading.
    ws_memory_init(nullptr, 0);
    delete[] s_image;
    s_image = nullptr;
}

int ws_run_frame(int draw) {
    int lines = 0;
    // The cap ends the call even if ws_run_line never reports the end of a frame.
    while (lines < WS_MAX_FRAME_LINES) {
        ++lines;
        if (ws_run_line(ws_machine.video.picture, draw)) break;
    }
    ws_serial_end_frame();
    ws_sound_hand_over(s_callbacks.audio, s_callbacks.user);
    return lines;
}

int ws_frame_lines() {
    const int last = ws_ports[WS_PORT_LCD_VTOTAL];
    // The port holds the number of the last line, so 158 means 159 lines. A value below the screen
    // height gives the cap ws_run_frame uses.
    return last >= WS_SCREEN_HEIGHT ? last + 1 : WS_MAX_FRAME_LINES;
}

const uint16_t* ws_frame_buffer() { return ws_machine.video.picture; }

void ws_set_audio_output(int speaker) { ws_sound_use_speaker(speaker); }

static_assert(sizeof ws_buttons == WS_BUTTON_COUNT, "one entry per button");

void ws_set_buttons(uint32_t mask) {
    // Replaces the state of every button: a mask of 0x5 presses buttons 0 and 2 and releases the
    // rest.
    for (int b = 0; b < WS_BUTTON_COUNT; ++b) ws_buttons[b] = (mask >> b) & 1;
}

WsMemoryView ws_battery_memory() {
    if (ws_sram_size) return {ws_sram, ws_sram_size};
    if (ws_eeprom_size) return {ws_eeprom, ws_eeprom_size};
    return {nullptr, 0};
}

WsMemoryView ws_console_eeprom() { return {ws_internal_eeprom, ws_eeprom_console_size()}; }

int ws_state_sections(WsStateSection* out, int max) {
    WsMachine& m = ws_machine;
    const WsStateSection all[] = {
        {"cpu", &m.cpu, sizeof m.cpu},          {"memory", &m.memory, sizeof m.memory},
        {"io", &m.io, sizeof m.io},             {"eeprom", &m.eeprom, sizeof m.eeprom},
        {"video", &m.video, sizeof m.video},
        {"sound", &m.sound, sizeof m.sound},    {"irq", &m.irq, sizeof m.irq},
        {"serial", &m.serial, sizeof m.serial}, {"driver", &m.driver, sizeof m.driver},
        {"system", &m.system, sizeof m.system}, {"cart", &m.cart, sizeof m.cart},
    };
    const int count = int(sizeof all / sizeof all[0]);
    for (int i = 0; i < count && i < max; ++i) out[i] = all[i];
    // The full count, even when max cut the copy short, so a call with max 0 tells how much room
    // is needed.
    return count;
}

int ws_live_sections(WsStateSection* out, int max) {
    WsStateSection all[16];
    const int count = ws_state_sections(all, 16);
    WsMemoryState& mem = ws_machine.memory;
    // The size is itself part of the record and may have been overwritten from outside; the limit
    // keeps the section inside its array.
    const uint32_t sram = mem.sram_size <= sizeof mem.sram ? mem.sram_size : uint32_t(sizeof mem.sram);
    const uint32_t eeprom = mem.eeprom_size <= sizeof mem.eeprom ? mem.eeprom_size : uint32_t(sizeof mem.eeprom);
    const WsStateSection memory[] = {
        {"internal_ram", mem.internal_ram, sizeof mem.internal_ram},
        {"sram", mem.sram, sram},
        {"sram_size", &mem.sram_size, sizeof mem.sram_size},
        {"eeprom", mem.eeprom, eeprom},
        {"eeprom_size", &mem.eeprom_size, sizeof mem.eeprom_size},
    };
    int n = 0;
    auto put = [&](const WsStateSection& section) {
        if (n < max) out[n] = section;
        ++n;
    };
    for (int i = 0; i < count && i < 16; ++i) {
        // The memory section is swapped for its five parts, so 11 sections become 15 and only the
        // SRAM and EEPROM in use are covered.
        if (all[i].data != &mem) put(all[i]);
        else
            for (const WsStateSection& part : memory) put(part);
    }
    return n;
}

void ws_record_changed() {
    // The page tables lie outside the record and their key leaves out the SRAM size, so a changed
    // record must drop them explicitly.
    ws_memory_map_changed();
    ws_video_record_changed();
}

const char* ws_state_check(int model) {
    WsCartHeader& cart = ws_machine.cart;
    // Parsed afresh from the loaded image, as the record's own header may have come from a saved
    // state.
    const WsCartHeader own = ws_parse_header(ws_rom && ws_rom_size >= 10 ? ws_rom + ws_rom_size - 10 : nullptr);
    if (std::memcmp(cart.raw, own.raw, sizeof own.raw) != 0) return "made with another cartridge header";
    cart = own;  // the named fields follow from the raw bytes
    const WsSaveMemory save = ws_save_memory(cart.save_type);
    if (ws_sram_size != save.sram_bytes || ws_eeprom_size != save.eeprom_bytes)
        return "its battery memory does not fit the cartridge";
    // Any model but WS_MODEL_COLOR counts as mono here, WS_MODEL_AUTO included, so pass the model
    // actually running.
    if (ws_color_mode != (model == WS_MODEL_COLOR ? 1 : 0)) return "made on another model";
    // Reached only once the record has passed every check; null then means accepted.
    ws_driver_clamp_record();
    ws_sound_clamp_record();
    ws_video_clamp_record();
    ws_serial_clamp_record();
    return nullptr;
}

const WsCartHeader& ws_cart_header() { return ws_machine.cart; }
