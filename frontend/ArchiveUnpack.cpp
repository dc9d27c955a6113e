// Archives unpacked with libarchive (the desktop's; the web page unpacks
// them itself and hands over plain images).
#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <memory>

#include "ArchiveUnpack.h"

namespace {

using ArchivePtr = std::unique_ptr<archive, int (*)(archive*)>;

// Text from the archive (libarchive's reasons end in a newline, member names
// may hold anything) shown within one line.
std::string OneLine(const std::string& text) {
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return line;
}

std::string Damaged(const std::string& name, archive* a) {
    const char* why = archive_error_string(a);
    return name + ": damaged archive" + (why ? " (" + OneLine(why) + ")" : std::string());
}

std::string TooLarge(const std::string& name, const std::string& member) {
    return name + ": " + member + " is larger than 16 MiB, no cartridge is";
}

// Walks the archive's members and unpacks the first cartridge. `open` has
// already attached the input to `a`.
bool Unpack(archive* a, const std::string& name, CartridgeImage* out, std::string* error) {
    const bool gz = ArchiveEndsWith(name, ".gz");
    // A .gz holds one unnamed stream: the archive's name says what it is.
    const std::string gzMember = DropExtension(ArchiveBaseName(name));
    archive_entry* entry = nullptr;
    std::string member;
    int count = 0;
    std::vector<uint8_t> bytes;
    for (;;) {
        const int r = archive_read_next_header(a, &entry);
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_WARN) {
            *error = Damaged(name, a);
            return false;
        }
        // The raw reader takes any bytes; only a real gzip stream is one.
        if (gz && archive_filter_code(a, 0) != ARCHIVE_FILTER_GZIP) {
            *error = name + ": damaged archive (not gzip data)";
            return false;
        }
        const char* path = archive_entry_pathname(entry);
        const std::string entryName = gz ? gzMember : path ? std::string(path) : std::string();
        if (archive_entry_filetype(entry) != AE_IFREG || !IsCartridgeName(entryName)) continue;
        if (++count > 1) continue;  // only counted: the first one plays
        member = OneLine(entryName);
        if (archive_entry_size_is_set(entry) && uint64_t(archive_entry_size(entry)) > kMaxCartridgeMember) {
            *error = TooLarge(name, member);
            return false;
        }
        // The declared size may lie (or be missing, as in .gz): the cap
        // holds for what is really unpacked.
        uint8_t chunk[65536];
        for (;;) {
            const la_ssize_t got = archive_read_data(a, chunk, sizeof chunk);
            if (got == 0) break;
            if (got < 0) {
                *error = Damaged(name, a);
                return false;
            }
            if (bytes.size() + size_t(got) > kMaxCartridgeMember) {
                *error = TooLarge(name, member);
                return false;
            }
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
    }
    if (count == 0) {
        *error = name + ": no .ws or .wsc cartridge inside";
        return false;
    }
    out->bytes = std::move(bytes);
    out->member = member;
    out->memberCount = count;
    out->saveName = CartridgeSaveName(name);
    return true;
}

ArchivePtr NewReader(const std::string& name) {
    ArchivePtr a(archive_read_new(), archive_read_free);
    if (!a) return a;
    if (ArchiveEndsWith(name, ".gz")) {
        archive_read_support_filter_gzip(a.get());
        archive_read_support_format_raw(a.get());
    } else if (ArchiveEndsWith(name, ".7z")) {
        archive_read_support_format_7zip(a.get());
    } else {
        archive_read_support_format_zip(a.get());
    }
    return a;
}

}  // namespace

bool UnpackArchiveBytes(const uint8_t* data, size_t size, const std::string& shown, CartridgeImage* out,
                        std::string* error) {
    ArchivePtr a = NewReader(shown);
    if (!a) {
        *error = shown + ": out of memory";
        return false;
    }
    if (archive_read_open_memory(a.get(), data, size) != ARCHIVE_OK) {
        *error = Damaged(shown, a.get());
        return false;
    }
    return Unpack(a.get(), shown, out, error);
}

bool UnpackArchiveFile(const std::string& path, CartridgeImage* out, std::string* error) {
    const std::string shown = ArchiveBaseName(path);
    ArchivePtr a = NewReader(path);
    if (!a) {
        *error = shown + ": out of memory";
        return false;
    }
    if (archive_read_open_filename(a.get(), path.c_str(), 65536) != ARCHIVE_OK) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) {
            *error = "cannot read " + path;
            return false;
        }
        std::fclose(f);
        *error = Damaged(shown, a.get());
        return false;
    }
    return Unpack(a.get(), shown, out, error);
}
