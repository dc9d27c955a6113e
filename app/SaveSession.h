// The running game's saves: its battery memory and the console's EEPROM in
// the save folder, and save states in ten slots (F5 save, F7 load, F6/F8
// pick the slot).
#pragma once
#include <cstdint>
#include <string>

#include "SaveStore.h"
#include "StateFile.h"

class CommandLine;
class Draw2D;
class Input;
struct HostDisplayHandle;

// --save-dir DIR and --state-dir DIR.
void RegisterSaveOptions(CommandLine* commandLine, std::string* saveDir, std::string* stateDir);

class SaveSession {
public:
    static constexpr int kSlots = 10;
    // How long a line on the text layer stays: about 3 seconds, a problem
    // about 5.
    static constexpr int kMessageFrames = 226;
    static constexpr int kProblemFrames = 377;

    // saveDir empty: the default folder; stateDir empty: the save folder.
    void SetFolders(const std::string& saveDir, const std::string& stateDir);
    bool Enabled() const { return enabled_; }
    const std::string& SaveDir() const { return saveDir_; }

    // After the cartridge is loaded and the machine reset: loads its battery
    // file and the console's EEPROM file.
    void Start(const std::string& romPath);
    // After each console frame; nowUs is the player's clock.
    void Frame(uint32_t nowUs);
    // Writes the memories that changed, and waits (the quit key, and before
    // another cartridge is tried).
    void Flush();
    // Flush, then nothing more is written for this game.
    void Exit();
    // Nothing more is written for this game, not even what changed: its
    // memories now hold another game's.
    void Close();
    // Waits for writes in flight (tests).
    void Settle();
    // F5-F8 as they are held now; each press acts once. True when a state
    // was loaded.
    bool Keys(const Input& input);
    // The last line, for a few seconds, at the screen's top left (or at
    // row top, column left).
    void Draw(Draw2D* draw, HostDisplayHandle* display, int32_t top = 0, int32_t left = 0) const;

    // Non-empty: F7 loads nothing and says why (e.g. while linked).
    void RefuseLoads(const std::string& why) { refuseLoads_ = why; }
    bool SaveState();
    bool LoadState();
    void PickSlot(int slot);
    int Slot() const { return slot_; }
    const std::string& Message() const { return message_; }
    // Files written (battery, EEPROM, states) and lines said so far: a host
    // that keeps the files elsewhere too (the web page's browser storage)
    // copies them when the count changes.
    int FilesWritten() const { return battery_.Writes() + console_.Writes() + statesSaved_; }
    uint32_t MessageCount() const { return messageCount_; }
    std::string BatteryPath() const { return battery_.Path(); }
    std::string ConsolePath() const { return console_.Path(); }
    std::string StatePath(int slot) const;

private:
    void Say(const std::string& text, int frames = kMessageFrames);
    // One line on stderr and in the log, and `screen` on the screen.
    void Problem(const std::string& screen, const std::string& detail);
    void Opened(BatteryFile& file, const std::string& message);
    void Ticked(BatteryFile& file, bool ok, const std::string& message);
    // A step on the battery file and the console's, each told as Ticked.
    void Both(bool (BatteryFile::*step)(std::string*));

    bool enabled_ = false;
    bool started_ = false;
    std::string saveDir_;
    std::string stateDir_;
    bool saveDirOk_ = false;
    std::string name_;        // the cartridge file's name without folder and extensions
    StateIdentity identity_;  // the model and cartridge states are made for
    BatteryFile battery_;
    BatteryFile console_;
    int slot_ = 0;
    bool held_[4] = {};
    std::string message_;
    int messageFrames_ = 0;
    uint32_t messageCount_ = 0;
    int statesSaved_ = 0;
    std::string refuseLoads_;
};
