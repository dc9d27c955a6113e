// Any bytes as a save state for one of our cartridges: refused with the
// machine untouched, or loaded and then 100 frames run with drawing, never
// a crash, a hang or undefined behaviour on the way.
//
// Input: control, then the state. Control bits 0-1: the cartridge
// (sramboot.ws, eepboot.ws, vidcolor.wsc, demo.ws); bit 2: the rest is a
// list of patches on a real state of that cartridge (made once, after a few
// frames with buttons), else it is the state file itself; bit 3: the
// checksum is left as it is, else it is made right so the input reaches
// the sections. A patch: section number, u32 offset (modulo the section's
// size), length, that many bytes.
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "MachineState.h"
#include "fuzz_support.h"
#include "ws.h"
#include "ws_driver.h"

namespace {

constexpr int kFrames = 100;
const char* const kCartridges[4] = {"sramboot.ws", "eepboot.ws", "vidcolor.wsc", "demo.ws"};

struct Cartridge {
    std::vector<uint8_t> image;
    std::vector<uint8_t> state;  // a real state of it
};

void PowerOn(const Cartridge& c) { FUZZ_CHECK(ws_load(c.image.data(), uint32_t(c.image.size()), WS_MODEL_AUTO) == 1); }

const Cartridge& Load(int which) {
    static Cartridge carts[4];
    Cartridge& c = carts[which];
    if (c.image.empty()) {
        std::ifstream in(std::string(ZEB_CARTRIDGE_DIR) + "/" + kCartridges[which], std::ios::binary);
        c.image.assign(std::istreambuf_iterator<char>(in), {});
        FUZZ_CHECK(c.image.size() >= 16);
        PowerOn(c);
        for (int frame = 0; frame < 40; ++frame) {
            ws_set_buttons(uint32_t(frame * 37) & 0x7FF);
            ws_run_frame(frame % 4 == 0);
        }
        c.state = SaveMachineState(CurrentStateIdentity());
    }
    return c;
}

void Reseal(std::vector<uint8_t>* bytes) {
    if (bytes->size() < 4) return;
    const uint32_t crc = Crc32(bytes->data(), bytes->size() - 4);
    for (int i = 0; i < 4; ++i) (*bytes)[bytes->size() - 4 + size_t(i)] = uint8_t(crc >> (8 * i));
}

// Where each section's bytes start in a state file (its layout: see
// StateFile.h), to aim patches at the record's fields.
std::vector<std::pair<size_t, size_t>> SectionSpans(const std::vector<uint8_t>& bytes) {
    std::vector<std::pair<size_t, size_t>> spans;
    size_t pos = 28;
    while (pos + 1 <= bytes.size() - 4) {
        pos += 1 + bytes[pos];
        if (pos + 4 > bytes.size() - 4) break;
        const size_t size = bytes[pos] | bytes[pos + 1] << 8 | bytes[pos + 2] << 16 | size_t(bytes[pos + 3]) << 24;
        pos += 4;
        if (size > bytes.size() - 4 - pos) break;
        spans.emplace_back(pos, size);
        pos += size;
    }
    return spans;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t control = in.Byte();
    const Cartridge& cart = Load(control & 3);
    std::vector<uint8_t> bytes;
    if (control & 4) {
        bytes = cart.state;
        const auto found = SectionSpans(bytes);
        while (in.Left() > 0 && !found.empty()) {
            const auto& span = found[in.Byte() % found.size()];
            const size_t offset = in.Dword() % span.second;
            size_t length = in.Byte(), got = 0;
            const uint8_t* patch = in.Take(length, &got);
            length = got < span.second - offset ? got : span.second - offset;
            std::memcpy(bytes.data() + span.first + offset, patch, length);
        }
    } else {
        size_t got = 0;
        const uint8_t* rest = in.Rest(&got);
        bytes.assign(rest, rest + got);
    }
    if (!(control & 8)) Reseal(&bytes);

    PowerOn(cart);
    const StateIdentity identity = CurrentStateIdentity();
    const std::unique_ptr<uint8_t[]> before(new uint8_t[sizeof ws_machine]);
    std::memcpy(before.get(), &ws_machine, sizeof ws_machine);
    std::string error;
    if (!LoadMachineState(bytes, identity, &error)) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(std::memcmp(&ws_machine, before.get(), sizeof ws_machine) == 0);
        return 0;
    }
    // Once in range, a loaded record is one the machine accepts again.
    const std::vector<uint8_t> again = SaveMachineState(identity);
    FUZZ_CHECK(LoadMachineState(again, identity, &error));
    // The line length is the player's timing hot key, kept in a state; at
    // its longest (65535 cycles) 100 frames are a billion cycles of work,
    // slow but not wrong. Up to 1024 keeps every input quick.
    if (ws_cycles_per_line() > 1024) ws_cyclesByLine = 1024;
    for (int frame = 0; frame < kFrames; ++frame) {
        ws_set_buttons(frame & 1 ? 0 : uint32_t(frame * 131) & 0x7FF);
        FUZZ_CHECK(ws_run_frame(1) <= WS_MAX_FRAME_LINES);
    }
    return 0;
}
