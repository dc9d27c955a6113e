// The application's side of the serial cable: starting it, pacing console
// frames by it, telling the player what it does; and the frame hashes that
// show two runs (or two linked consoles) went the same way.
#include <cerrno>
#include <cstring>

#include "EmulatorApp.h"
#include "MachineState.h"
#include "host_time.h"
#include "os_log.h"
#include "ws.h"

namespace {

// A real clock looks for the other console's frame this long once per
// update, then lets the window live; a stall longer than this is shown.
constexpr int kGlanceMs = 3;
constexpr int kWaitSliceMs = 100;
constexpr uint32_t kStallShownUs = 500000;

}  // namespace

bool EmulatorApp::StartLink() {
    if (!linkOptions.Wanted()) return true;
    const StateIdentity self = CurrentStateIdentity();
    link.SetIdentity(static_cast<uint8_t>(self.model), self.cartCrc, self.cartSize);
    std::string error;
    if (!link.Start(linkOptions, &error)) {
        std::fprintf(stderr, "zebwin: link: %s\n", error.c_str());
        return false;
    }
    ShowLinkNews();
    return true;
}

void EmulatorApp::StopLink() {
    link.Close();
    ShowLinkNews();
    if (frameHashes) std::fclose(frameHashes);
    frameHashes = nullptr;
}

bool EmulatorApp::StartFrameHashes() {
    if (frameHashPath.empty()) return true;
    frameHashes = std::fopen(frameHashPath.c_str(), "w");
    if (frameHashes) return true;
    std::fprintf(stderr, "zebwin: cannot write %s: %s\n", frameHashPath.c_str(), std::strerror(errno));
    return false;
}

void EmulatorApp::ShowLinkNews() {
    for (const std::string& line : link.TakeNews()) {
        std::fprintf(stderr, "zebwin: %s\n", line.c_str());
        std::fflush(stderr);
        LogPrint("%s\n", line.c_str());
        Message(line);
    }
}

int EmulatorApp::LinkLimit(int frames) const {
    // A virtual clock waits before each frame instead (LinkFrameReady).
    if (HostClock::IsVirtual()) return frames;
    const int ready = link.FramesReady();
    return ready > 0 && ready < frames ? ready : frames;
}

bool EmulatorApp::LinkFrameReady(bool first, uint32_t now) {
    if (!link.Enabled()) return true;
    // Nothing else waits on a virtual clock (headless), so the other
    // console's frame is awaited as long as it takes: the silence limit
    // ends the link, and a signal the wait.
    if (HostClock::IsVirtual()) {
        while (link.FramesReady() == 0)
            if (!link.Wait(kWaitSliceMs)) break;
    } else if (first && link.FramesReady() == 0) {
        link.Wait(kGlanceMs);
    }
    ShowLinkNews();
    if (link.FramesReady() != 0) {
        linkStalled = false;
        return true;
    }
    if (!linkStalled) {
        linkStalled = true;
        linkStallSince = now;
    }
    if (now - linkStallSince >= kStallShownUs) Message("link: waiting for the other console");
    return false;
}

// FNV-1a over the picture, low byte first: the hash the frame tool prints.
void EmulatorApp::HashFrame() {
    if (!frameHashes) return;
    const uint16_t* p = ws_frame_buffer();
    uint64_t h = 0xCBF29CE484222325ull;
    for (int i = 0; i < WS_SCREEN_WIDTH * WS_SCREEN_HEIGHT; ++i) {
        h = (h ^ (p[i] & 0xFF)) * 0x100000001B3ull;
        h = (h ^ (p[i] >> 8)) * 0x100000001B3ull;
    }
    std::fprintf(frameHashes, "%016llx\n", static_cast<unsigned long long>(h));
}
