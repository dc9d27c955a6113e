#pragma once
// 8-bit text in the host's ANSI code page, here Windows-1252, and the debug
// output (standard error).
#include <cstddef>

class HostText {
public:
    // One unit per byte; returns len.
    static std::size_t ToWide(char16_t* out, const char* in, std::size_t len);
    // At most one byte per unit, so room == len always suffices; characters
    // the code page lacks become '?', a letter followed by a combining accent
    // becomes the accented letter when the code page has it. Returns the
    // bytes written, no terminator.
    static std::size_t ToNarrow(char* out, std::size_t room, const char16_t* in, std::size_t len);
    static void DebugWrite(const char* text);
};
