/*
 * Serves time from the monotonic clock or from a plain counter, chosen by a shared flag. Sleep
 * records its figures before it looks at the mode, so pacing can be checked in both; switching
 * modes clears them.
 */
#include "host_time.h"

#include <ctime>
#include <sched.h>

namespace {
bool virtualMode = false;
uint32_t virtualNow = 0;
uint32_t sleepCount = 0;
uint32_t lastSleep = 0;
uint64_t totalSlept = 0;

void ResetSleepRecord() {
    sleepCount = 0;
    lastSleep = 0;
    totalSlept = 0;
}
}  // namespace

uint32_t HostClock::Milliseconds() {
    if (virtualMode) return virtualNow;
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
    // Keeps the low 32 bits, so the reading wraps after about 49.7 days; an unsigned 32-bit
    // difference of two readings stays right across one wrap.
    return uint32_t(ms);
}

void HostClock::Sleep(uint32_t ms) {
    sleepCount++;
    lastSleep = ms;
    totalSlept += ms;
    if (virtualMode) {
        virtualNow += ms;
        return;
    }
    if (ms == 0) {
        sched_yield();
        return;
    }
    timespec ts;
    // 1500 ms becomes 1 s and 500000000 ns, as nanosleep refuses a tv_nsec of a full second or
    // more.
    ts.tv_sec = time_t(ms / 1000u);
    ts.tv_nsec = long(ms % 1000u) * 1000000L;
    // Signals may cut the sleep short; finish the rest.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void HostClock::UseVirtual(uint32_t startMs) {
    virtualMode = true;
    virtualNow = startMs;
    ResetSleepRecord();
}

void HostClock::UseReal() {
    virtualMode = false;
    ResetSleepRecord();
}

bool HostClock::IsVirtual() { return virtualMode; }

void HostClock::SetVirtual(uint32_t ms) {
    if (virtualMode) virtualNow = ms;
}

void HostClock::Advance(uint32_t ms) {
    if (virtualMode) virtualNow += ms;
}

uint32_t HostClock::SleepCount() { return sleepCount; }
uint32_t HostClock::LastSleepMs() { return lastSleep; }
uint64_t HostClock::TotalSleptMs() { return totalSlept; }
