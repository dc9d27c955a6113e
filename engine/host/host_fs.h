#pragma once
// POSIX file services behind the os_ file API. Paths are engine paths:
// 8-bit, at most 255 characters, backslash or slash as separator.
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr std::size_t kHostPathMax = 255;

class HostFile {
public:
    // A descriptor or -1. Opens for reading may coexist; an open for writing
    // fails while any other open of the file exists, and any open fails while
    // it is open for writing. Directories never open.
    static int Open(const char* path, bool write, bool create);
    static void Close(int fd);
    // Bytes moved, short only at the end of the file or on a host error.
    static std::size_t Read(int fd, void* buffer, std::size_t bytes);
    static std::size_t Write(int fd, const void* buffer, std::size_t bytes);
    // origin: 0 start, 1 current, 2 end. The new position, or -1.
    static std::int64_t Seek(int fd, std::int64_t offset, int origin);
    static std::int64_t Size(int fd);
    static bool Flush(int fd);
    static bool Remove(const char* path);
    // Fails when the new name already exists.
    static bool Rename(const char* from, const char* to);
};

struct HostDirEntry {
    std::uint32_t name;  // offset into HostDirList::names
    bool is_dir;
};

// Entries of several listings back to back, so a tree walk reuses one arena.
struct HostDirList {
    std::vector<char> names;
    std::vector<HostDirEntry> entries;
};

class HostDir {
public:
    // The working directory, zero-terminated; false when it does not fit.
    static bool Current(char* out, std::size_t room);
    // Appends the entries of one directory, sorted bytewise by name, without
    // "." and "..". Symbolic links to directories are left out, never followed.
    static bool List(const char* dir, HostDirList& list);
};
