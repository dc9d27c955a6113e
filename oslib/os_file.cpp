/*
 * Provides stdio-like file calls on top of host descriptors, plus a recursive search for a file by
 * name. Narrow and wide opens both parse the mode into flags and meet in open_with_flags, which
 * builds the handle; later calls get the descriptor back through fd_of. The layer holds no buffer
 * or end-of-file flag of its own, so position and end are asked of the host each time.
 */
#include "os_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host_fs.h"
#include "os_string.h"
#include "os_sys.h"

struct OsFileHost {
    int fd;
};

// The handle is a record that points at the host record, as on the device.
struct OsFile {
    OsFileHost* host;
};

namespace {

int fd_of(const OsFile* f) {
    if (!f || !f->host) {
        // A missing handle is a caller bug, not a runtime condition.
        std::fputs("os_file: operation on a missing file handle\n", stderr);
        std::abort();
    }
    return f->host->fd;
}

int mode_flag(unsigned c) {
    switch (c) {
        case '+': return FILE_MODE_WRITE;
        case 'a': return FILE_MODE_WRITE | FILE_MODE_APPEND | FILE_MODE_AT_END;
        case 'b': return FILE_MODE_BINARY;
        case 'r':
        case 't': return 0;
        case 'w': return FILE_MODE_WRITE | FILE_MODE_CREATE;
        default: return -1;
    }
}

template <class C>
int parse_mode(const C* mode) {
    // Letters combine in whatever order they come: "rb+" gives FILE_MODE_BINARY | FILE_MODE_WRITE.
    // One unknown letter rejects the whole mode.
    int flags = 0;
    for (; *mode; ++mode) {
        // The mask undoes sign extension where char is signed: 0xE9 stays 0xE9 instead of becoming
        // 0xFFFFFFE9.
        int f = mode_flag(static_cast<unsigned>(*mode) & (sizeof(C) == 1 ? 0xFFu : 0xFFFFu));
        if (f < 0) return -1;
        flags |= f;
    }
    return flags;
}

OsFile* open_with_flags(const char* path, int flags) {
    if (flags < 0 || !path) return nullptr;
    // Both records are allocated before the host file is opened, so a failed allocation leaves no
    // descriptor to close.
    auto* f = static_cast<OsFile*>(os_malloc(sizeof(OsFile)));
    auto* h = static_cast<OsFileHost*>(os_malloc(sizeof(OsFileHost)));
    // Opening never touches permissions: there is no safe POSIX counterpart
    // of resetting the attributes first.
    int fd = f && h ? HostFile::Open(path, flags & FILE_MODE_WRITE, flags & FILE_MODE_CREATE) : -1;
    if (fd < 0) {
        os_free(h);
        os_free(f);
        return nullptr;
    }
    h->fd = fd;
    f->host = h;
    if (flags & FILE_MODE_AT_END) HostFile::Seek(fd, 0, 2);
    return f;
}

// Wide paths in a heap buffer; a path too long for the engine stays empty.
std::vector<char> narrow_path(const char16_t* path) {
    std::size_t len = path ? os_wcslen(path) : 0;
    // Room for two bytes per UTF-16 unit and the terminator: 5 units get 11 bytes. The zero fill
    // is what makes an unconverted path an empty string.
    std::vector<char> out(len * 2 + 1, 0);
    if (len > 0 && len <= kHostPathMax) os_to_narrow(out.data(), path);
    return out;
}

}  // namespace

OsFile* os_fopen(const char* path, const char* mode) {
    return mode ? open_with_flags(path, parse_mode(mode)) : nullptr;
}

OsFile* os_freopen(const char* path, const char* mode, OsFile* f) {
    // The old handle is gone even if the new open fails; callers must use the returned one.
    os_fclose(f);
    return os_fopen(path, mode);
}

int os_fclose(OsFile* f) {
    HostFile::Close(fd_of(f));
    os_free(f->host);
    os_free(f);
    return 0;
}

// No buffer holds more bytes than size_t counts: a product that overflows
// moves nothing rather than running to the end of the file.
std::size_t os_fread(void* buffer, std::size_t size, std::size_t count, OsFile* f) {
    // Fetched before the overflow test, so a missing handle aborts whatever the sizes are.
    const int fd = fd_of(f);
    // Testing count first avoids a division by zero. The result is in bytes, not items as with
    // fread: 10 items of 4 bytes, read in full, give 40.
    if (count && size > SIZE_MAX / count) return 0;
    return HostFile::Read(fd, buffer, size * count);
}

std::size_t os_fwrite(const void* buffer, std::size_t size, std::size_t count, OsFile* f) {
    const int fd = fd_of(f);
    if (count && size > SIZE_MAX / count) return 0;
    return HostFile::Write(fd, buffer, size * count);
}

std::size_t os_read(void* buffer, std::size_t bytes, OsFile* f) {
    return HostFile::Read(fd_of(f), buffer, bytes);
}

std::size_t os_write(const void* buffer, std::size_t bytes, OsFile* f) {
    return HostFile::Write(fd_of(f), buffer, bytes);
}

void* os_fread_block(void* buffer, std::size_t bytes, OsFile* f) {
    HostFile::Read(fd_of(f), buffer, bytes);
    return buffer;
}

std::int8_t os_fgetc(OsFile* f) {
    unsigned char c;
    // Bytes from 0x80 up come back negative: 0x80 is -128 and 0xFF is -1, the value also returned
    // when nothing is read.
    if (HostFile::Read(fd_of(f), &c, 1) != 1) return -1;
    return static_cast<std::int8_t>(c);
}

int os_fputc(int c, OsFile* f) {
    auto b = static_cast<unsigned char>(c);
    // Gives 1 or 0, not the character written as fputc does.
    return HostFile::Write(fd_of(f), &b, 1) == 1;
}

int os_fputs(const char* text, OsFile* f) {
    std::size_t len = os_strlen(text);
    return HostFile::Write(fd_of(f), text, len) == len;
}

int os_fseek(OsFile* f, std::int32_t offset, int origin) {
    // Unlike the calls that go through fd_of, this one ignores a missing handle.
    if (f && f->host) HostFile::Seek(f->host->fd, offset, origin);
    return 0;
}

std::int32_t os_ftell(OsFile* f) {
    std::int64_t pos = HostFile::Seek(fd_of(f), 0, 1);
    // Positions keep their low 32 bits, so 0x80000000 comes back as -2147483648.
    return pos < 0 ? -1 : static_cast<std::int32_t>(static_cast<std::uint32_t>(pos));
}

int os_fgetpos(OsFile* f, os_fpos_t* pos) {
    *pos = os_ftell(f);
    return 0;
}

int os_fsetpos(OsFile* f, const os_fpos_t* pos) {
    HostFile::Seek(fd_of(f), *pos, 0);
    return 0;
}

int os_rewind(OsFile* f) {
    HostFile::Seek(fd_of(f), 0, 0);
    return 0;
}

// Compares the position with the end, so it is true as soon as the last byte has been read, and at
// once for an empty file; C's feof waits for a read to fail. When the two differ, the position is
// put back.
int os_feof(OsFile* f) {
    int fd = fd_of(f);
    std::int64_t pos = HostFile::Seek(fd, 0, 1);
    std::int64_t end = HostFile::Seek(fd, 0, 2);
    if (pos == end) return 1;
    HostFile::Seek(fd, pos, 0);
    return 0;
}

int os_fflush(OsFile* f) {
    HostFile::Flush(fd_of(f));
    return 0;
}

std::uint32_t os_fsize(OsFile* f) {
    return static_cast<std::uint32_t>(HostFile::Size(fd_of(f)));
}

int os_remove(const char* path) {
    HostFile::Remove(path);
    return 0;
}

int os_rename(const char* from, const char* to) {
    return HostFile::Rename(from, to) ? 0 : -1;
}

namespace {

// dir holds len characters; the walk appends "\name" in place and restores it.
bool find_in(char* dir, std::size_t len, const char* name, char* found, HostDirList& list) {
    // All levels of the walk share one list as a stack: each appends its entries, walks only its
    // own range and cuts the list back to these marks before returning.
    const std::size_t first = list.entries.size();
    const std::size_t names_first = list.names.size();
    if (!HostDir::List(dir, list)) return false;
    const std::size_t last = list.entries.size();
    bool hit = false;
    for (std::size_t i = first; i < last && !hit; ++i) {
        // Copied, because the recursive call appends to the list and may move its storage. The
        // entry pointer below is likewise not used after that call.
        const HostDirEntry e = list.entries[i];
        const char* entry = list.names.data() + e.name;
        std::size_t n = os_strlen(entry);
        // Directories are entered whatever their name; only files are compared. The walk is depth
        // first, so a directory listed before a matching file is searched completely before that
        // file.
        if (!e.is_dir && os_strcmp(entry, name) != 0) continue;
        // Paths the engine cannot hold are passed over.
        if (len + 1 + n > kHostPathMax) continue;
        dir[len] = '\\';
        os_strcpy(dir + len + 1, entry);
        if (e.is_dir) {
            hit = find_in(dir, len + 1 + n, name, found, list);
        } else {
            os_strcpy(found, dir);
            hit = true;
        }
        // Cuts the path back to this directory for the next entry and for the caller.
        dir[len] = 0;
    }
    list.entries.resize(first);
    list.names.resize(names_first);
    return hit;
}

}  // namespace

bool os_find_file(const char* dir, const char* name, char* result) {
    if (!dir || !name || !result) return false;
    std::size_t len = os_strlen(dir);
    if (len > kHostPathMax) return false;
    char path[kHostPathMax + 1];
    char found[kHostPathMax + 1];
    os_strcpy(path, dir);
    HostDirList list;
    if (!find_in(path, len, name, found, list)) return false;
    // name may be result itself (os_locate), so it is written only now.
    os_strcpy(result, found);
    return true;
}

// The path is both the name sought and the place for the result, so it needs room for kHostPathMax
// + 1 characters. Without a match it stays as it was.
char* os_locate(char* path) {
    char cwd[kHostPathMax + 1];
    if (HostDir::Current(cwd, sizeof cwd)) os_find_file(cwd, path, path);
    return path;
}

void os_dir_part(char* result, const char* path) {
    const char* slash = os_strrchr(path, '\\');
    if (!slash || slash == path) {
        result[0] = 0;
        return;
    }
    // The backslash is kept: for "a\b\c.txt" it is at index 3, so 4 characters are copied, giving
    // "a\b\". A path whose only backslash comes first gives an empty result.
    std::size_t n = static_cast<std::size_t>(slash - path) + 1;
    std::memcpy(result, path, n);
    result[n] = 0;
}

OsFile* os_wfopen(const char16_t* path, const char16_t* mode) {
    if (!path || !mode) return nullptr;
    // The temporary buffer lives until the full expression ends, so its pointer stays valid
    // throughout the open.
    return open_with_flags(narrow_path(path).data(), parse_mode(mode));
}

OsFile* os_wfreopen(const char16_t* path, const char16_t* mode, OsFile* f) {
    os_fclose(f);
    return os_wfopen(path, mode);
}

int os_fgetwc(OsFile* f) {
    unsigned char b[2];
    if (HostFile::Read(fd_of(f), b, 2) != 2) return 0xFFFF;
    // The low byte comes first: 0x34 0x12 reads as 0x1234.
    return b[0] | b[1] << 8;
}

int os_fputwc(int c, OsFile* f) {
    unsigned char b[2] = {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8)};
    HostFile::Write(fd_of(f), b, 2);
    return c & 0xFFFF;
}

void* os_wfread_block(void* buffer, std::size_t bytes, OsFile* f) {
    return os_fread_block(buffer, bytes, f);
}

std::size_t os_fputws(const char16_t* text, OsFile* f) {
    int fd = fd_of(f);
    std::size_t written = 0;
    // The size must stay even: the inner loop checks for room once per pair of bytes. One chunk
    // holds 128 units.
    unsigned char chunk[256];
    for (std::size_t i = 0; text[i];) {
        std::size_t n = 0;
        for (; text[i] && n < sizeof chunk; ++i) {
            chunk[n++] = static_cast<unsigned char>(text[i]);
            chunk[n++] = static_cast<unsigned char>(text[i] >> 8);
        }
        std::size_t w = HostFile::Write(fd, chunk, n);
        written += w;
        if (w != n) break;
    }
    // Counts bytes, so three units written in full give 6; the terminator is not written.
    return written;
}

int os_wremove(const char16_t* path) {
    HostFile::Remove(narrow_path(path).data());
    return 0;
}

int os_wrename(const char16_t* from, const char16_t* to) {
    HostFile::Rename(narrow_path(from).data(), narrow_path(to).data());
    return 0;
}

OsFile* FileOpen(const char* path) { return os_fopen(path, "rb"); }

int FileClose(OsFile* f) { return os_fclose(f); }

std::int32_t FileSize(OsFile* f) {
    // The size is the position at the end, so it must be read before the seek back. The file is
    // left at its start, wherever it was before.
    os_fseek(f, 0, 2);
    std::int32_t size = os_ftell(f);
    os_fseek(f, 0, 0);
    return size;
}

int FileRead(OsFile* f, void* buffer, std::size_t size, std::size_t count) {
    os_fread(buffer, size, count, f);
    return 0;
}
