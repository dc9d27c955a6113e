/*
 * Brings up the headless back end, window and virtual clock in the constructor and takes them down
 * in the destructor. Ok stays false if the back end or the window fails, and the context then
 * holds only null pointers.
 */
#include "HeadlessHost.h"

#include <string>

#include "HostEntry.h"
#include "host_quit.h"
#include "host_time.h"
#include "host_ui.h"

HeadlessHost::HeadlessHost(uint32_t startMs) {
    HostQuit::Reset();
    std::string error;
    if (!HostUi::Init(HostBackend::Headless, &error)) return;
    HostClock::UseVirtual(startMs);
    if (!InitWindow(nullptr, 1)) return;
    deviceContext = HostUi::GetDC(HostEntry::mainWindow);
    font = HostUi::DefaultGuiFont();
    // The context points at this object's own members, so it must not outlive the object.
    context = HostContext{&HostEntry::mainWindow, &deviceContext, &font, &HostEntry::screenWidth,
                          &HostEntry::screenHeight};
    ok = true;
}

HeadlessHost::~HeadlessHost() {
    HostUi::Shutdown();
    HostEntry::mainWindow = nullptr;
    HostClock::UseReal();
    HostQuit::Reset();
}

const uint32_t* HeadlessHost::Screen(int* width, int* height) const {
    return HostUi::PresentedPixels(HostEntry::mainWindow, width, height);
}
