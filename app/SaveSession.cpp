/*
 * Keeps the cartridge's battery memory, the console's EEPROM and numbered save states on disk.
 * SetFolders has to come before Start, which fixes the file names and opens both battery files on
 * the core's memory. Frame then ticks the two files, and Exit flushes and closes them. Keys turns
 * function keys into state and slot actions. Results for the player go through Say into a single
 * message, which Frame counts down and Draw shows.
 */
#include "SaveSession.h"

#include <cstdio>
#include <vector>

#include "Archive.h"
#include "CommandLine.h"
#include "ConsoleView.h"
#include "Input.h"
#include "MachineState.h"
#include "os_log.h"
#include "ws.h"

namespace {

// Larger than any record this machine has; a bigger file is not a state.
constexpr size_t kMaxStateBytes = 16u << 20;

// Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path comes back;
// "saves/game.sav" gives "game.sav".
std::string FileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

void RegisterSaveOptions(CommandLine* commandLine, std::string* saveDir, std::string* stateDir) {
    auto folder = [](std::string* out) {
        // Captures the pointer by value, because the returned callback outlives this call of
        // folder.
        return [out](const char* value, std::string* error) {
            if (!*value) {
                *error = "the folder must not be empty";
                return false;
            }
            *out = value;
            return true;
        };
    };
    commandLine->Add("save-dir", "DIR",
                     "battery saves NAME.sav (default $XDG_DATA_HOME/zebwin/saves,\n"
                     "                        else ~/.local/share/zebwin/saves)",
                     folder(saveDir));
    commandLine->Add("state-dir", "DIR", "save states NAME.st0-9 (default: the save folder)", folder(stateDir));
}

void SaveSession::SetFolders(const std::string& saveDir, const std::string& stateDir) {
    enabled_ = true;
    saveDir_ = saveDir.empty() ? DefaultSaveDir() : saveDir;
    // Needs saveDir_ already resolved, since an empty state folder falls back to it, default
    // included.
    stateDir_ = stateDir.empty() ? saveDir_ : stateDir;
}

// Takes two texts: a short one for the screen and the full one for the terminal and the log.
void SaveSession::Problem(const std::string& screen, const std::string& detail) {
    std::fprintf(stderr, "zebwin: %s\n", detail.c_str());
    LogPrint("saves: %s\n", detail.c_str());
    Say(screen, kProblemFrames);
}

void SaveSession::Opened(BatteryFile& file, const std::string& message) {
    if (!message.empty()) Problem(FileName(file.Path()) + " not used: " + file.Reason(), message);
}

// A failure with an empty message is passed over in silence, and so is a message that comes with
// success.
void SaveSession::Ticked(BatteryFile& file, bool ok, const std::string& message) {
    if (!ok && !message.empty()) Problem(FileName(file.Path()) + " not saved: " + file.Reason(), message);
}

void SaveSession::Start(const std::string& romPath) {
    // started_ makes a second call do nothing until Close clears it.
    if (!enabled_ || started_) return;
    started_ = true;
    name_ = CartridgeSaveName(romPath);  // game.ws and game.zip share their saves
    identity_ = CurrentStateIdentity();

    std::string error;
    saveDirOk_ = PrepareFolder(saveDir_, &error);
    if (!saveDirOk_) Problem("nothing will be saved: " + error, error + "; the game runs, but nothing will be saved");
    // Saves already in a folder that cannot be written are still played.
    std::string message;
    const WsMemoryView battery = ws_battery_memory();
    // A size of 0 means there is no memory to keep, so no file is opened and message stays empty.
    if (battery.size > 0) battery_.Open(saveDir_ + "/" + name_ + ".sav", battery.data, battery.size, &message);
    Opened(battery_, message);
    // Without this, a battery problem would be reported again for the console file when there is
    // no EEPROM to open.
    message.clear();
    const WsMemoryView eeprom = ws_console_eeprom();
    if (eeprom.size > 0)
        console_.Open(saveDir_ + "/" + ConsoleEepromFileName(identity_.model), eeprom.data, eeprom.size, &message);
    Opened(console_, message);
    if (!saveDirOk_) {
        battery_.KeepReadOnly();
        console_.KeepReadOnly();
    }
    // What a kill in the middle of writing a state left behind.
    for (int slot = 0; slot < kSlots; ++slot) RemoveLeftovers(StatePath(slot));
}

void SaveSession::Frame(uint32_t nowUs) {
    // The countdown runs even when no game is started. With a count of 2 the text survives one
    // call and is cleared by the second.
    if (messageFrames_ > 0 && --messageFrames_ == 0) message_.clear();
    if (!started_) return;
    std::string message;
    bool ok = battery_.Tick(nowUs, &message);
    Ticked(battery_, ok, message);
    message.clear();
    ok = console_.Tick(nowUs, &message);
    Ticked(console_, ok, message);
}

// Runs the same BatteryFile step on both files; a failure of the first does not keep the second
// from its turn.
void SaveSession::Both(bool (BatteryFile::*step)(std::string*)) {
    for (BatteryFile* file : {&battery_, &console_}) {
        std::string message;
        const bool ok = (file->*step)(&message);
        Ticked(*file, ok, message);
    }
}

void SaveSession::Flush() {
    if (started_) Both(&BatteryFile::Flush);
}

void SaveSession::Settle() { Both(&BatteryFile::Wait); }

void SaveSession::Exit() {
    if (!started_) return;
    if (!saveDirOk_) {
        const std::string line = "nothing was saved: " + saveDir_ + " cannot be written";
        std::fprintf(stderr, "zebwin: %s\n", line.c_str());
        LogPrint("saves: %s\n", line.c_str());
    } else {
        // Has to come before Close, which clears started_ and would turn Flush into a no-op.
        Flush();
    }
    Close();
}

void SaveSession::Close() {
    started_ = false;
    battery_.Close();
    console_.Close();
}

// name_ is set by Start, so paths are meaningful only after it; slot 3 of "game" ends in
// "/game.st3".
std::string SaveSession::StatePath(int slot) const { return stateDir_ + "/" + name_ + ".st" + std::to_string(slot); }

void SaveSession::Say(const std::string& text, int frames) {
    message_ = text;
    messageFrames_ = frames;
    // Counts a repeated text too, so the same line said twice can be told from one said once.
    messageCount_++;
}

bool SaveSession::SaveState() {
    if (!started_) return false;
    const std::string label = "State " + std::to_string(slot_);
    std::string error;
    const std::vector<uint8_t> bytes = SaveMachineState(identity_);
    if (!WriteFileAtomic(StatePath(slot_), bytes.data(), bytes.size(), &error)) {
        // The screen gets only what follows the last ": ", so "x.st1: disk full" shows as "disk
        // full", while the log keeps the whole error.
        const size_t colon = error.rfind(": ");
        Problem(label + " not saved: " + (colon == std::string::npos ? error : error.substr(colon + 2)),
                label + " not saved: " + error);
        return false;
    }
    statesSaved_++;
    Say(label + " saved");
    return true;
}

bool SaveSession::LoadState() {
    if (!started_) return false;
    const std::string label = "State " + std::to_string(slot_);
    // A non-empty refuseLoads_ is itself the reason shown; it blocks loading but not saving.
    if (!refuseLoads_.empty()) {
        Problem(label + " not loaded: " + refuseLoads_, label + " not loaded: " + refuseLoads_);
        return false;
    }
    const std::string path = StatePath(slot_);
    std::vector<uint8_t> bytes;
    std::string error;
    const ReadResult read = ReadWholeFile(path, kMaxStateBytes, &bytes, &error);
    // An empty slot is ordinary, so it is told on the screen alone and not logged as a problem.
    if (read == ReadResult::Missing) {
        Say(label + " is empty");
        return false;
    }
    if (read == ReadResult::TooLarge) error = "too large for a state file";
    // The order matters: the bytes reach LoadMachineState only after a complete read.
    if (read != ReadResult::Ok || !LoadMachineState(bytes, identity_, &error)) {
        Problem(label + " not loaded: " + error, label + " not loaded from " + path + ": " + error);
        return false;
    }
    Say(label + " loaded");
    return true;
}

void SaveSession::PickSlot(int slot) {
    // The remainder of a negative number is negative in C++, hence the second step: with ten
    // slots, -1 becomes 9 and 10 becomes 0.
    slot_ = (slot % kSlots + kSlots) % kSlots;
    Say("Slot " + std::to_string(slot_));
}

// Acts once per key press, not while a key stays down, and returns true when a state was loaded
// and the machine has therefore changed.
bool SaveSession::Keys(const Input& input) {
    static const int kKeys[4] = {KEY_F5, KEY_F6, KEY_F7, KEY_F8};
    bool loaded = false;
    for (int i = 0; i < 4; ++i) {
        const bool held = input.IsKeyHeld(kKeys[i]) != 0;
        const bool pressed = held && !held_[i];
        // Must be stored before the continue below, or a released key would still count as held
        // and its next press would be lost.
        held_[i] = held;
        if (!pressed) continue;
        switch (kKeys[i]) {
            case KEY_F5: SaveState(); break;
            case KEY_F6: PickSlot(slot_ - 1); break;
            case KEY_F7: loaded = LoadState() || loaded; break;
            default: PickSlot(slot_ + 1); break;
        }
    }
    return loaded;
}

void SaveSession::Draw(Draw2D* draw, HostDisplayHandle* display, int32_t top, int32_t left) const {
    DrawMessageLines(draw, display, message_, top, false, left);
}
