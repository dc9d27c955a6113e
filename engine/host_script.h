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
    // The headless twin of the host's controllers, focus and file drops.
    void PadAdded(uint32_t frame, uint32_t id);
    void PadRemoved(uint32_t frame, uint32_t id);
    void PadButton(uint32_t frame, uint32_t id, int button, bool down);
    void PadAxis(uint32_t frame, uint32_t id, int axis, int value);
    void Focus(uint32_t frame, bool focused);
    void Drop(uint32_t frame, const std::string& path);

    // Items split by commas or blanks, each FRAME:ACTION[:ARGS]:
    //   F:down:KEY  F:up:KEY  F:tap:KEY (down at F, up at F+1)
    //   F:move:X:Y  F:press:X:Y  F:release:X:Y (left button)  F:close
    //   F:focus:in  F:focus:out  F:drop:PATH (no blanks, commas or colons)
    //   F:pad:ID:add  F:pad:ID:remove  F:pad:ID:down:BUTTON  F:pad:ID:up:BUTTON
    //   F:pad:ID:axis:AXIS:VALUE (BUTTON, AXIS: SDL's names, e.g. a, dpleft,
    //   leftx; VALUE -32768..32767)
    // KEY is a virtual-key number or a name: A..Z, 0..9, LEFT, RIGHT, UP,
    // DOWN, SPACE, ESCAPE, RETURN, SHIFT, CONTROL, ALT, TAB, BACK, F1..F12,
    // NUMPAD0..NUMPAD9, MULTIPLY, SUBTRACT, ADD.
    // On error nothing is added and error names the bad item.
    bool Parse(const char* text, std::string* error);
    static bool ParseKey(const std::string& name, uint32_t* vk);
    // Controller button and axis names: a b x y back guide start leftstick
    // rightstick leftshoulder rightshoulder dpup dpdown dpleft dpright;
    // leftx lefty rightx righty lefttrigger righttrigger. -1 if unknown.
    static int PadButtonFromName(const std::string& name);
    static int PadAxisFromName(const std::string& name);
    static const char* PadButtonName(int button);

    // Drop paths by the DropFiles event's wParam.
    const std::vector<std::string>& DropPaths() const { return drops; }

    const std::vector<HostScriptEvent>& Events() const { return events; }
    bool Empty() const { return events.empty(); }

private:
    std::vector<HostScriptEvent> events;  // ordered by frame, stable
    std::vector<std::string> drops;
};
