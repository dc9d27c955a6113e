#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Input by engine frame: each event is queued as a window message just
// before the frame with its number runs (frames count from 0). Events of
// one frame arrive one per pump pass, so each is followed by its own frame.
struct HostScriptEvent {
    uint32_t frame;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

class HostScript {
public:
    void Add(uint32_t frame, uint32_t message, uintptr_t wParam, intptr_t lParam);
    void KeyDown(uint32_t frame, uint32_t vk);
    void KeyUp(uint32_t frame, uint32_t vk);
    void MouseMove(uint32_t frame, int x, int y);
    void MouseDown(uint32_t frame, int x, int y);
    void MouseUp(uint32_t frame, int x, int y);
    void Close(uint32_t frame);

    // Items split by commas or blanks, each FRAME:ACTION[:ARGS]:
    //   F:down:KEY  F:up:KEY  F:tap:KEY (down at F, up at F+1)
    //   F:move:X:Y  F:press:X:Y  F:release:X:Y (left button)  F:close
    // KEY is a virtual-key number or a name: A..Z, 0..9, LEFT, RIGHT, UP,
    // DOWN, SPACE, ESCAPE, RETURN, SHIFT, CONTROL, ALT, TAB, BACK, F1..F12,
    // NUMPAD0..NUMPAD9, MULTIPLY, SUBTRACT, ADD.
    // On error nothing is added and error names the bad item.
    bool Parse(const char* text, std::string* error);
    static bool ParseKey(const std::string& name, uint32_t* vk);

    const std::vector<HostScriptEvent>& Events() const { return events; }
    bool Empty() const { return events.empty(); }

private:
    std::vector<HostScriptEvent> events;  // ordered by frame, stable
};
