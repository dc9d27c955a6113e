// Battery memory on disk: the save folder, files that are always whole, and
// a memory written back once the game has stopped changing it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <future>
#include <string>
#include <vector>

// $XDG_DATA_HOME/zebwin/saves, else $HOME/.local/share/zebwin/saves; empty
// when neither variable is set.
std::string DefaultSaveDir();
// $XDG_STATE_HOME/zebwin/log.zeblog, else $HOME/.local/state/zebwin/log.zeblog;
// empty when neither variable is set.
std::string DefaultLogPath();

// Whether files can be written in the folder: an existing one takes a
// probe file; a missing one must have a writable folder as its nearest
// existing parent. Nothing is created, so a game that never saves leaves
// no folder behind.
bool PrepareFolder(const std::string& dir, std::string* error);

// Replaces path with data so that a crash at any moment leaves either the
// old file or the new one: a temporary file in the same folder, flushed to
// disk, renamed over the old one, then the folder flushed. A missing folder
// is created first.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size, std::string* error);

enum class ReadResult { Missing, Ok, TooLarge, Failed };
// The whole file when it is no larger than limit bytes.
ReadResult ReadWholeFile(const std::string& path, size_t limit, std::vector<uint8_t>* out, std::string* error);

// The console's own EEPROM in the save folder, one file per model (0 mono,
// 1 Color): it holds the owner's name and settings, shared by every game.
const char* ConsoleEepromFileName(uint32_t model);

// Temporary files an interrupted WriteFileAtomic left beside path.
void RemoveLeftovers(const std::string& path);

// One battery memory and its file. A write that is due is made from a copy
// on a thread of its own, so the game's frames never wait for the disk.
class BatteryFile {
public:
    // About two seconds of console frames (75.47 per second).
    static constexpr int kIdleFrames = 150;
    static constexpr int kCheckEvery = 8;
    // However busy the game, an unsaved change is written this long after
    // it was seen: 9 s leaves room inside 10 s for seeing it (kCheckEvery
    // frames) and for the write itself.
    static constexpr uint32_t kMaxAgeUs = 9000000;

    BatteryFile() = default;
    ~BatteryFile() { Close(); }
    BatteryFile(const BatteryFile&) = delete;
    BatteryFile& operator=(const BatteryFile&) = delete;
    BatteryFile(BatteryFile&&) = default;
    // Closes this one first: its write in flight ends before it is replaced.
    BatteryFile& operator=(BatteryFile&& other);

    enum class Opened { Missing, Loaded, Refused };
    // Fills memory from the file when it has exactly `size` bytes. Refused:
    // the file is kept as it is and this run never writes over it.
    Opened Open(const std::string& path, uint8_t* memory, size_t size, std::string* message);
    // Once per console frame; nowUs is the player's clock in microseconds.
    // False, with a message the first time, when a write failed; it is
    // tried again later.
    bool Tick(uint32_t nowUs, std::string* message);
    // Writes now, and waits, if the memory differs from the file (reset,
    // exit, another cartridge). False with a message when that write failed.
    bool Flush(std::string* message);
    // Waits for a write in flight; nothing is written any more, and the
    // memory may be reused for another game.
    void Close();
    // Waits for a write in flight and takes its result, as Tick would.
    bool Wait(std::string* message);

    // Loaded, but never written in this run (a folder that takes no files).
    void KeepReadOnly() { blocked_ = true; }
    bool Active() const { return memory_ != nullptr && !blocked_; }
    const std::string& Path() const { return path_; }
    // Why the file was refused or the last write failed, in a few words.
    const std::string& Reason() const { return reason_; }
    // A write is on its way (benchmarks).
    bool Writing() const { return inFlight_.valid(); }
    // Writes done in this run, for the tests.
    int Writes() const { return writes_; }

private:
    struct Job {
        std::vector<uint8_t> bytes;
        bool ok = false;
        std::string error;
    };
    bool Write(std::string* message);
    void StartWrite();
    bool Collect(bool block, uint32_t nowUs, std::string* message);
    bool Failed(const std::string& error, std::string* message);

    std::string path_;
    uint8_t* memory_ = nullptr;
    size_t size_ = 0;
    std::vector<uint8_t> written_;  // the file's bytes as last read or written
    std::vector<uint8_t> seen_;     // the memory at the last check
    std::vector<uint8_t> spare_;    // the buffer the next write copies into
    bool pending_ = false;          // seen_ changed since the last write began
    uint32_t changedAt_ = 0;        // when the first unsaved change was seen
    int stillFrames_ = 0;
    int frame_ = 0;
    bool blocked_ = false;
    bool failed_ = false;  // the last write failed: say it once, keep trying
    int writes_ = 0;
    std::string reason_;
    std::future<Job> inFlight_;
};
