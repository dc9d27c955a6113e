/*
 * Turns engine paths into POSIX calls for files and directory listings. Calls that take a path
 * first copy it through to_host_path into a stack buffer and fail if it is refused. Calls on an
 * open file work on the bare descriptor from Open, which the caller has to hand to Close.
 */
#include "host_fs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Engine paths use backslashes; false when the path is too long.
bool to_host_path(const char* path, char (&out)[kHostPathMax + 1]) {
    if (!path) return false;
    std::size_t n = 0;
    // Exactly 255 characters still fit, with the terminator in the extra byte; one more is too
    // long. An empty path is refused at the end.
    for (; path[n]; ++n) {
        if (n >= kHostPathMax) return false;
        out[n] = path[n] == '\\' ? '/' : path[n];
    }
    out[n] = 0;
    return n > 0;
}

// Repeats a read or write until all bytes moved, the end, or an error.
template <class Op>
std::size_t transfer(std::size_t bytes, Op op) {
    std::size_t done = 0;
    while (done < bytes) {
        ssize_t n = op(done);
        // An interrupted call moved nothing, so it is tried again at the same offset.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

}  // namespace

int HostFile::Open(const char* path, bool write, bool create) {
    char host[kHostPathMax + 1];
    if (!to_host_path(path, host)) return -1;
    int flags = (write ? O_WRONLY : O_RDONLY) | O_CLOEXEC | O_NOCTTY;
    if (create) flags |= O_CREAT;
    int fd;
    do {
        fd = ::open(host, flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st;
    // Readers share the file and a writer has it alone, so two programs can
    // load one cartridge at once while a save being written is never read
    // half-done. Truncating only after the lock keeps a file open elsewhere intact.
    const int lock = write ? LOCK_EX : LOCK_SH;
    // LOCK_NB makes a conflict fail at once instead of waiting. The lock belongs to this one open,
    // so a second open in the same program can conflict as well.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || ::flock(fd, lock | LOCK_NB) != 0 ||
        (create && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void HostFile::Close(int fd) {
    if (fd >= 0) ::close(fd);
}

std::size_t HostFile::Read(int fd, void* buffer, std::size_t bytes) {
    return transfer(bytes, [&](std::size_t done) {
        return ::read(fd, static_cast<char*>(buffer) + done, bytes - done);
    });
}

std::size_t HostFile::Write(int fd, const void* buffer, std::size_t bytes) {
    return transfer(bytes, [&](std::size_t done) {
        return ::write(fd, static_cast<const char*>(buffer) + done, bytes - done);
    });
}

std::int64_t HostFile::Seek(int fd, std::int64_t offset, int origin) {
    // Any origin other than 1 or 2 counts from the start.
    int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    off_t r = ::lseek(fd, static_cast<off_t>(offset), whence);
    return r < 0 ? -1 : static_cast<std::int64_t>(r);
}

std::int64_t HostFile::Size(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

bool HostFile::Flush(int fd) {
    return ::fsync(fd) == 0;
}

bool HostFile::Remove(const char* path) {
    char host[kHostPathMax + 1];
    return to_host_path(path, host) && ::unlink(host) == 0;
}

bool HostFile::Rename(const char* from, const char* to) {
    char a[kHostPathMax + 1], b[kHostPathMax + 1];
    if (!to_host_path(from, a) || !to_host_path(to, b)) return false;
#if ZEB_HAVE_RENAMEAT2
    // The kernel checks and renames in one step, so no other program can create the target in
    // between.
    if (::renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_NOREPLACE) == 0) return true;
    // These two errors can mean that the flag or the call is unsupported, so they go on to the
    // fallback; any other, such as EEXIST for a taken name, is final.
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    // File systems without the no-replace rename: check first.
    struct stat st;
    // lstat does not follow links, so even a dangling link under the new name counts as taken.
    if (::lstat(b, &st) == 0) return false;
    return ::rename(a, b) == 0;
}

bool HostDir::Current(char* out, std::size_t room) {
    return room > 0 && ::getcwd(out, room) != nullptr;
}

bool HostDir::List(const char* dir, HostDirList& list) {
    char host[kHostPathMax + 1];
    if (!to_host_path(dir, host)) return false;
    int fd = ::open(host, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    // On success the stream owns fd and closedir closes it; until then fd still serves fstatat.
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return false;
    }
    // Entries of earlier listings keep their place; only those from here on are sorted.
    const std::size_t first = list.entries.size();
    while (struct dirent* e = ::readdir(d)) {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        bool is_dir = e->d_type == DT_DIR;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st;
            // An entry that can no longer be examined, for instance because it was just deleted,
            // is left out.
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISLNK(st.st_mode)) {
                // A link to a directory could close a loop; links to files count as files.
                if (::fstatat(fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode)) continue;
            } else {
                is_dir = S_ISDIR(st.st_mode);
            }
        }
        std::size_t len = std::strlen(name);
        // The offset is taken before the name is appended: in an empty arena, a first name of two
        // letters takes three bytes, so the next starts at 3. Offsets survive growth of the
        // vector, pointers would not.
        list.entries.push_back({static_cast<std::uint32_t>(list.names.size()), is_dir});
        list.names.insert(list.names.end(), name, name + len + 1);
    }
    ::closedir(d);
    // Taken only after the last insert, as growth may move the names.
    const char* base = list.names.data();
    std::sort(list.entries.begin() + static_cast<std::ptrdiff_t>(first), list.entries.end(),
              [base](const HostDirEntry& a, const HostDirEntry& b) {
                  return std::strcmp(base + a.name, base + b.name) < 0;
              });
    return true;
}
