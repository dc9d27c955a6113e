#pragma once
// Inside the host layer only: the window record and what a back end does.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "host_ui.h"

struct HostWindow {
    std::string title;
    HostWindowProc proc = nullptr;
    // Client area as the program placed it; the user may resize the real one.
    int x = 0, y = 0, width = 0, height = 0;
    bool alive = true;
    bool visible = false;
    bool fullscreen = false;
    // The part of the picture shown at whole multiples; empty: all of it,
    // scaled to fit.
    HostRect integerArea;
    // The client area's picture at the size it was created with.
    std::vector<uint32_t> content;
    int contentWidth = 0, contentHeight = 0;
    bool dirty = false;
    uint32_t presents = 0;
    HostDC dc{nullptr};
    uint32_t nativeId = 0;
    void* native = nullptr;
};

class HostBackendImpl {
public:
    virtual ~HostBackendImpl() = default;
    virtual bool Init(std::string* error) = 0;
    virtual void Shutdown() = 0;
    virtual bool CreateNative(HostWindow* window) = 0;
    virtual void DestroyNative(HostWindow* window) = 0;
    virtual void MoveNative(HostWindow* window) = 0;
    virtual void ShowNative(HostWindow* window, bool show) = 0;
    virtual void FullscreenNative(HostWindow* window) = 0;
    // The real client area on screen.
    virtual bool NativeClientRect(HostWindow* window, HostRect* rect) = 0;
    // The part of the desktop windows may use, on the window's display.
    virtual bool DesktopArea(HostWindow* window, HostRect* rect) = 0;
    // Turns pending host events into messages.
    virtual void Poll(std::deque<HostMessage>* queue) = 0;
    // Brings a changed picture onto the screen.
    virtual void Refresh(HostWindow* window) = 0;
    virtual uint32_t OpenAudio() = 0;
    virtual void CloseAudio(uint32_t device) = 0;
    // Queues 16-bit stereo frames recorded at sourceRate; the back end
    // converts them to the device's own rate and format.
    virtual bool QueueAudio(uint32_t device, const int16_t* stereo, uint32_t frames, uint32_t sourceRate) = 0;
    // Queued and not yet played, in microseconds of the device's clock.
    virtual uint32_t QueuedAudioUs(uint32_t device) = 0;

    static HostBackendImpl* CreateSdl();
    static HostBackendImpl* CreateHeadless();
    // The build's windowed back end for `kind`: SDL on the desktop, the page
    // in the web build; none when the build has no such back end.
    static HostBackendImpl* CreateWindowed(HostBackend kind);
    // Every window the program made, for back ends to look up by id.
    static HostWindow* FindWindow(uint32_t nativeId);
    static HostWindow* FirstWindow();
    static void DropFile(const std::string& path);
};
