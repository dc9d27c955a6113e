#pragma once
#include <cstdint>

struct HostWindow;
struct HostDC;
struct HostFont;
class HostDisplay;

// What callers hold: a small heap record that points to the display.
struct HostDisplayHandle {
    HostDisplay* display;
};

// The engine's screen: an RGB565 frame buffer that Draw2D renders into and
// a text layer, both shown in the window at each present.
class HostDisplay {
public:
    // None when memory runs out; every operation accepts none.
    static HostDisplayHandle* Create(HostWindow* window, HostDC* windowDC, const HostFont* font, int32_t width,
                                     int32_t height);
    static void Destroy(HostDisplayHandle* handle);
    static void Start(HostDisplayHandle* handle);
    static void Stop(HostDisplayHandle* handle);
    static void Present(HostDisplayHandle* handle);
    static uint16_t* GetTarget(HostDisplayHandle* handle);
    // Shows in the next present only; white unless SetTextRgb said otherwise.
    static void PrintText(HostDisplayHandle* handle, const char* text, int x, int y);
    static void SetTextRgb(HostDisplayHandle* handle, int r, int g, int b);

    virtual ~HostDisplay();

    HostWindow* window = nullptr;
    HostDC* windowDC = nullptr;
    const HostFont* font = nullptr;
    uint16_t* target = nullptr;
    uint8_t ready = 0;
    // Lit text pixels as 0x00RRGGBB over black; OR-ed over the picture.
    uint32_t* textLayer = nullptr;
    // Something was printed since the layer was last cleared.
    bool textLit = false;
    // The converted picture as a bottom-up 32-bit DIB, blue in the low byte.
    uint32_t* pixels32 = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t textColor = 0x00FFFFFF;  // COLORREF: red in the low byte

private:
    HostDisplay() = default;
    void ClearTextLayer();
};
