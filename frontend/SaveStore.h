// Battery memory on disk: the save folder, files that are always whole, and
// a memory written back once the game has stopped changing it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// $XDG_DATA_HOME/zebwin/saves, else $HOME/.local/share/zebwin/saves; empty
// when neither variable is set.
std::string DefaultSaveDir();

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

// One battery memory and its file.
class BatteryFile {
public:
    // About two seconds of console frames (75.47 per second).
    static constexpr int kIdleFrames = 150;
    static constexpr int kCheckEvery = 8;

    enum class Opened { Missing, Loaded, Refused };
    // Fills memory from the file when it has exactly `size` bytes. Refused:
    // the file is kept as it is and this run never writes over it.
    Opened Open(const std::string& path, uint8_t* memory, size_t size, std::string* message);
    // Once per console frame. False, with a message the first time, when a
    // write that was due failed; it is tried again later.
    bool Tick(std::string* message);
    // Writes now if the memory differs from the file (reset and exit).
    // False with a message when that write failed.
    bool Flush(std::string* message);

    // Loaded, but never written in this run (a folder that takes no files).
    void KeepReadOnly() { blocked_ = true; }
    bool Active() const { return memory_ != nullptr && !blocked_; }
    const std::string& Path() const { return path_; }
    // Writes done in this run, for the tests.
    int Writes() const { return writes_; }

private:
    bool Write(std::string* message);

    std::string path_;
    uint8_t* memory_ = nullptr;
    size_t size_ = 0;
    std::vector<uint8_t> written_;  // the file's bytes as last read or written
    std::vector<uint8_t> seen_;     // the memory at the last check
    bool pending_ = false;          // seen_ changed since the last write
    int stillFrames_ = 0;
    int frame_ = 0;
    bool blocked_ = false;
    bool failed_ = false;  // the last write failed: say it once, keep trying
    int writes_ = 0;
};
