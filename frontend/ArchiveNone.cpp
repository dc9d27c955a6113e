// The web build has no libarchive: the page unpacks .zip and .gz itself
// (web/page/archive.js) and hands over plain images, so an archive that
// reaches this far is refused with a line.
#include "ArchiveUnpack.h"

bool UnpackArchiveBytes(const uint8_t*, size_t, const std::string& shown, CartridgeImage*, std::string* error) {
    *error = shown + ": archives are unpacked by the page, not here";
    return false;
}

bool UnpackArchiveFile(const std::string& path, CartridgeImage*, std::string* error) {
    *error = ArchiveBaseName(path) + ": archives are unpacked by the page, not here";
    return false;
}
