/*
 * Keeps one process-wide record of windows, messages, script and dropped files, and hands the
 * native work to a back end chosen in Init. Drawing calls write into a window's content buffer and
 * mark it dirty; PeekMessage later passes dirty windows to the back end, gathers native and
 * scripted input into one queue, and returns its front. The caller passes that message to
 * DispatchMessage, which runs the window's procedure. Init must succeed before windows can be
 * created, and it clears whatever was set up earlier, so a script is set after it.
 */
#include "host_ui.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "host_backend.h"
#include "host_font.h"
#include "host_quit.h"
#include "host_script.h"

namespace {
struct UiState {
    std::unique_ptr<HostBackendImpl> backend;
    HostBackend kind = HostBackend::Headless;
    // Holding each window by unique_ptr keeps its address fixed while the vector grows, which
    // callers' pointers and dc.window rely on. Destroyed windows stay in the list until Shutdown.
    std::vector<std::unique_ptr<HostWindow>> windows;
    std::deque<HostMessage> queue;
    HostScript script;
    size_t scriptNext = 0;
    uint32_t framesDone = 0;
    // Only appended to until Shutdown, so an index can serve as the id in a DropFiles message.
    std::vector<std::string> dropped;
};

UiState& State() {
    static UiState state;
    return state;
}

// The oldest window still alive, or null; when it is destroyed, the next one created takes over
// the role.
HostWindow* MainWindow() {
    for (auto& w : State().windows)
        if (w->alive) return w.get();
    return nullptr;
}

// Stops at the first event that is not yet due, so events must be sorted by frame: one for frame 5
// behind one for frame 9 waits until 9 frames are done. Events for frame 0 are due before any
// FrameDone.
void QueueDueScriptEvents() {
    UiState& s = State();
    const auto& events = s.script.Events();
    while (s.scriptNext < events.size() && events[s.scriptNext].frame <= s.framesDone) {
        const HostScriptEvent& e = events[s.scriptNext++];
        // In the script, wParam indexes the script's own path list; PostDroppedFile assigns a new
        // id. If two files were dropped before, script path 0 is posted with id 2. An index past
        // the list is skipped.
        if (e.message == HostMsg::DropFiles) {
            const auto& paths = s.script.DropPaths();
            if (e.wParam < paths.size()) HostUi::PostDroppedFile(paths[e.wParam]);
            continue;
        }
        s.queue.push_back(HostMessage{MainWindow(), e.message, e.wParam, e.lParam});
    }
}
}  // namespace

HostWindow* HostBackendImpl::FindWindow(uint32_t nativeId) {
    for (auto& w : State().windows)
        if (w->nativeId == nativeId && w->alive) return w.get();
    return nullptr;
}

HostWindow* HostBackendImpl::FirstWindow() { return MainWindow(); }

bool HostUi::Init(HostBackend backend, std::string* error) {
    Shutdown();
    UiState& s = State();
    std::unique_ptr<HostBackendImpl> impl(backend == HostBackend::Headless ? HostBackendImpl::CreateHeadless()
                                                                            : HostBackendImpl::CreateWindowed(backend));
    if (!impl) {
        if (error) *error = "this build has no such back end";
        return false;
    }
    if (!impl->Init(error)) return false;
    // The back end is stored only after it has started, so a failed Init leaves IsInitialised
    // false.
    s.backend = std::move(impl);
    s.kind = backend;
    return true;
}

void HostUi::Shutdown() {
    UiState& s = State();
    // Native windows go before the back end that made them, and the records are freed last,
    // because DestroyNative still needs them.
    if (s.backend) {
        for (auto& w : s.windows)
            if (w->alive) s.backend->DestroyNative(w.get());
        s.backend->Shutdown();
    }
    s.backend.reset();
    s.windows.clear();
    s.queue.clear();
    s.script = HostScript();
    s.scriptNext = 0;
    s.framesDone = 0;
    s.dropped.clear();
}

// Counts only what is already queued: native events not yet polled, script events not yet due and
// a posted quit are not included.
size_t HostUi::PendingMessages() { return State().queue.size(); }

bool HostUi::IsInitialised() { return State().backend != nullptr; }
HostBackend HostUi::Backend() { return State().kind; }

HostWindow* HostUi::CreateWindow(const char* title, HostWindowProc proc, int x, int y, int width, int height) {
    UiState& s = State();
    if (!s.backend || width <= 0 || height <= 0) return nullptr;
    auto window = std::make_unique<HostWindow>();
    window->title = title ? title : "";
    window->proc = proc;
    window->x = x;
    window->y = y;
    window->width = width;
    window->height = height;
    window->contentWidth = width;
    window->contentHeight = height;
    // The picture keeps its creation size; MoveWindow changes width and height but not
    // contentWidth and contentHeight. Widening to size_t first keeps the product from overflowing
    // int.
    window->content.assign(size_t(width) * size_t(height), 0u);
    window->dc.window = window.get();
    // The window joins the list only once its native part exists; on failure the record is freed
    // here.
    if (!s.backend->CreateNative(window.get())) return nullptr;
    s.windows.push_back(std::move(window));
    return s.windows.back().get();
}

void HostUi::MoveWindow(HostWindow* window, int x, int y, int width, int height) {
    if (!IsWindowAlive(window) || width <= 0 || height <= 0) return;
    // The new values are stored first because MoveNative receives only the window.
    window->x = x;
    window->y = y;
    window->width = width;
    window->height = height;
    State().backend->MoveNative(window);
    window->dirty = true;
}

void HostUi::ShowWindow(HostWindow* window, int show) {
    if (!IsWindowAlive(window)) return;
    window->visible = show != 0;
    State().backend->ShowNative(window, window->visible);
    window->dirty = true;
}

void HostUi::SetFullscreen(HostWindow* window, bool on) {
    if (!IsWindowAlive(window) || window->fullscreen == on) return;
    window->fullscreen = on;
    State().backend->FullscreenNative(window);
    window->dirty = true;
}

bool HostUi::IsFullscreen(HostWindow* window) { return IsWindowAlive(window) && window->fullscreen; }

void HostUi::SetIntegerArea(HostWindow* window, const HostRect& area) {
    if (!IsWindowAlive(window)) return;
    const HostRect& old = window->integerArea;
    // Setting the same area again leaves the window clean, so it causes no extra Refresh.
    if (old.left == area.left && old.top == area.top && old.right == area.right && old.bottom == area.bottom) return;
    window->integerArea = area;
    window->dirty = true;
}

bool HostUi::DesktopArea(HostWindow* window, HostRect* area) {
    return area && IsWindowAlive(window) && State().backend->DesktopArea(window, area);
}

// Moves the window rectangle to the origin: 100,50,740,530 becomes 0,0,640,480.
bool HostUi::GetClientRect(HostWindow* window, HostRect* rect) {
    HostRect screen;
    if (!GetWindowRect(window, &screen)) return false;
    rect->left = 0;
    rect->top = 0;
    rect->right = screen.right - screen.left;
    rect->bottom = screen.bottom - screen.top;
    return true;
}

// Our windows carry no frame of their own, so the window and its client
// area coincide.
bool HostUi::GetWindowRect(HostWindow* window, HostRect* rect) {
    if (!IsWindowAlive(window) || !rect) return false;
    return State().backend->NativeClientRect(window, rect);
}

void HostUi::DestroyWindow(HostWindow* window) {
    if (!IsWindowAlive(window)) return;
    // The procedure runs while the window is still alive, so it can still use the window and its
    // DC; alive is cleared last.
    if (window->proc) window->proc(window, HostMsg::Destroy, 0, 0);
    State().backend->DestroyNative(window);
    window->alive = false;
}

// Compares addresses without reading through the argument, so a pointer to no known window simply
// gives false. Without a back end no window counts as alive.
bool HostUi::IsWindowAlive(HostWindow* window) {
    if (!window || !State().backend) return false;
    for (auto& w : State().windows)
        if (w.get() == window) return w->alive;
    return false;
}

HostDC* HostUi::GetDC(HostWindow* window) { return IsWindowAlive(window) ? &window->dc : nullptr; }

const HostFont* HostUi::DefaultGuiFont() { return HostFont::Default(); }

bool HostUi::PeekMessage(HostMessage* message) {
    UiState& s = State();
    if (!s.backend) return false;
    for (auto& w : s.windows)
        if (w->alive && w->dirty) s.backend->Refresh(w.get());
    s.backend->Poll(&s.queue);
    // Runs after Poll, so scripted events line up behind native input gathered in the same call.
    QueueDueScriptEvents();
    if (!s.queue.empty()) {
        *message = s.queue.front();
        s.queue.pop_front();
        return true;
    }
    int32_t code = 0;
    // Reached only with an empty queue, so messages posted before the quit are delivered first.
    if (HostQuit::Take(&code)) {
        *message = HostMessage{nullptr, HostMsg::Quit, uintptr_t(uint32_t(code)), 0};
        return true;
    }
    return false;
}

intptr_t HostUi::DispatchMessage(const HostMessage& message) {
    HostWindow* window = message.window;
    // Drops messages whose window died while they were queued, as well as those with a null
    // window, such as Quit.
    if (!IsWindowAlive(window) || !window->proc) return 0;
    return window->proc(window, message.message, message.wParam, message.lParam);
}

intptr_t HostUi::DefWindowProc(HostWindow* window, uint32_t message, uintptr_t, intptr_t) {
    // A procedure that wants to keep its window open on Close must handle that message itself
    // instead of passing it here.
    if (message == HostMsg::Close) DestroyWindow(window);
    return 0;
}

void HostUi::PostQuitMessage(int32_t code) { HostQuit::Post(code); }

void HostUi::PostMessage(HostWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    State().queue.push_back(HostMessage{window, message, wParam, lParam});
}

void HostUi::PostDroppedFile(const std::string& path) {
    UiState& s = State();
    s.dropped.push_back(path);
    s.queue.push_back(HostMessage{MainWindow(), HostMsg::DropFiles, s.dropped.size() - 1, 0});
}

// An unknown id gives an empty string. The reference points into a vector, so copy the path before
// another file can be dropped.
const std::string& HostUi::DroppedPath(uintptr_t id) {
    static const std::string none;
    const UiState& s = State();
    return id < s.dropped.size() ? s.dropped[id] : none;
}

void HostBackendImpl::DropFile(const std::string& path) { HostUi::PostDroppedFile(path); }

void HostUi::SetScript(const HostScript& script) {
    // The script is copied and starts from its first event, but the frame count runs on: after 100
    // frames, all leading events up to frame 100 are due at the next PeekMessage.
    State().script = script;
    State().scriptNext = 0;
}

void HostUi::FrameDone() { State().framesDone++; }
uint32_t HostUi::FramesDone() { return State().framesDone; }

void HostUi::StretchDIBits(HostDC* dc, const uint32_t* pixels, int width, int height, bool bottomUp) {
    if (!dc || !pixels || !IsWindowAlive(dc->window) || width <= 0 || height <= 0) return;
    HostWindow* window = dc->window;
    // A larger picture is cropped to its top left part; a smaller one leaves the remaining content
    // as it was.
    int w = std::min(width, window->contentWidth), h = std::min(height, window->contentHeight);
    for (int y = 0; y < h; ++y) {
        // Counts back from the full height, not the cropped one, so the top of the picture is
        // kept. With 480 bottom-up rows and 400 content rows, y 0 reads row 479 and y 399 reads
        // row 80.
        const uint32_t* src = pixels + size_t(bottomUp ? height - 1 - y : y) * size_t(width);
        std::copy_n(src, w, window->content.data() + size_t(y) * size_t(window->contentWidth));
    }
    window->dirty = true;
    window->presents++;
}

uint32_t* HostUi::Surface(HostDC* dc, int width, int height) {
    if (!dc || !IsWindowAlive(dc->window)) return nullptr;
    HostWindow* window = dc->window;
    // The caller writes with width as its row length, so only an exact match of the content size
    // will do.
    if (width != window->contentWidth || height != window->contentHeight) return nullptr;
    return window->content.data();
}

void HostUi::SurfaceDrawn(HostDC* dc) {
    if (!dc || !IsWindowAlive(dc->window)) return;
    dc->window->dirty = true;
    dc->window->presents++;
}

// Expects the layer's rows top first. It does not raise the present count, since the layer belongs
// to the picture already counted.
void HostUi::BitBltOr(HostDC* dc, const uint32_t* layer, int width, int height) {
    if (!dc || !layer || !IsWindowAlive(dc->window) || width <= 0 || height <= 0) return;
    HostWindow* window = dc->window;
    int w = std::min(width, window->contentWidth), h = std::min(height, window->contentHeight);
    for (int y = 0; y < h; ++y) {
        const uint32_t* src = layer + size_t(y) * size_t(width);
        uint32_t* dst = window->content.data() + size_t(y) * size_t(window->contentWidth);
        for (int x = 0; x < w; ++x) dst[x] |= src[x];
    }
    window->dirty = true;
}

// Looks the window up without asking whether it is alive, so the last picture can still be read
// after DestroyWindow. For an unknown window, width and height are left untouched.
const uint32_t* HostUi::PresentedPixels(HostWindow* window, int* width, int* height) {
    for (auto& w : State().windows) {
        if (w.get() != window) continue;
        if (width) *width = w->contentWidth;
        if (height) *height = w->contentHeight;
        return w->content.data();
    }
    return nullptr;
}

uint32_t HostUi::PresentCount(HostWindow* window) {
    for (auto& w : State().windows)
        if (w.get() == window) return w->presents;
    return 0;
}

// Device 0 stands for no sound, and the calls below accept it and do nothing, so callers need no
// check of their own.
uint32_t HostUi::OpenAudioDevice() { return State().backend ? State().backend->OpenAudio() : 0; }

void HostUi::CloseAudioDevice(uint32_t device) {
    if (device && State().backend) State().backend->CloseAudio(device);
}

bool HostUi::QueueAudio(uint32_t device, const int16_t* stereo, uint32_t frames, uint32_t sourceRate) {
    return device && State().backend && State().backend->QueueAudio(device, stereo, frames, sourceRate);
}

uint32_t HostUi::QueuedAudioUs(uint32_t device) {
    return device && State().backend ? State().backend->QueuedAudioUs(device) : 0;
}
