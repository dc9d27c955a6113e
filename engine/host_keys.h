#pragma once
#include <cstdint>

// Win32 message numbers and virtual-key codes. Both back ends speak them, so
// the window procedure and the key map read like the desktop original.
struct HostMsg {
    static constexpr uint32_t Destroy = 0x0002;
    static constexpr uint32_t Paint = 0x000F;
    static constexpr uint32_t Close = 0x0010;
    static constexpr uint32_t Quit = 0x0012;
    static constexpr uint32_t KeyDown = 0x0100;
    static constexpr uint32_t KeyUp = 0x0101;
    static constexpr uint32_t SysKeyDown = 0x0104;
    static constexpr uint32_t SysKeyUp = 0x0105;
    static constexpr uint32_t MouseMove = 0x0200;
    static constexpr uint32_t LButtonDown = 0x0201;
    static constexpr uint32_t LButtonUp = 0x0202;
    static constexpr uint32_t RButtonDown = 0x0204;
    static constexpr uint32_t RButtonUp = 0x0205;
    static constexpr uint32_t MButtonDown = 0x0207;
    static constexpr uint32_t MButtonUp = 0x0208;
};

struct HostVk {
    static constexpr uint32_t Back = 8;
    static constexpr uint32_t Tab = 9;
    static constexpr uint32_t Return = 13;
    static constexpr uint32_t Shift = 16;
    static constexpr uint32_t Control = 17;
    static constexpr uint32_t Menu = 18;  // Alt
    static constexpr uint32_t Pause = 19;
    static constexpr uint32_t Capital = 20;
    static constexpr uint32_t Escape = 27;
    static constexpr uint32_t Space = 32;
    static constexpr uint32_t Prior = 33;
    static constexpr uint32_t Next = 34;
    static constexpr uint32_t End = 35;
    static constexpr uint32_t Home = 36;
    static constexpr uint32_t Left = 37;
    static constexpr uint32_t Up = 38;
    static constexpr uint32_t Right = 39;
    static constexpr uint32_t Down = 40;
    static constexpr uint32_t Insert = 45;
    static constexpr uint32_t Delete = 46;
    static constexpr uint32_t Digit0 = 48;  // '0'..'9' are 48..57
    static constexpr uint32_t LetterA = 65; // 'A'..'Z' are 65..90
    static constexpr uint32_t Numpad0 = 96; // 96..105
    static constexpr uint32_t Multiply = 106;
    static constexpr uint32_t Add = 107;
    static constexpr uint32_t Subtract = 109;
    static constexpr uint32_t Decimal = 110;
    static constexpr uint32_t Divide = 111;
    static constexpr uint32_t F1 = 112;     // 112..123
    static constexpr uint32_t F10 = 121;
    static constexpr uint32_t NumLock = 144;
    static constexpr uint32_t Scroll = 145;
    static constexpr uint32_t Oem1 = 186;   // ;
    static constexpr uint32_t OemPlus = 187;
    static constexpr uint32_t OemComma = 188;
    static constexpr uint32_t OemMinus = 189;
    static constexpr uint32_t OemPeriod = 190;
    static constexpr uint32_t Oem2 = 191;   // /
    static constexpr uint32_t Oem3 = 192;   // `
    static constexpr uint32_t Oem4 = 219;   // [
    static constexpr uint32_t Oem5 = 220;   // backslash
    static constexpr uint32_t Oem6 = 221;   // ]
    static constexpr uint32_t Oem7 = 222;   // '
};

// Mouse messages carry client x, y in the low and high 16 bits of lParam.
inline intptr_t HostMakePoint(int x, int y) {
    return intptr_t((uint32_t(x) & 0xFFFFu) | ((uint32_t(y) & 0xFFFFu) << 16));
}
