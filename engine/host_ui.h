#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "host_keys.h"

// The windowing half of the host layer: one window per program, a message
// queue polled without blocking, 32-bit pictures shown in the client area
// and the default sound device. Back ends: SDL2 on the desktop, the page in
// the web build (each build has one of them), and headless.

struct HostWindow;
struct HostFont;
class HostScript;

// A window's device context; valid as long as the process runs.
struct HostDC {
    HostWindow* window;
};

enum class HostBackend { Sdl, Headless, Web };

struct HostMessage {
    HostWindow* window = nullptr;
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

struct HostRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

using HostWindowProc = intptr_t (*)(HostWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

class HostUi {
public:
    // Fails with a reason when the back end cannot start (no display).
    static bool Init(HostBackend backend, std::string* error);
    static void Shutdown();
    static bool IsInitialised();
    static HostBackend Backend();

    // Messages waiting in the queue (a host that runs passes in batches).
    static size_t PendingMessages();

    // Position and size are those of the client area; resizable by the user.
    static HostWindow* CreateWindow(const char* title, HostWindowProc proc, int x, int y, int width, int height);
    static void MoveWindow(HostWindow* window, int x, int y, int width, int height);
    static void ShowWindow(HostWindow* window, int show);
    // Fills the whole screen (the desktop's resolution) or goes back.
    static void SetFullscreen(HostWindow* window, bool on);
    static bool IsFullscreen(HostWindow* window);
    static bool GetClientRect(HostWindow* window, HostRect* rect);
    // Shows only this part of the picture, at the largest whole multiple
    // that fits the window, black around; an empty area goes back to the
    // whole picture scaled to fit.
    static void SetIntegerArea(HostWindow* window, const HostRect& area);
    // The desktop's usable part (without panels) on the window's display,
    // in screen pixels; false when unknown (headless).
    static bool DesktopArea(HostWindow* window, HostRect* area);
    static bool GetWindowRect(HostWindow* window, HostRect* rect);
    // Sends Destroy to the window procedure; the record stays readable.
    static void DestroyWindow(HostWindow* window);
    static bool IsWindowAlive(HostWindow* window);
    static HostDC* GetDC(HostWindow* window);
    static const HostFont* DefaultGuiFont();

    // At most one message, never blocking. Quit comes only when nothing
    // else is waiting, with the posted code in wParam.
    static bool PeekMessage(HostMessage* message);
    static intptr_t DispatchMessage(const HostMessage& message);
    static intptr_t DefWindowProc(HostWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    static void PostQuitMessage(int32_t code);

    // Queued messages reach the window procedure via PeekMessage; scripted
    // ones are queued when their frame comes up (see FrameDone).
    static void PostMessage(HostWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    // A dropped file's path for the DropFiles message's id; kept until
    // Shutdown. Queues the message for the main window.
    static void PostDroppedFile(const std::string& path);
    static const std::string& DroppedPath(uintptr_t id);
    static void SetScript(const HostScript& script);
    // The pump reports each finished engine frame; scripts count these.
    static void FrameDone();
    static uint32_t FramesDone();

    // Copies a 32-bit 0x00RRGGBB picture into the client area, rows
    // bottom-up when asked; no scaling. Then ORs a layer over it.
    static void StretchDIBits(HostDC* dc, const uint32_t* pixels, int width, int height, bool bottomUp);
    static void BitBltOr(HostDC* dc, const uint32_t* layer, int width, int height);
    // The client area itself, top row first, when it is exactly width x
    // height (null otherwise): a picture drawn straight into it is shown
    // once SurfaceDrawn is called, without the copy StretchDIBits makes.
    static uint32_t* Surface(HostDC* dc, int width, int height);
    static void SurfaceDrawn(HostDC* dc);
    // The client area's picture as last drawn, top row first.
    static const uint32_t* PresentedPixels(HostWindow* window, int* width, int* height);
    static uint32_t PresentCount(HostWindow* window);

    // The default sound device, playing once some sound is queued; 0 when
    // none is available.
    static uint32_t OpenAudioDevice();
    static void CloseAudioDevice(uint32_t device);
    static bool QueueAudio(uint32_t device, const int16_t* stereo, uint32_t frames, uint32_t sourceRate);
    static uint32_t QueuedAudioUs(uint32_t device);
    // Headless back end: a simulated device of nominalHz frames per second
    // that plays actualHz of them per second of the host clock; 0 (the
    // default) means no device.
    static void SetHeadlessAudio(uint32_t nominalHz, uint32_t actualHz);
};
