/*
 * Forwards clock, sleep, quit and heap requests to the host classes, and memory block operations
 * to the C library. Blocks from the allocation functions here go back through os_realloc or
 * os_free, which use the same HostMemory.
 */
#include "os_sys.h"

#include <cstring>

#include "host_mem.h"
#include "host_quit.h"
#include "host_time.h"

uint32_t os_time_us() { return HostClock::Milliseconds() * 1000u; }

void os_sleep_us(int32_t us) {
    // A negative span would become an endless wait as an unsigned count.
    HostClock::Sleep(us > 0 ? uint32_t(us) / 1000u : 0u);
}

void os_quit(int32_t code) { HostQuit::Post(code); }

void* os_malloc(size_t size) { return HostMemory::Allocate(size); }
void* os_calloc(size_t count, size_t size) { return HostMemory::AllocateZeroed(count, size); }
void* os_realloc(void* block, size_t size) { return HostMemory::Reallocate(block, size); }
void os_free(void* block) { HostMemory::Free(block); }

// The C library functions require valid pointers even for a zero count, so an empty operation
// skips the call; a null pointer with count 0 is then allowed. Comparing nothing gives 0, equal,
// and searching nothing gives null.
void* os_memcpy(void* dst, const void* src, size_t count) { return count ? std::memcpy(dst, src, count) : dst; }
void* os_memmove(void* dst, const void* src, size_t count) { return count ? std::memmove(dst, src, count) : dst; }
void* os_memset(void* dst, int value, size_t count) { return count ? std::memset(dst, value, count) : dst; }
int os_memcmp(const void* a, const void* b, size_t count) { return count ? std::memcmp(a, b, count) : 0; }
void* os_memchr(const void* block, int value, size_t count) {
    return count ? const_cast<void*>(std::memchr(block, value, count)) : nullptr;
}

uint32_t os_total_memory() { return HostMemory::TotalPhysical(); }
uint32_t os_free_memory() { return HostMemory::AvailablePhysical(); }

void PlatformInit() {}
void PlatformExit() {}
