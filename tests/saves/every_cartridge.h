// What the tests that play every cartridge share: the list of images the
// build assembled, and the hash their frames and sound are compared by.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

inline uint64_t Fnv(const void* data, size_t size, uint64_t h = 1469598103934665603ull) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Every cartridge image the build assembled, in both folders.
inline std::vector<std::filesystem::path> AllCartridges() {
    std::vector<std::filesystem::path> carts;
    for (const char* dir : {ZEB_CARTRIDGE_DIR, ZEB_TEST_CART_DIR}) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(dir, ec))
            if (e.path().extension() == ".ws" || e.path().extension() == ".wsc") carts.push_back(e.path());
    }
    std::sort(carts.begin(), carts.end());
    return carts;
}
