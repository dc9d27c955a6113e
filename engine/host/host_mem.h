#pragma once
#include <cstddef>
#include <cstdint>

// Heap blocks and the host's physical memory figures.
class HostMemory {
public:
    static void* Allocate(size_t size);
    static void* AllocateZeroed(size_t count, size_t size);
    static void* Reallocate(void* block, size_t size);
    static void Free(void* block);
    // Bytes, saturated to 32 bits as the callers' interface is 32-bit.
    static uint32_t TotalPhysical();
    static uint32_t AvailablePhysical();
};
