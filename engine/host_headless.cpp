// No window system: windows are records, the picture stays in memory for
// whoever wants to read it; sound plays into a simulated device on the
// host clock when a test asks for one.
#include <signal.h>

#include <memory>

#include "host_backend.h"
#include "host_time.h"

namespace {

uint32_t s_audioNominal = 0;
uint32_t s_audioActual = 0;

// Ctrl+C or a kill ends a headless run as closing the window ends a
// windowed one, so a WAV capture and the saves are finished, not lost.
volatile sig_atomic_t s_stopAsked = 0;
void AskStop(int) { s_stopAsked = 1; }

// A sound device that converts to its nominal rate by counting (frames at
// one rate become the same time at another) and plays at its actual rate
// of the host clock, as a real device's crystal is a little off.
class SimulatedAudio {
public:
    SimulatedAudio(uint32_t nominalHz, uint32_t actualHz)
        : nominal(nominalHz), actual(actualHz), lastMs(HostClock::Milliseconds()) {}

    void Queue(uint32_t frames, uint32_t sourceRate) {
        Play();
        const uint64_t scaled = uint64_t(frames) * nominal + carry;
        queued += scaled / sourceRate;
        carry = scaled % sourceRate;
    }
    uint32_t QueuedUs() {
        Play();
        return uint32_t(queued * 1000000 / nominal);
    }

private:
    void Play() {
        const uint32_t now = HostClock::Milliseconds();
        const uint64_t due = uint64_t(uint32_t(now - lastMs)) * actual + playedCarry;
        lastMs = now;
        const uint64_t played = due / 1000;
        playedCarry = due % 1000;
        queued = played >= queued ? 0 : queued - played;
    }

    uint32_t nominal, actual;
    uint32_t lastMs;
    uint64_t queued = 0, carry = 0, playedCarry = 0;
};
class HeadlessBackend : public HostBackendImpl {
public:
    bool Init(std::string*) override {
        s_stopAsked = 0;
        struct sigaction stop = {};
        stop.sa_handler = AskStop;
        sigemptyset(&stop.sa_mask);
        sigaction(SIGINT, &stop, &oldInt);
        sigaction(SIGTERM, &stop, &oldTerm);
        return true;
    }
    void Shutdown() override {
        sigaction(SIGINT, &oldInt, nullptr);
        sigaction(SIGTERM, &oldTerm, nullptr);
    }
    bool CreateNative(HostWindow*) override { return true; }
    void DestroyNative(HostWindow*) override {}
    void MoveNative(HostWindow*) override {}
    void ShowNative(HostWindow*, bool) override {}
    void FullscreenNative(HostWindow*) override {}
    bool NativeClientRect(HostWindow* window, HostRect* rect) override {
        rect->left = window->x;
        rect->top = window->y;
        rect->right = window->x + window->width;
        rect->bottom = window->y + window->height;
        return true;
    }
    bool DesktopArea(HostWindow*, HostRect*) override { return false; }
    void Poll(std::deque<HostMessage>* queue) override {
        if (!s_stopAsked) return;
        s_stopAsked = 0;
        if (HostWindow* window = FirstWindow()) queue->push_back(HostMessage{window, HostMsg::Close, 0, 0});
    }
    void Refresh(HostWindow*) override {}
    uint32_t OpenAudio() override {
        if (s_audioNominal == 0 || s_audioActual == 0 || audio) return 0;
        audio.reset(new SimulatedAudio(s_audioNominal, s_audioActual));
        return 1;
    }
    void CloseAudio(uint32_t) override { audio.reset(); }
    bool QueueAudio(uint32_t, const int16_t*, uint32_t frames, uint32_t sourceRate) override {
        if (!audio || sourceRate == 0) return false;
        audio->Queue(frames, sourceRate);
        return true;
    }
    uint32_t QueuedAudioUs(uint32_t) override { return audio ? audio->QueuedUs() : 0; }

private:
    std::unique_ptr<SimulatedAudio> audio;
    struct sigaction oldInt = {}, oldTerm = {};
};
}  // namespace

HostBackendImpl* HostBackendImpl::CreateHeadless() { return new HeadlessBackend(); }

void HostUi::SetHeadlessAudio(uint32_t nominalHz, uint32_t actualHz) {
    s_audioNominal = nominalHz;
    s_audioActual = actualHz;
}
