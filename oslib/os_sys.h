#pragma once
// Clock, sleep, quit request and memory functions, served by the host layer.
#include <cstddef>
#include <cstdint>

// Microseconds, a millisecond timer times 1000 kept in 32 bits: it wraps
// about every 71.6 minutes. Use only differences of two readings, taken in
// 32-bit arithmetic: (int32_t)(now - then).
uint32_t os_time_us();
// Sleeps us / 1000 whole milliseconds; below 1000 only yields. Negative
// durations sleep nothing.
void os_sleep_us(int32_t us);
// Asks the program to end; the message pump takes it as the quit message
// and the program exits with this code.
void os_quit(int32_t code);

void* os_malloc(size_t size);
// Zero-filled count * size bytes; none when the product overflows.
void* os_calloc(size_t count, size_t size);
void* os_realloc(void* block, size_t size);
void os_free(void* block);
void* os_memcpy(void* dst, const void* src, size_t count);
void* os_memmove(void* dst, const void* src, size_t count);
void* os_memset(void* dst, int value, size_t count);
int os_memcmp(const void* a, const void* b, size_t count);
void* os_memchr(const void* block, int value, size_t count);
// Host physical memory in bytes, saturated at 0xFFFFFFFF.
uint32_t os_total_memory();
uint32_t os_free_memory();

// Platform start-up and shut-down hooks; nothing to do on this host.
void PlatformInit();
void PlatformExit();
