// Cartridge files as players keep them: a plain image, or one packed in a
// .zip, .7z or .gz archive.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// No cartridge is larger; a bigger member is refused before it is unpacked,
// so no archive can make us allocate without bound.
constexpr size_t kMaxCartridgeMember = 16u << 20;

struct CartridgeImage {
    std::vector<uint8_t> bytes;
    // What saves and states are named after: the file's name without its
    // folder and extensions, the same for game.ws, game.zip and game.ws.gz.
    std::string saveName;
    // The member played from an archive, and how many cartridges it holds;
    // empty and 0 for a plain image.
    std::string member;
    int memberCount = 0;
};

// Whether the name says archive (.zip, .7z, .gz, in any case).
bool IsArchiveName(const std::string& name);

// The save name for a cartridge file name or path (see CartridgeImage).
std::string CartridgeSaveName(const std::string& path);

// Reads a cartridge file: an archive by its name, else the plain image.
// From an archive, the first member (in archive order) whose name ends in
// .ws or .wsc; for .gz the archive's own name without .gz must. false with
// *error as one line for the player: the file cannot be read, no
// cartridge inside, a damaged archive, a member larger than 16 MiB.
bool ReadCartridgeFile(const std::string& path, CartridgeImage* out, std::string* error);

// The same for a file already in memory; `name` is its file name.
bool ReadCartridgeBytes(const uint8_t* data, size_t size, const std::string& name, CartridgeImage* out,
                        std::string* error);
