// The web build has no libpng: screenshots are refused with a reason
// instead of being written.
#include "host_png.h"

namespace {
bool NotHere(std::string* error) {
    if (error) *error = "PNG files are not part of the web build";
    return false;
}
}  // namespace

bool HostPng::Write(const char*, const uint32_t*, int, int, std::string* error) { return NotHere(error); }

bool HostPng::Read(const char*, std::vector<uint32_t>*, int*, int*, std::string* error) { return NotHere(error); }
