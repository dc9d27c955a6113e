// The web page as the back end: the picture on the page's canvas (the page
// scales it), keys, focus and gamepads from the browser's events, sound
// through Web Audio. Only the web build (emscripten) compiles this file.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstring>
#include <deque>
#include <set>
#include <vector>

#include "host_backend.h"

// The page's side, in JavaScript. Module.canvas is the page's canvas.
// clang-format off
EM_JS(void, zeb_web_canvas_size, (int width, int height), {
    var canvas = Module['canvas'];
    if (canvas) { canvas.width = width; canvas.height = height; }
});

// RGBA bytes onto the canvas; the first picture is marked for whoever
// measures start-up.
EM_JS(void, zeb_web_canvas_put, (const uint8_t* rgba, int width, int height), {
    var canvas = Module['canvas'];
    if (!canvas) return;
    var page = Module['zebPicture'];
    if (!page || page.image.width != width || page.image.height != height) {
        // The context and its image are kept in Module between pictures and made again only when
        // the size changes, so a steady picture costs one copy and one put.
        var context = canvas.getContext('2d');
        page = Module['zebPicture'] = { context: context, image: context.createImageData(width, height) };
    }
    page.image.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
    page.context.putImageData(page.image, 0, 0);
    if (!Module['zebFirstPicture']) {
        // Set once and then left alone, so later pictures never overwrite the time, which
        // performance.now() gives in milliseconds.
        Module['zebFirstPicture'] = performance.now();
        if (performance.mark) performance.mark('zebwin-first-picture');
    }
});

// A context at the console's rate, so its samples play unconverted. Until
// the page may play sound (browsers wait for a click or key), the samples
// are dropped and the queue drains on the page's clock instead, so games
// keep their pace.
EM_JS(int, zeb_web_audio_open, (), {
    var Context = window['AudioContext'] || window['webkitAudioContext'];
    if (!Context) return 0;
    var context;
    try { context = new Context({ sampleRate: 24000 }); } catch (e) {
        // Some browsers refuse a chosen rate. The context then runs at its own, and Web Audio
        // resamples each buffer, since every buffer carries its source rate.
        try { context = new Context(); } catch (e2) { return 0; }
    }
    var audio = Module['zebAudio'] = { context: context, end: 0, idleEnd: 0 };
    audio.wake = function() {
        // resume() returns a promise, so a refusal arrives later as a rejection; the empty catch
        // keeps it out of the console, and the next key or click tries again.
        if (context.state == 'suspended') context.resume().catch(function() {});
    };
    ['keydown', 'pointerdown', 'touchstart'].forEach(function(type) {
        // The listeners sit in the capture phase, so they hear the event before any element can
        // stop it. They stay after the first wake, which also covers a context suspended again
        // later.
        window.addEventListener(type, audio.wake, true);
    });
    return 1;
});

EM_JS(void, zeb_web_audio_close, (), {
    var audio = Module['zebAudio'];
    if (!audio) return;
    ['keydown', 'pointerdown', 'touchstart'].forEach(function(type) {
        // The browser removes a listener only when type, function and capture flag all match those
        // it was added with, which is why wake is kept on the audio object.
        window.removeEventListener(type, audio.wake, true);
    });
    audio.context.close();
    Module['zebAudio'] = null;
});

// Takes interleaved 16-bit stereo, where a frame is one left and one right sample. Each call
// becomes a buffer of its own, timed to begin where the one before it ends.
EM_JS(void, zeb_web_audio_queue, (const int16_t* stereo, int frames, int rate), {
    var audio = Module['zebAudio'];
    if (!audio || frames <= 0) return;
    var context = audio.context;
    var seconds = frames / rate;
    if (context.state != 'running') {
        var now = performance.now() / 1000;
        // 480 frames at 24000 Hz push the end 0.02 s further. If the pretended queue had already
        // run dry, it counts from now and not from a moment in the past.
        audio.idleEnd = Math.max(audio.idleEnd, now) + seconds;
        // Forgets the end time on the context's clock, so the first buffer after a wake starts at
        // the current time.
        audio.end = 0;
        return;
    }
    var buffer = context.createBuffer(2, frames, rate);
    var left = buffer.getChannelData(0), right = buffer.getChannelData(1);
    var at = stereo >> 1;
    for (var i = 0; i < frames; i++, at += 2) {
        // HEAP16 is indexed in samples, not bytes, hence the halved address above. Dividing by
        // 32768 maps -32768 to -1 and 32767 to just under 1.
        left[i] = HEAP16[at] / 32768;
        right[i] = HEAP16[at + 1] / 32768;
    }
    var source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(context.destination);
    var start = Math.max(audio.end, context.currentTime);
    source.start(start);
    audio.end = start + seconds;
});

// Seconds still to play, read from the clock the queueing used: the page's while the context is
// not running, the context's own once it is. An end already past counts as 0.
EM_JS(double, zeb_web_audio_queued, (), {
    var audio = Module['zebAudio'];
    if (!audio) return 0;
    if (audio.context.state != 'running') return Math.max(0, audio.idleEnd - performance.now() / 1000);
    return Math.max(0, audio.end - audio.context.currentTime);
});
// clang-format on

namespace {

// KeyboardEvent.code (the key's place, whatever the layout) to the desktop's
// virtual keys, so W/A/S/D sit where they do on a US keyboard everywhere.
struct CodeKey {
    const char* code;
    uint32_t vk;
};
// Searched from top to bottom for codes that follow no numbered pattern. Left and right modifiers
// share one virtual key, as do both Enter keys.
const CodeKey kNamedKeys[] = {
    {"Backspace", HostVk::Back},       {"Tab", HostVk::Tab},
    {"Enter", HostVk::Return},         {"NumpadEnter", HostVk::Return},
    {"ShiftLeft", HostVk::Shift},      {"ShiftRight", HostVk::Shift},
    {"ControlLeft", HostVk::Control},  {"ControlRight", HostVk::Control},
    {"AltLeft", HostVk::Menu},         {"AltRight", HostVk::Menu},
    {"Pause", HostVk::Pause},          {"CapsLock", HostVk::Capital},
    {"Escape", HostVk::Escape},        {"Space", HostVk::Space},
    {"PageUp", HostVk::Prior},         {"PageDown", HostVk::Next},
    {"End", HostVk::End},              {"Home", HostVk::Home},
    {"ArrowLeft", HostVk::Left},       {"ArrowUp", HostVk::Up},
    {"ArrowRight", HostVk::Right},     {"ArrowDown", HostVk::Down},
    {"Insert", HostVk::Insert},        {"Delete", HostVk::Delete},
    {"NumpadMultiply", HostVk::Multiply}, {"NumpadAdd", HostVk::Add},
    {"NumpadSubtract", HostVk::Subtract}, {"NumpadDecimal", HostVk::Decimal},
    {"NumpadDivide", HostVk::Divide},  {"NumLock", HostVk::NumLock},
    {"ScrollLock", HostVk::Scroll},    {"Semicolon", HostVk::Oem1},
    {"Equal", HostVk::OemPlus},        {"Comma", HostVk::OemComma},
    {"Minus", HostVk::OemMinus},       {"Period", HostVk::OemPeriod},
    {"Slash", HostVk::Oem2},           {"Backquote", HostVk::Oem3},
    {"BracketLeft", HostVk::Oem4},     {"Backslash", HostVk::Oem5},
    {"BracketRight", HostVk::Oem6},    {"Quote", HostVk::Oem7},
};

// Matches a prefix followed by a number from first to last, and writes *n only on success. With
// the prefix "F" and 1 to 12, "F12" gives 12, while "F13" is out of range.
bool Numbered(const char* code, const char* prefix, int first, int last, int* n) {
    const size_t length = std::strlen(prefix);
    if (std::strncmp(code, prefix, length) != 0) return false;
    const char* digits = code + length;
    // A bare prefix is no match, and two digits at most keep the value below 100.
    if (!*digits || std::strlen(digits) > 2) return false;
    int value = 0;
    for (const char* p = digits; *p; ++p) {
        // Turns away names that merely share the prefix: "NumpadAdd" fails at its 'A' and is found
        // in the table instead.
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
    }
    if (value < first || value > last) return false;
    *n = value;
    return true;
}

// Letters, digits and function keys are computed from their place in a run of consecutive codes;
// the rest come from the table. "KeyW" is LetterA + 22.
uint32_t VirtualKey(const char* code) {
    int n = 0;
    // The tests run left to right, so a code that ends after "Key" stops at code[3] and code[4] is
    // not read.
    if (std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && !code[4])
        return HostVk::LetterA + uint32_t(code[3] - 'A');
    if (Numbered(code, "Digit", 0, 9, &n)) return HostVk::Digit0 + uint32_t(n);
    if (Numbered(code, "Numpad", 0, 9, &n)) return HostVk::Numpad0 + uint32_t(n);
    // The run starts at F1, so n is reduced by one: "F11" is F1 + 10, the value BrowserKey
    // compares with.
    if (Numbered(code, "F", 1, 12, &n)) return HostVk::F1 + uint32_t(n - 1);
    for (const CodeKey& k : kNamedKeys)
        if (std::strcmp(code, k.code) == 0) return k.vk;
    // A key without a match is still reported, under one shared value.
    return HostVk::Other;
}

// The browser keeps these: its own full screen and developer tools.
bool BrowserKey(uint32_t vk) { return vk == HostVk::F1 + 10 || vk == HostVk::F1 + 11; }

// The standard gamepad layout's buttons as the host's; -1 for the triggers,
// which are axes here as on the desktop.
const int kStandardButtons[] = {
    PAD_A, PAD_B, PAD_X, PAD_Y, PAD_LEFTSHOULDER, PAD_RIGHTSHOULDER, -1, -1, PAD_BACK, PAD_START,
    PAD_LEFTSTICK, PAD_RIGHTSTICK, PAD_DPUP, PAD_DPDOWN, PAD_DPLEFT, PAD_DPRIGHT, PAD_GUIDE,
};
constexpr int kStandardButtonCount = int(sizeof kStandardButtons / sizeof kStandardButtons[0]);
// Places of the triggers in the browser's button list, the same two that hold -1 in the table
// above.
constexpr int kLeftTrigger = 6, kRightTrigger = 7;
constexpr int kPadSlots = 4;

// Clamps first, because a value beyond the int16_t range could not be converted reliably. 1 gives
// 32767, -1 gives -32767, and 0.5 gives 16383, the fraction being cut off.
int16_t AxisValue(double v) {
    if (v > 1) v = 1;
    if (v < -1) v = -1;
    return int16_t(v * 32767);
}

// What the host was last told about one pad. PollPads compares each new sample with it and sends
// only the differences.
struct PadSlot {
    bool connected = false;
    uint32_t buttons = 0;
    int16_t axes[PAD_AXIS_COUNT] = {};
};

// Browser callbacks arrive at their own time and know no window, so they only add to pending; Poll
// later addresses those messages and passes them on in order. Gamepads send no such events for
// their buttons and are sampled inside Poll.
class WebBackend : public HostBackendImpl {
public:
    bool Init(std::string*) override {
        // The object travels as the user pointer, because the callbacks are static and need it to
        // find their backend. The 1 asks for the capture phase.
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, 1, OnKey);
        emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, 1, OnKey);
        emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, 1, OnFocus);
        emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, 1, OnFocus);
        return true;
    }

    void Shutdown() override {
        // A null callback unregisters the handler, so no event can reach this object once it is
        // shut down.
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, 1, nullptr);
        emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, 1, nullptr);
        emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, 1, nullptr);
        emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, 1, nullptr);
        if (audioOpen) CloseAudio(1);
        pending.clear();
        held.clear();
        // Forgets the pads without sending removals; after another Init a pad still plugged in is
        // announced as new.
        for (PadSlot& p : pads) p = PadSlot();
    }

    bool CreateNative(HostWindow* window) override {
        // The canvas gets one pixel for each pixel of the window's content, which Refresh relies
        // on when it puts a picture of that size.
        zeb_web_canvas_size(window->contentWidth, window->contentHeight);
        window->nativeId = 1;
        return true;
    }
    void DestroyNative(HostWindow* window) override { window->nativeId = 0; }
    // The page lays the canvas out and scales it; full screen is the
    // browser's (F11) or the page's button.
    void MoveNative(HostWindow*) override {}
    void ShowNative(HostWindow*, bool) override {}
    void FullscreenNative(HostWindow*) override {}
    bool NativeClientRect(HostWindow* window, HostRect* rect) override {
        *rect = HostRect{window->x, window->y, window->x + window->width, window->y + window->height};
        return true;
    }
    // The browser places the page; integer scaling is not offered here, so
    // the picture always fills the canvas.
    bool DesktopArea(HostWindow*, HostRect*) override { return false; }

    void Poll(std::deque<HostMessage>* queue) override {
        HostWindow* window = FirstWindow();
        // Messages were stored with a null window and get the first window here. Without a window
        // they are dropped, so old key presses do not turn up in one created later.
        for (HostMessage& m : pending) {
            m.window = window;
            if (window) queue->push_back(m);
        }
        pending.clear();
        // Pads come after the keys and are not sampled without a window, so their changes wait for
        // the next Poll that has one.
        if (window) PollPads(window, queue);
    }

    void Refresh(HostWindow* window) override {
        // Cleared before the early return too, so a window with nothing to show does not stay
        // marked for drawing.
        window->dirty = false;
        // Nothing was drawn yet: the page keeps its own background.
        if (window->presents == 0) return;
        const size_t count = window->content.size();
        rgba.resize(count);
        // 0x00RRGGBB to the canvas's R, G, B, A bytes (little-endian words).
        for (size_t i = 0; i < count; ++i) {
            const uint32_t c = window->content[i];
            // 0x00112233 becomes 0xFF332211, stored as the bytes 11 22 33 FF. Red and blue change
            // places, green stays, and the top byte makes the pixel opaque.
            rgba[i] = 0xFF000000u | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
        }
        zeb_web_canvas_put(reinterpret_cast<const uint8_t*>(rgba.data()), window->contentWidth,
                           window->contentHeight);
    }

    uint32_t OpenAudio() override {
        // One output at a time: a second open fails with 0 until CloseAudio. The handle is 1, and
        // the other audio methods ignore it and go by audioOpen.
        if (audioOpen || !zeb_web_audio_open()) return 0;
        audioOpen = true;
        return 1;
    }
    void CloseAudio(uint32_t) override {
        if (!audioOpen) return;
        zeb_web_audio_close();
        audioOpen = false;
    }
    bool QueueAudio(uint32_t, const int16_t* stereo, uint32_t frames, uint32_t sourceRate) override {
        // Web Audio buffers take rates from 3,000 to 768,000 Hz.
        if (!audioOpen || sourceRate < 3000 || sourceRate > 768000) return false;
        // Also counts as queued when the page may not play yet, since the samples then still take
        // up time on the idle clock.
        zeb_web_audio_queue(stereo, int(frames), int(sourceRate));
        return true;
    }
    uint32_t QueuedAudioUs(uint32_t) override {
        // Seconds to microseconds: 0.02 s queued is reported as 20000.
        return audioOpen ? uint32_t(zeb_web_audio_queued() * 1000000.0) : 0;
    }

private:
    std::deque<HostMessage> pending;
    // Keys reported down and not yet up. A set, so the repeats of a held key leave one entry and
    // one release.
    std::set<uint32_t> held;
    std::vector<uint32_t> rgba;
    PadSlot pads[kPadSlots];
    bool audioOpen = false;

    void Key(uint32_t vk, bool down, bool repeat, bool system) {
        if (down) held.insert(vk);
        else held.erase(vk);
        const uint32_t msg = system ? (down ? HostMsg::SysKeyDown : HostMsg::SysKeyUp)
                                    : (down ? HostMsg::KeyDown : HostMsg::KeyUp);
        // Laid out as in the desktop's key messages: the low 1 is the repeat count, bit 30 says
        // the key was down before, bit 31 that it is being released. A release therefore carries
        // both bits.
        const uint32_t flags = down ? (repeat ? 0x40000001u : 1u) : 0xC0000001u;
        pending.push_back(HostMessage{nullptr, msg, vk, intptr_t(flags)});
    }

    // Returning 1 stops the browser's own action for the key, such as scrolling on Space or the
    // arrows; returning 0 leaves the key to the browser.
    static EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
        WebBackend* self = static_cast<WebBackend*>(user);
        const uint32_t vk = VirtualKey(e->code);
        if (BrowserKey(vk)) return 0;
        // The modifier test below looks at presses only: a key pressed before Ctrl and released
        // during it still gets its release and does not stick.
        const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
        // Ctrl and Cmd combinations stay the browser's (reload, copy, ...).
        if (down && (e->ctrlKey || e->metaKey)) return 0;
        // Alt, F10 and Alt combinations are system keys, as on the desktop.
        const bool system = vk == HostVk::Menu || vk == HostVk::F10 || e->altKey;
        self->Key(vk, down, e->repeat, system);
        return 1;
    }

    static EM_BOOL OnFocus(int type, const EmscriptenFocusEvent*, void* user) {
        WebBackend* self = static_cast<WebBackend*>(user);
        const bool focused = type == EMSCRIPTEN_EVENT_FOCUS;
        // Keys held while the page loses the focus are never released there.
        if (!focused) {
            // A copy, because Key erases from held and would invalidate the iterator of a loop
            // running over the set itself.
            const std::set<uint32_t> keys = self->held;
            for (uint32_t vk : keys) self->Key(vk, false, false, vk == HostVk::Menu);
        }
        // Queued after the releases above, so the window sees its keys go up before it learns that
        // the focus is gone.
        self->pending.push_back(HostMessage{nullptr, focused ? HostMsg::SetFocus : HostMsg::KillFocus, 0, 0});
        return 0;
    }

    void PollPads(HostWindow* window, std::deque<HostMessage>* queue) {
        // The sample must come first: the status calls below read from the snapshot it takes. If
        // it fails, the count is 0 and every slot is treated as unplugged.
        const bool sampled = emscripten_sample_gamepad_data() == EMSCRIPTEN_RESULT_SUCCESS;
        const int count = sampled ? emscripten_get_num_gamepads() : 0;
        for (int i = 0; i < kPadSlots; ++i) {
            EmscriptenGamepadEvent state;
            const bool present = i < count && emscripten_get_gamepad_status(i, &state) == EMSCRIPTEN_RESULT_SUCCESS &&
                                 state.connected;
            PadSlot& slot = pads[i];
            const uintptr_t id = uintptr_t(i);
            if (!present) {
                if (slot.connected) queue->push_back(HostMessage{window, HostMsg::PadRemoved, id, 0});
                // A removed pad sends no button releases, only the removal. The cleared slot makes
                // a pad plugged in later start from nothing pressed and centred axes.
                slot = PadSlot();
                continue;
            }
            if (!slot.connected) {
                slot.connected = true;
                queue->push_back(HostMessage{window, HostMsg::PadAdded, id, 0});
            }
            uint32_t buttons = 0;
            // Each host button becomes the bit of its own number. The triggers' -1 is skipped
            // before the shift, and a pad with fewer buttons leaves the rest up.
            for (int b = 0; b < kStandardButtonCount && b < state.numButtons; ++b)
                if (kStandardButtons[b] >= 0 && state.digitalButton[b]) buttons |= 1u << kStandardButtons[b];
            for (int b = 0; b < PAD_BUTTON_COUNT; ++b) {
                const uint32_t bit = 1u << b;
                // The exclusive or leaves only the bits that changed, so a held button sends one
                // message and not one per poll.
                if ((buttons ^ slot.buttons) & bit)
                    queue->push_back(HostMessage{window, buttons & bit ? HostMsg::PadButtonDown : HostMsg::PadButtonUp,
                                                 id, intptr_t(b)});
            }
            slot.buttons = buttons;
            int16_t axes[PAD_AXIS_COUNT] = {};
            // The first four axes keep the browser's order; those the pad lacks stay 0.
            for (int a = 0; a < 4 && a < state.numAxes; ++a) axes[a] = AxisValue(state.axis[a]);
            // The analog value runs from 0 to 1, so a trigger goes from 0 to 32767 and is never
            // negative.
            if (kLeftTrigger < state.numButtons) axes[PAD_AXIS_TRIGGERLEFT] = AxisValue(state.analogButton[kLeftTrigger]);
            if (kRightTrigger < state.numButtons)
                axes[PAD_AXIS_TRIGGERRIGHT] = AxisValue(state.analogButton[kRightTrigger]);
            for (int a = 0; a < PAD_AXIS_COUNT; ++a) {
                // Compared after conversion to 16 bits, so a stick at rest sends nothing. No dead
                // zone is applied here.
                if (axes[a] == slot.axes[a]) continue;
                slot.axes[a] = axes[a];
                queue->push_back(HostMessage{window, HostMsg::PadAxis, id, HostMakeAxis(a, axes[a])});
            }
        }
    }
};

}  // namespace

// Gives null for any other kind of back end.
HostBackendImpl* HostBackendImpl::CreateWindowed(HostBackend kind) {
    return kind == HostBackend::Web ? new WebBackend() : nullptr;
}
