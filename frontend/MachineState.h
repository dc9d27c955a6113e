// The running machine as a save state (StateFile's format) and back: what
// the app's state slots, the libretro core and rewind share.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "StateFile.h"

// The model and cartridge of the machine as it runs now.
StateIdentity CurrentStateIdentity();
// The whole machine record as a state file's bytes.
std::vector<uint8_t> SaveMachineState(const StateIdentity& identity);
// Replaces the machine record with a state's, or leaves the machine as it
// was and says why in *error (another cartridge or model, a damaged file,
// a record the machine refuses). The machine checks the record first: the
// same cartridge and model, and every field it indexes or loops by in range.
bool LoadMachineState(const std::vector<uint8_t>& bytes, const StateIdentity& identity, std::string* error);
