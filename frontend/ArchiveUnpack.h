// Inside the cartridge reader (Archive.cpp): the names it goes by, and the
// unpacking, which the desktop does with libarchive (ArchiveUnpack.cpp) and
// the web build leaves to the page (ArchiveNone.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "Archive.h"

// Whether the name ends so, in any case.
bool ArchiveEndsWith(const std::string& name, const char* tail);
std::string ArchiveBaseName(const std::string& path);
bool IsCartridgeName(const std::string& name);
std::string DropExtension(const std::string& name);

// The first cartridge of an archive, by ReadCartridgeBytes' and
// ReadCartridgeFile's rules; `shown` is the archive's file name.
bool UnpackArchiveBytes(const uint8_t* data, size_t size, const std::string& shown, CartridgeImage* out,
                        std::string* error);
bool UnpackArchiveFile(const std::string& path, CartridgeImage* out, std::string* error);
