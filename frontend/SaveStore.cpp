/*
 * Keeps a cartridge's battery memory in a file, on top of helpers that choose and test folders and
 * read and replace whole files. BatteryFile::Open fills the caller's memory and takes two copies
 * of it: seen_, the memory at the last check, and written_, which tells whether a write is needed.
 * Tick looks for changes and, once they settle or grow old, hands a copy to a background write,
 * whose result a later Tick, Wait or Flush collects. Flush writes at once, on the caller's thread.
 */
#include "SaveStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

constexpr const char* kTempTag = ".tmp-";

// Reads errno, so it has to be called before close, unlink or any other call that may change it.
std::string Reason() { return std::strerror(errno); }

std::string FolderOf(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    // A bare file name has no parent; "." keeps the paths built from the folder valid.
    return parent.empty() ? std::string(".") : parent.string();
}

// ".NAME.tmp-XXXXXX": hidden, and never taken for a save by its extension.
std::string TempPrefix(const std::string& path) {
    const fs::path p(path);
    return "." + p.filename().string() + kTempTag;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        // write may take fewer bytes than it was given, so the loop carries on from where it
        // stopped.
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool SyncFolder(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

std::string DefaultSaveDir() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data) return std::string(data) + "/zebwin/saves";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share/zebwin/saves";
    // PrepareFolder turns this empty path into an error for the player.
    return std::string();
}

std::string DefaultLogPath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // An empty or relative path is passed over and HOME is tried instead.
    if (state && *state == '/') return std::string(state) + "/zebwin/log.zeblog";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/state/zebwin/log.zeblog";
    return std::string();
}

const char* ConsoleEepromFileName(uint32_t model) { return model ? "console-color.eeprom" : "console-mono.eeprom"; }

bool PrepareFolder(const std::string& dir, std::string* error) {
    if (dir.empty()) {
        *error = "no save folder (HOME is not set; use --save-dir)";
        return false;
    }
    // A folder still to be made is checked at its nearest existing parent.
    fs::path existing = fs::absolute(dir);
    // With an error code these tests answer false instead of throwing. The climb ends at the root,
    // which has no relative part: for /home/me/a/b with only /home/me present, it stops at
    // /home/me.
    std::error_code ec;
    while (!fs::exists(existing, ec) && existing.has_relative_path()) existing = existing.parent_path();
    if (!fs::is_directory(existing, ec)) {
        *error = "cannot create " + dir + ": " + existing.string() + " is not a folder";
        return false;
    }
    if (existing != fs::absolute(dir)) {
        // Made and removed again: access() says yes to root even where
        // nothing can be made (/proc, a read-only mount).
        std::string probe = (existing / ".zebwin-probe-XXXXXX").string();
        if (!::mkdtemp(&probe[0])) {
            *error = "cannot create " + dir + ": " + Reason();
            return false;
        }
        ::rmdir(probe.c_str());
        return true;
    }
    std::string probe = dir + "/.zebwin-probe-XXXXXX";
    const int fd = ::mkstemp(&probe[0]);
    if (fd < 0) {
        *error = "cannot write in " + dir + ": " + Reason();
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

bool WriteFileAtomic(const std::string& path, const void* data, size_t size, std::string* error) {
    const std::string dir = FolderOf(path);
    // The temporary file lies in the target's own folder because rename cannot move a file to
    // another file system.
    const std::string pattern = dir + "/" + TempPrefix(path) + "XXXXXX";
    std::string temp = pattern;
    int fd = ::mkstemp(&temp[0]);
    if (fd < 0 && errno == ENOENT) {
        // The folder is made with the first file that goes into it.
        std::error_code ec;
        fs::create_directories(dir, ec);
        // mkstemp edits the string in place and needs its six X's, so the second try starts from
        // the pattern again.
        temp = pattern;
        fd = ::mkstemp(&temp[0]);
    }
    if (fd < 0) {
        *error = "cannot write " + path + ": " + Reason();
        return false;
    }
    ::fchmod(fd, 0644);
    // The data must reach the disk before the rename, or a crash could leave the real name on an
    // incomplete file.
    bool ok = WriteAll(fd, static_cast<const uint8_t*>(data), size) && ::fsync(fd) == 0;
    std::string why = ok ? std::string() : Reason();
    // close can report a write error that came late. An earlier failure keeps its own reason.
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = Reason();
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        why = Reason();
    }
    if (!ok) {
        ::unlink(temp.c_str());
        *error = "cannot write " + path + ": " + why;
        return false;
    }
    // The rename is only durable once the folder's entry is on disk.
    SyncFolder(dir);
    return true;
}

// *out is complete only on Ok: after TooLarge or a failed read it holds the part read so far, and
// when the file cannot be opened it is not even cleared. Missing sets no *error.
ReadResult ReadWholeFile(const std::string& path, size_t limit, std::vector<uint8_t>* out, std::string* error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // No such file, or a path through something that is not a folder.
        if (errno == ENOENT || errno == ENOTDIR) return ReadResult::Missing;
        *error = Reason();
        return ReadResult::Failed;
    }
    out->clear();
    uint8_t buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = Reason();
            ::close(fd);
            return ReadResult::Failed;
        }
        if (n == 0) break;
        // A file of exactly limit bytes passes; a longer one is refused before *out grows past the
        // limit.
        if (out->size() + static_cast<size_t>(n) > limit) {
            *error = "larger than " + std::to_string(limit) + " bytes";
            ::close(fd);
            return ReadResult::TooLarge;
        }
        out->insert(out->end(), buffer, buffer + n);
    }
    ::close(fd);
    return ReadResult::Ok;
}

void RemoveLeftovers(const std::string& path) {
    const std::string dir = FolderOf(path);
    const std::string prefix = TempPrefix(path);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        // Matches the prefix and exactly the six characters mkstemp fills in: for game.sav, a name
        // such as .game.sav.tmp-a1B2c3.
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            ::unlink((dir + "/" + name).c_str());
    }
    ::closedir(d);
}

BatteryFile::Opened BatteryFile::Open(const std::string& path, uint8_t* memory, size_t size, std::string* message) {
    // Also waits for a write still running, whose temporary file RemoveLeftovers could otherwise
    // delete.
    Close();
    path_ = path;
    memory_ = memory;
    size_ = size;
    pending_ = blocked_ = failed_ = false;
    stillFrames_ = frame_ = 0;
    reason_.clear();
    RemoveLeftovers(path);
    std::vector<uint8_t> bytes;
    std::string why;
    const ReadResult read = ReadWholeFile(path, size, &bytes, &why);
    Opened result = Opened::Missing;
    // The limit only stops longer files, so a shorter one still reads as Ok and must be turned
    // down here. Memory is touched only on an exact match.
    if (read == ReadResult::Ok && bytes.size() == size) {
        std::memcpy(memory, bytes.data(), size);
        result = Opened::Loaded;
    } else if (read != ReadResult::Missing) {
        // A failed read keeps the system's reason; a wrong length in either direction gets this
        // one.
        if (read != ReadResult::Failed) why = "it is not " + std::to_string(size) + " bytes long";
        reason_ = why;
        *message = "save file " + path + " not used (" + why + "); it is left as it is and nothing is saved";
        blocked_ = true;
        result = Opened::Refused;
    }
    // Taken from memory even when there was no file, so none is created until the game changes
    // something.
    written_.assign(memory, memory + size);
    seen_ = written_;
    spare_.assign(size, 0);  // its pages in now, at the start, not on a frame
    return result;
}

bool BatteryFile::Failed(const std::string& error, std::string* message) {
    // "cannot write /saves/a.sav: No space left on device" leaves "No space left on device" as the
    // reason.
    const size_t colon = error.rfind(": ");
    reason_ = colon == std::string::npos ? error : error.substr(colon + 2);
    // Only the first failure in a row sets *message. Retries still return false, and a write that
    // succeeds resets this.
    const bool first = !failed_;
    failed_ = true;
    pending_ = true;
    stillFrames_ = 0;  // the next try comes after another quiet spell
    if (first) *message = error;
    return false;
}

bool BatteryFile::Write(std::string* message) {
    std::string error;
    seen_.assign(memory_, memory_ + size_);
    if (!WriteFileAtomic(path_, seen_.data(), size_, &error)) return Failed(error, message);
    failed_ = false;
    written_ = seen_;
    pending_ = false;
    ++writes_;
    return true;
}

// The copy is taken here, between two frames; the thread only sees it.
void BatteryFile::StartWrite() {
    Job job;
    // Into a buffer already in memory: a fresh 512 KiB would fault its
    // pages in on the frame.
    job.bytes.swap(spare_);
    job.bytes.assign(seen_.begin(), seen_.end());
    pending_ = false;
    stillFrames_ = 0;
    // The task owns its bytes and a copy of the path, so it uses no member while the game runs on.
    auto write = [path = path_, job = std::move(job)]() mutable {
        job.ok = WriteFileAtomic(path, job.bytes.data(), job.bytes.size(), &job.error);
        return std::move(job);
    };
#ifdef __EMSCRIPTEN__
    // The page has no threads; its files live in memory until the page
    // stores them, so the write costs the frame little.
    std::promise<Job> done;
    // The future is ready at once, so Collect works the same way with or without a thread.
    done.set_value(write());
    inFlight_ = done.get_future();
#else
    inFlight_ = std::async(std::launch::async, std::move(write));
#endif
}

bool BatteryFile::Collect(bool block, uint32_t nowUs, std::string* message) {
    if (!inFlight_.valid()) return true;
    if (!block && inFlight_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return true;
    Job job = inFlight_.get();
    if (!job.ok) {
        spare_.swap(job.bytes);
        // Starts the age limit afresh; otherwise a change already too old would be retried at the
        // very next check.
        changedAt_ = nowUs;
        return Failed(job.error, message);
    }
    failed_ = false;
    // The buffers rotate instead of being copied: the old written_ becomes the spare for the next
    // write, and the bytes just saved become written_.
    spare_.swap(written_);
    written_.swap(job.bytes);
    ++writes_;
    return true;
}

bool BatteryFile::Tick(uint32_t nowUs, std::string* message) {
    if (!Active()) return true;
    // A finished write is collected on every call, though memory is compared only once in
    // kCheckEvery calls.
    const bool ok = Collect(false, nowUs, message);
    if (++frame_ < kCheckEvery) return ok;
    frame_ = 0;
    if (std::memcmp(seen_.data(), memory_, size_) != 0) {
        seen_.assign(memory_, memory_ + size_);
        // Holds the time of the first unsaved change, not the latest, so a game that changes its
        // memory all the time cannot put off the write for ever.
        if (!pending_) changedAt_ = nowUs;
        pending_ = true;
        stillFrames_ = 0;
    } else {
        stillFrames_ += kCheckEvery;
    }
    // One write runs at a time; changes made meanwhile stay pending until it has been collected.
    if (!pending_ || inFlight_.valid()) return ok;
    const bool quiet = stillFrames_ >= kIdleFrames;
    const bool old = nowUs - changedAt_ >= kMaxAgeUs;
    if (!quiet && !old) return ok;
    // The memory has gone back to what was last written, so there is nothing to save.
    if (written_ == seen_) {
        pending_ = false;
        return ok;
    }
    StartWrite();
    return ok;
}

bool BatteryFile::Wait(std::string* message) {
    if (!Active()) return true;
    // Passing changedAt_ as the time leaves it unchanged if the write failed.
    return Collect(true, changedAt_, message);
}

bool BatteryFile::Flush(std::string* message) {
    if (!Active()) return true;
    std::string ignored;
    // The running write must end first, or it could rename its older bytes over the newer file.
    Collect(true, changedAt_, &ignored);  // superseded by what is written now
    // Compares the live memory, not seen_, which may lag by several frames.
    if (std::memcmp(written_.data(), memory_, size_) == 0) return true;
    failed_ = false;  // at exit and reset a failure is always told
    return Write(message);
}

BatteryFile& BatteryFile::operator=(BatteryFile&& other) {
    if (this == &other) return *this;
    Close();
    path_ = std::move(other.path_);
    memory_ = other.memory_;
    size_ = other.size_;
    written_ = std::move(other.written_);
    seen_ = std::move(other.seen_);
    spare_ = std::move(other.spare_);
    pending_ = other.pending_;
    changedAt_ = other.changedAt_;
    stillFrames_ = other.stillFrames_;
    frame_ = other.frame_;
    blocked_ = other.blocked_;
    failed_ = other.failed_;
    writes_ = other.writes_;
    reason_ = std::move(other.reason_);
    // A running write can move along because it refers to neither object.
    inFlight_ = std::move(other.inFlight_);
    other.memory_ = nullptr;
    return *this;
}

// Waits for a running write but starts none: changes not yet written are lost unless Flush came
// first.
void BatteryFile::Close() {
    if (inFlight_.valid()) inFlight_.wait();
    inFlight_ = std::future<Job>();
    memory_ = nullptr;
    size_ = 0;
    path_.clear();
    written_.clear();
    seen_.clear();
    spare_.clear();
    pending_ = false;
}
