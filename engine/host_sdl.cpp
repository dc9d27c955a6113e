// The SDL2 back end: a real window, keyboard and mouse events as Win32-style
// messages, the picture scaled into the window, the default sound device.
#include <SDL.h>
#ifdef ZEB_HOST_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "host_backend.h"
#include "host_scale.h"

namespace {
bool NonEmpty(const char* text) { return text && *text; }

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Probing the sound drivers on a machine without any makes them print
// errors; look for a sound server or sound card first.
bool SoundSystemPresent() {
    if (NonEmpty(std::getenv("SDL_AUDIODRIVER")) || NonEmpty(std::getenv("PULSE_SERVER"))) return true;
    if (Exists("/dev/snd")) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (NonEmpty(runtime)) {
        std::string dir = runtime;
        if (Exists(dir + "/pulse/native") || Exists(dir + "/pipewire-0")) return true;
    }
    return false;
}

// Sound libraries print their failed probes (a stale server socket, a card
// node without a card) on stderr; the program has no sound to lose, so the
// probe runs with stderr pointed at /dev/null.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved = dup(STDERR_FILENO);
        int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved >= 0 && sink >= 0) dup2(sink, STDERR_FILENO);
        if (sink >= 0) close(sink);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved < 0) return;
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved = -1;
};

// The client area's real size. Without a window manager a fullscreen
// request leaves the X window as it was, while SDL takes it for the
// desktop's size from then on, going back included; X knows better.
void DrawableSize(HostWindow* window, int* w, int* h) {
    SDL_Window* native = static_cast<SDL_Window*>(window->native);
    SDL_GetWindowSize(native, w, h);
#ifdef ZEB_HOST_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(native, &info) && info.subsystem == SDL_SYSWM_X11) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) {
            *w = attributes.width;
            *h = attributes.height;
        }
    }
#endif
}

bool Empty(const HostRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// What a w x h client area shows: the picture's part `source` (in content
// pixels) drawn into `target`.
void Placement(const HostWindow* window, int w, int h, HostRect* source, HostRect* target) {
    const HostRect& area = window->integerArea;
    if (Empty(area)) {
        *source = HostRect{0, 0, window->contentWidth, window->contentHeight};
        *target = HostScale::Fit(window->contentWidth, window->contentHeight, w, h);
        return;
    }
    *source = HostRect{std::max(0, area.left), std::max(0, area.top), std::min(area.right, window->contentWidth),
                       std::min(area.bottom, window->contentHeight)};
    *target = HostScale::FitWhole(source->right - source->left, source->bottom - source->top, w, h);
}

uint32_t VirtualKey(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return HostVk::LetterA + uint32_t(key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return HostVk::Digit0 + uint32_t(key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return HostVk::F1 + uint32_t(key - SDLK_F1);
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return HostVk::Numpad0 + 1 + uint32_t(key - SDLK_KP_1);
    switch (key) {
    case SDLK_KP_0: return HostVk::Numpad0;
    case SDLK_BACKSPACE: return HostVk::Back;
    case SDLK_TAB: return HostVk::Tab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return HostVk::Return;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return HostVk::Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return HostVk::Control;
    case SDLK_LALT:
    case SDLK_RALT: return HostVk::Menu;
    case SDLK_PAUSE: return HostVk::Pause;
    case SDLK_CAPSLOCK: return HostVk::Capital;
    case SDLK_ESCAPE: return HostVk::Escape;
    case SDLK_SPACE: return HostVk::Space;
    case SDLK_PAGEUP: return HostVk::Prior;
    case SDLK_PAGEDOWN: return HostVk::Next;
    case SDLK_END: return HostVk::End;
    case SDLK_HOME: return HostVk::Home;
    case SDLK_LEFT: return HostVk::Left;
    case SDLK_UP: return HostVk::Up;
    case SDLK_RIGHT: return HostVk::Right;
    case SDLK_DOWN: return HostVk::Down;
    case SDLK_INSERT: return HostVk::Insert;
    case SDLK_DELETE: return HostVk::Delete;
    case SDLK_KP_MULTIPLY: return HostVk::Multiply;
    case SDLK_KP_PLUS: return HostVk::Add;
    case SDLK_KP_MINUS: return HostVk::Subtract;
    case SDLK_KP_PERIOD: return HostVk::Decimal;
    case SDLK_KP_DIVIDE: return HostVk::Divide;
    case SDLK_NUMLOCKCLEAR: return HostVk::NumLock;
    case SDLK_SCROLLLOCK: return HostVk::Scroll;
    case SDLK_SEMICOLON: return HostVk::Oem1;
    case SDLK_EQUALS: return HostVk::OemPlus;
    case SDLK_COMMA: return HostVk::OemComma;
    case SDLK_MINUS: return HostVk::OemMinus;
    case SDLK_PERIOD: return HostVk::OemPeriod;
    case SDLK_SLASH: return HostVk::Oem2;
    case SDLK_BACKQUOTE: return HostVk::Oem3;
    case SDLK_LEFTBRACKET: return HostVk::Oem4;
    case SDLK_BACKSLASH: return HostVk::Oem5;
    case SDLK_RIGHTBRACKET: return HostVk::Oem6;
    case SDLK_QUOTE: return HostVk::Oem7;
    default: return HostVk::Other;  // no Win32 counterpart; still a key to the program
    }
}

class SdlBackend : public HostBackendImpl {
    static constexpr int kDisplayAttempts = 5;

public:
    bool Init(std::string* error) override {
        // SDL falls back to drivers without a screen; unless the user asked
        // for one of them by name, that means there is no display.
        bool driverChosen = NonEmpty(std::getenv("SDL_VIDEODRIVER"));
        if (!driverChosen && !NonEmpty(std::getenv("DISPLAY")) && !NonEmpty(std::getenv("WAYLAND_DISPLAY"))) {
            if (error) *error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
            return false;
        }
        // A busy X server can turn a connection away for a moment, and SDL
        // then falls back to a driver without a screen: ask a few times.
        for (int attempt = 1;; ++attempt) {
            // Set at every attempt: SDL_Quit clears the hints. The accelerated
            // window surface recreates the window on first use, which loses
            // its position on X11; the plain one is enough here.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            if (SDL_Init(SDL_INIT_VIDEO) != 0) {
                if (error) *error = SDL_GetError();
                SDL_Quit();
                return false;
            }
            const char* driver = SDL_GetCurrentVideoDriver();
            const std::string name = driver ? driver : "";
            if (driverChosen || (name != "offscreen" && name != "dummy" && name != "evdev")) break;
            SDL_Quit();
            if (attempt == kDisplayAttempts) {
                if (error) *error = "no window system answered";
                return false;
            }
            SDL_Delay(200);
        }
        // Controllers are optional: without them the keyboard still plays.
        // Their events count even without the focus, so a paused program
        // still hears a controller being plugged in.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        padsInit = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        return true;
    }

    void Shutdown() override {
        DropStream();
        for (auto& p : pads) SDL_GameControllerClose(p.second);
        pads.clear();
        if (padsInit) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        padsInit = false;
        if (audioInit) {
            QuietStderr quiet;
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            audioInit = false;
        }
        SDL_Quit();
    }

    bool CreateNative(HostWindow* window) override {
        SDL_Window* native = SDL_CreateWindow(window->title.c_str(), window->x, window->y, window->width,
                                              window->height, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
        if (!native) return false;
        window->native = native;
        window->nativeId = SDL_GetWindowID(native);
        return true;
    }

    void DestroyNative(HostWindow* window) override {
        if (window->native) SDL_DestroyWindow(static_cast<SDL_Window*>(window->native));
        window->native = nullptr;
        window->nativeId = 0;
    }

    void MoveNative(HostWindow* window) override {
        SDL_Window* native = static_cast<SDL_Window*>(window->native);
        // Setting the size a mapped X11 window already has undoes the move.
        int w = 0, h = 0;
        SDL_GetWindowSize(native, &w, &h);
        if (w != window->width || h != window->height) SDL_SetWindowSize(native, window->width, window->height);
        SDL_SetWindowPosition(native, window->x, window->y);
    }

    void ShowNative(HostWindow* window, bool show) override {
        SDL_Window* native = static_cast<SDL_Window*>(window->native);
        if (show) {
            SDL_ShowWindow(native);
            // X11 may drop a move made while the window was unmapped.
            SDL_SetWindowPosition(native, window->x, window->y);
        } else
            SDL_HideWindow(native);
    }

    void FullscreenNative(HostWindow* window) override {
        // The desktop's own mode: no mode switch, the picture is scaled.
        SDL_SetWindowFullscreen(static_cast<SDL_Window*>(window->native),
                                window->fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }

    bool NativeClientRect(HostWindow* window, HostRect* rect) override {
        // X11 reports moves late; the position last set is the one to use.
        int x = window->x, y = window->y, w = 0, h = 0;
        DrawableSize(window, &w, &h);
        *rect = HostRect{x, y, x + w, y + h};
        return true;
    }

    bool DesktopArea(HostWindow* window, HostRect* rect) override {
        int display = window->native ? SDL_GetWindowDisplayIndex(static_cast<SDL_Window*>(window->native)) : 0;
        if (display < 0) display = 0;
        SDL_Rect r;
        if (SDL_GetDisplayUsableBounds(display, &r) != 0 || r.w <= 0 || r.h <= 0) return false;
        *rect = HostRect{r.x, r.y, r.x + r.w, r.y + r.h};
        return true;
    }

    void Poll(std::deque<HostMessage>* queue) override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type >= SDL_CONTROLLERAXISMOTION && e.type <= SDL_CONTROLLERDEVICEREMAPPED) PadEvent(e, queue);
            else Translate(e, queue);
        }
    }

    void Refresh(HostWindow* window) override {
        window->dirty = false;
        SDL_Window* native = static_cast<SDL_Window*>(window->native);
        if (!native || !window->visible) return;
        SDL_Surface* surface = SDL_GetWindowSurface(native);
        if (!surface || surface->w <= 0 || surface->h <= 0) return;
        // Only the top-left part of a surface larger than the window shows.
        int w = 0, h = 0;
        DrawableSize(window, &w, &h);
        w = std::clamp(w, 1, surface->w);
        h = std::clamp(h, 1, surface->h);
        HostRect source, target;
        Placement(window, w, h, &source, &target);
        const int sw = source.right - source.left, sh = source.bottom - source.top;
        if (sw <= 0 || sh <= 0) return;
        const uint32_t* picture = window->content.data();
        if (sw != window->contentWidth || sh != window->contentHeight) {
            part.resize(size_t(sw) * size_t(sh));
            for (int y = 0; y < sh; ++y)
                std::copy_n(window->content.data() + size_t(source.top + y) * size_t(window->contentWidth) +
                                size_t(source.left),
                            sw, part.data() + size_t(y) * size_t(sw));
            picture = part.data();
        }
        if (surface->format->format == SDL_PIXELFORMAT_RGB888 && surface->pitch % 4 == 0) {
            SDL_LockSurface(surface);
            HostScale::Nearest(picture, sw, sh, static_cast<uint32_t*>(surface->pixels), w, h, surface->pitch / 4,
                               target);
            SDL_UnlockSurface(surface);
        } else {
            // Another desktop format: scale in ours, let SDL convert.
            SDL_Surface* staging = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
            if (!staging) return;
            HostScale::Nearest(picture, sw, sh, static_cast<uint32_t*>(staging->pixels), staging->w, staging->h,
                               staging->pitch / 4, target);
            SDL_BlitSurface(staging, nullptr, surface, nullptr);
            SDL_FreeSurface(staging);
        }
        SDL_UpdateWindowSurface(native);
    }

    // The device is opened at the rate programs feed and SDL converts to
    // what the hardware wants on its own side, so the queue's size is exact
    // time. Other rates go through an SDL_AudioStream first, which holds up
    // to 1,024 input frames back before converting (SDL 2's staging).
    uint32_t OpenAudio() override {
        if (!SoundSystemPresent() || audioDevice) return 0;
        QuietStderr quiet;
        if (!audioInit) {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
            audioInit = true;
        }
        SDL_AudioSpec want{};
        want.freq = kFeedRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        // Small device blocks keep the queue level fine-grained.
        want.samples = 256;
        SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &audioSpec, 0);
        if (id == 0) return 0;
        audioDevice = id;
        audioPlaying = false;
        return id;
    }

    void CloseAudio(uint32_t device) override {
        QuietStderr quiet;
        SDL_CloseAudioDevice(device);
        if (device != audioDevice) return;
        DropStream();
        audioDevice = 0;
    }

    bool QueueAudio(uint32_t device, const int16_t* stereo, uint32_t frames, uint32_t sourceRate) override {
        if (device != audioDevice || sourceRate == 0) return false;
        // A new rate ends the old stream (its tail is played first).
        if (stream && sourceRate != streamRate) {
            SDL_AudioStreamFlush(stream);
            Drain();
            DropStream();
        }
        if (sourceRate == uint32_t(audioSpec.freq)) {
            if (SDL_QueueAudio(device, stereo, frames * 4) != 0) return false;
        } else {
            if (!stream) {
                stream = SDL_NewAudioStream(AUDIO_S16SYS, 2, int(sourceRate), AUDIO_S16SYS, 2, audioSpec.freq);
                if (!stream) return false;
                streamRate = sourceRate;
            }
            if (SDL_AudioStreamPut(stream, stereo, int(frames * 4)) != 0) return false;
            streamIn += frames;
            if (!Drain()) return false;
        }
        // The device stays paused until a few blocks are queued, or its
        // first requests would find the queue empty.
        if (!audioPlaying && QueuedAudioUs(device) >= kStartUs) {
            SDL_PauseAudioDevice(device, 0);
            audioPlaying = true;
        }
        return true;
    }

    uint32_t QueuedAudioUs(uint32_t device) override {
        if (device != audioDevice || audioSpec.freq <= 0) return 0;
        uint64_t frames = SDL_GetQueuedAudioSize(device) / 4;
        if (stream) {
            // What the stream still holds, in device frames.
            const uint64_t in = streamIn * uint64_t(audioSpec.freq) / streamRate;
            if (in > streamOut) frames += in - streamOut;
        }
        return uint32_t(frames * 1000000 / uint64_t(audioSpec.freq));
    }

private:
    std::vector<uint32_t> part;  // the shown part of the picture, when not all of it
    bool audioInit = false;
    static constexpr int kFeedRate = 24000;
    static constexpr uint32_t kStartUs = 30000;
    SDL_AudioDeviceID audioDevice = 0;
    bool audioPlaying = false;
    SDL_AudioSpec audioSpec{};
    SDL_AudioStream* stream = nullptr;
    uint32_t streamRate = 0;
    uint64_t streamIn = 0, streamOut = 0;   // frames put and taken since the stream began
    uint8_t converted[16384];

    // Moves what the stream has converted into the device's queue.
    bool Drain() {
        for (;;) {
            const int got = SDL_AudioStreamGet(stream, converted, sizeof converted);
            if (got < 0) return false;
            if (got == 0) return true;
            streamOut += uint64_t(got) / 4;
            if (SDL_QueueAudio(audioDevice, converted, uint32_t(got)) != 0) return false;
        }
    }

    void DropStream() {
        if (stream) SDL_FreeAudioStream(stream);
        stream = nullptr;
        streamRate = 0;
        streamIn = streamOut = 0;
    }
    bool padsInit = false;
    std::map<SDL_JoystickID, SDL_GameController*> pads;

    void PadEvent(const SDL_Event& e, std::deque<HostMessage>* queue) {
        HostWindow* window = FirstWindow();
        switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which);
            if (!pad) return;
            const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
            if (pads.count(id)) {
                SDL_GameControllerClose(pad);  // opened twice: SDL counts the references
                return;
            }
            pads[id] = pad;
            if (window) queue->push_back(HostMessage{window, HostMsg::PadAdded, uintptr_t(uint32_t(id)), 0});
            return;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto it = pads.find(e.cdevice.which);
            if (it == pads.end()) return;
            SDL_GameControllerClose(it->second);
            pads.erase(it);
            if (window) queue->push_back(HostMessage{window, HostMsg::PadRemoved, uintptr_t(uint32_t(e.cdevice.which)), 0});
            return;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (window && e.cbutton.button < PAD_BUTTON_COUNT)
                queue->push_back(HostMessage{window,
                                             e.type == SDL_CONTROLLERBUTTONDOWN ? HostMsg::PadButtonDown
                                                                                : HostMsg::PadButtonUp,
                                             uintptr_t(uint32_t(e.cbutton.which)), intptr_t(e.cbutton.button)});
            return;
        case SDL_CONTROLLERAXISMOTION:
            if (window && e.caxis.axis < PAD_AXIS_COUNT)
                queue->push_back(HostMessage{window, HostMsg::PadAxis, uintptr_t(uint32_t(e.caxis.which)),
                                             HostMakeAxis(e.caxis.axis, e.caxis.value)});
            return;
        default: return;
        }
    }

    static intptr_t PointerParam(HostWindow* window, int wx, int wy) {
        int w = 0, h = 0, x = 0, y = 0;
        DrawableSize(window, &w, &h);
        HostRect source, target;
        Placement(window, w, h, &source, &target);
        HostScale::ToPicture(wx, wy, target, source.right - source.left, source.bottom - source.top, &x, &y);
        return HostMakePoint(source.left + x, source.top + y);
    }

    static void Translate(const SDL_Event& e, std::deque<HostMessage>* queue) {
        switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            HostWindow* window = FindWindow(e.key.windowID);
            if (!window) return;
            bool down = e.type == SDL_KEYDOWN;
            uint32_t vk = VirtualKey(e.key.keysym.sym);
            // Alt, F10 and Alt combinations are system keys on the desktop
            // and never reach the program's key handling.
            bool system = vk == HostVk::Menu || vk == HostVk::F10 || (e.key.keysym.mod & KMOD_ALT);
            uint32_t msg = system ? (down ? HostMsg::SysKeyDown : HostMsg::SysKeyUp)
                                  : (down ? HostMsg::KeyDown : HostMsg::KeyUp);
            uint32_t flags = down ? (e.key.repeat ? 0x40000001u : 1u) : 0xC0000001u;
            queue->push_back(HostMessage{window, msg, vk, intptr_t(flags)});
            return;
        }
        case SDL_MOUSEMOTION: {
            HostWindow* window = FindWindow(e.motion.windowID);
            if (window)
                queue->push_back(HostMessage{window, HostMsg::MouseMove, 0, PointerParam(window, e.motion.x, e.motion.y)});
            return;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            HostWindow* window = FindWindow(e.button.windowID);
            if (!window) return;
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            uint32_t msg = 0;
            if (e.button.button == SDL_BUTTON_LEFT) msg = down ? HostMsg::LButtonDown : HostMsg::LButtonUp;
            if (e.button.button == SDL_BUTTON_RIGHT) msg = down ? HostMsg::RButtonDown : HostMsg::RButtonUp;
            if (e.button.button == SDL_BUTTON_MIDDLE) msg = down ? HostMsg::MButtonDown : HostMsg::MButtonUp;
            if (msg) queue->push_back(HostMessage{window, msg, 0, PointerParam(window, e.button.x, e.button.y)});
            return;
        }
        case SDL_WINDOWEVENT: {
            HostWindow* window = FindWindow(e.window.windowID);
            if (!window) return;
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                queue->push_back(HostMessage{window, HostMsg::Close, 0, 0});
            } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                window->dirty = true;
                queue->push_back(HostMessage{window, HostMsg::Paint, 0, 0});
            } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                window->dirty = true;
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                queue->push_back(HostMessage{window, HostMsg::SetFocus, 0, 0});
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                queue->push_back(HostMessage{window, HostMsg::KillFocus, 0, 0});
            }
            return;
        }
        case SDL_DROPFILE: {
            if (e.drop.file) {
                DropFile(e.drop.file);
                SDL_free(e.drop.file);
            }
            return;
        }
        case SDL_QUIT: {
            // A termination request (Ctrl+C, session end) closes the window
            // like the user would; the last window's own close comes first.
            if (HostWindow* window = FirstWindow()) queue->push_back(HostMessage{window, HostMsg::Close, 0, 0});
            return;
        }
        default: return;
        }
    }
};
}  // namespace

HostBackendImpl* HostBackendImpl::CreateSdl() { return new SdlBackend(); }

HostBackendImpl* HostBackendImpl::CreateWindowed(HostBackend kind) {
    return kind == HostBackend::Sdl ? CreateSdl() : nullptr;
}
