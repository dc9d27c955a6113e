#pragma once
#include <cstdint>

// The pending quit request and its exit code. It lives here, away from any
// window code, so oslib can post it without a window system; the message
// pump takes it as the quit message once nothing else is waiting.
class HostQuit {
public:
    static void Post(int32_t code);
    static bool IsPosted();
    // Takes the request: true and the code when one was posted.
    static bool Take(int32_t* code);
    static void Reset();
};
