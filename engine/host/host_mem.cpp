#include "host_mem.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {
uint32_t Saturate32(uint64_t bytes) { return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(bytes); }

// MemAvailable counts reclaimable caches too, which is what "available"
// means to a caller deciding how much to allocate.
bool ReadMemInfo(const char* key, uint64_t* bytes) {
    FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f) return false;
    char line[256];
    size_t keyLen = std::strlen(key);
    bool found = false;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, key, keyLen) == 0 && line[keyLen] == ':') {
            unsigned long long kb = 0;
            if (std::sscanf(line + keyLen + 1, "%llu", &kb) == 1) {
                *bytes = uint64_t(kb) * 1024u;
                found = true;
            }
            break;
        }
    }
    std::fclose(f);
    return found;
}
}  // namespace

void* HostMemory::Allocate(size_t size) { return std::malloc(size); }

// An overflowing count * size is refused here rather than left to the
// allocator, which may treat it as a fatal error instead of returning none.
void* HostMemory::AllocateZeroed(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    return std::calloc(count, size);
}

void* HostMemory::Reallocate(void* block, size_t size) { return std::realloc(block, size); }

void HostMemory::Free(void* block) { std::free(block); }

uint32_t HostMemory::TotalPhysical() {
    uint64_t bytes = 0;
    if (ReadMemInfo("MemTotal", &bytes)) return Saturate32(bytes);
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return Saturate32(uint64_t(pages) * uint64_t(pageSize));
}

uint32_t HostMemory::AvailablePhysical() {
    uint64_t bytes = 0;
    if (ReadMemInfo("MemAvailable", &bytes)) return Saturate32(bytes);
    long pages = sysconf(_SC_AVPHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return Saturate32(uint64_t(pages) * uint64_t(pageSize));
}
