/*
 * Turns a cartridge file, on disk or already in memory, into its bytes and the name its saves go
 * by. The ending of the name alone decides the path: plain images are copied here, archives go to
 * the unpacker, and the content is not looked at. Both readers fill the same fields, with an empty
 * member and a count of 0 for a plain image.
 */
#include "Archive.h"

#include <cstdio>

#include "ArchiveUnpack.h"

namespace {

// Changes ASCII letters only, so the result does not depend on the locale and UTF-8 names keep
// their other bytes.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

}  // namespace

bool ArchiveEndsWith(const std::string& s, const char* tail) {
    const std::string t(tail);
    // Only the name is lowered, so tail must be given in lower case. The length test comes first
    // because the subtraction would wrap for a shorter name.
    return s.size() >= t.size() && Lower(s.substr(s.size() - t.size())) == t;
}

std::string ArchiveBaseName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsCartridgeName(const std::string& name) { return ArchiveEndsWith(name, ".ws") || ArchiveEndsWith(name, ".wsc"); }

std::string DropExtension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    // A dot in first place is no extension: ".ws" stays whole.
    return dot != std::string::npos && dot > 0 ? name.substr(0, dot) : name;
}

bool IsArchiveName(const std::string& name) {
    return ArchiveEndsWith(name, ".zip") || ArchiveEndsWith(name, ".7z") || ArchiveEndsWith(name, ".gz");
}

std::string CartridgeSaveName(const std::string& path) {
    std::string name = ArchiveBaseName(path);
    if (IsArchiveName(name)) {
        name = DropExtension(name);
        // "game.ws.gz" loses both endings and becomes "game", but "game.v2.zip" keeps its
        // "game.v2".
        if (IsCartridgeName(name)) name = DropExtension(name);
    } else {
        name = DropExtension(name);
    }
    // A path ending in a slash leaves no name.
    return name.empty() ? std::string("cartridge") : name;
}

bool ReadCartridgeBytes(const uint8_t* data, size_t size, const std::string& name, CartridgeImage* out,
                        std::string* error) {
    const std::string shown = ArchiveBaseName(name);
    if (!IsArchiveName(name)) {
        out->bytes.assign(data, data + size);
        out->saveName = CartridgeSaveName(name);
        out->member.clear();
        out->memberCount = 0;
        return true;
    }
    return UnpackArchiveBytes(data, size, shown, out, error);
}

bool ReadCartridgeFile(const std::string& path, CartridgeImage* out, std::string* error) {
    if (!IsArchiveName(path)) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) {
            *error = "cannot read " + path;
            return false;
        }
        std::vector<uint8_t> bytes;
        uint8_t chunk[65536];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
        // Asked before fclose, after which the stream may no longer be used.
        const bool failed = std::ferror(f) != 0;
        std::fclose(f);
        if (failed) {
            *error = "cannot read " + path;
            return false;
        }
        out->bytes = std::move(bytes);
        out->saveName = CartridgeSaveName(path);
        out->member.clear();
        out->memberCount = 0;
        return true;
    }
    return UnpackArchiveFile(path, out, error);
}
