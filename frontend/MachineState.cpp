/*
 * Saves the running machine as state bytes and loads it back, with an identity tying a state to
 * its model and cartridge. Both directions describe the record by the same section list, and a
 * load ends with a check of the values.
 */
#include "MachineState.h"

#include <cstring>
#include <memory>
#include <type_traits>

#include "ws.h"

namespace {

constexpr int kMaxSections = 32;

int Sections(WsStateSection* ws, StateSection* out) {
    const int count = ws_state_sections(ws, kMaxSections);
    // Copies pointers, not contents: the sections still refer to the live machine.
    for (int i = 0; i < count; ++i) out[i] = StateSection{ws[i].name, ws[i].data, ws[i].size};
    return count;
}

}  // namespace

StateIdentity CurrentStateIdentity() {
    StateIdentity id;
    id.model = ws_machine.system.color ? 1 : 0;
    // Without a cartridge the checksum runs over no bytes and the size is 0.
    id.cartCrc = Crc32(ws_rom, ws_rom ? ws_rom_size : 0);
    id.cartSize = ws_rom ? ws_rom_size : 0;
    return id;
}

std::vector<uint8_t> SaveMachineState(const StateIdentity& identity) {
    WsStateSection ws[kMaxSections];
    StateSection sections[kMaxSections];
    const int count = Sections(ws, sections);
    return EncodeState(identity, sections, count);
}

bool LoadMachineState(const std::vector<uint8_t>& bytes, const StateIdentity& identity, std::string* error) {
    WsStateSection ws[kMaxSections];
    StateSection sections[kMaxSections];
    const int count = Sections(ws, sections);
    // The record is checked once it is in place; a refusal puts back every
    // byte of this.
    static_assert(std::is_trivially_copyable<WsMachine>::value, "the record is plain data");
    // On the heap, so the whole record does not burden the stack.
    const std::unique_ptr<uint8_t[]> before(new uint8_t[sizeof ws_machine]);
    std::memcpy(before.get(), &ws_machine, sizeof ws_machine);
    if (!DecodeState(bytes, identity, sections, count, error)) return false;
    if (const char* why = ws_state_check(identity.model == 1 ? WS_MODEL_COLOR : WS_MODEL_MONO)) {
        std::memcpy(&ws_machine, before.get(), sizeof ws_machine);
        *error = why;
        return false;
    }
    // Reached only by an accepted state.
    ws_record_changed();
    return true;
}
