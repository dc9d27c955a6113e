// No window system, no device: windows are records, the picture stays in
// memory for whoever wants to read it.
#include "host_backend.h"

namespace {
class HeadlessBackend : public HostBackendImpl {
public:
    bool Init(std::string*) override { return true; }
    void Shutdown() override {}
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
    void Poll(std::deque<HostMessage>*) override {}
    void Refresh(HostWindow*) override {}
    uint32_t OpenAudio() override { return 0; }
    void CloseAudio(uint32_t) override {}
};
}  // namespace

HostBackendImpl* HostBackendImpl::CreateHeadless() { return new HeadlessBackend(); }
