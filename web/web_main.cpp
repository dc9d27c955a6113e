// zebwin in a web page: the desktop application on the page's back end, its
// frame loop run by the browser's animation frames. The page (page.js)
// writes cartridges into the in-memory file system and names them here;
// saves live in /saves, which is kept in the browser's IndexedDB.
#include <emscripten/emscripten.h>

#include <cstring>
#include <new>
#include <string>

#include "EmulatorApp.h"
#include "HostEntry.h"

// Events for the page, which words them: loaded / playing (said or not) /
// refused / reset / stopped (a cartridge path), said (a save-state line),
// stored / store-failed (browser storage).
// clang-format off
EM_JS(void, zeb_web_event, (const char* kind, const char* text), {
    if (Module['zebEvent']) Module['zebEvent'](UTF8ToString(kind), UTF8ToString(text));
});

// Copies /saves into IndexedDB; one copy at a time, a request made during
// one starts another when it ends. The page hears of a copy that was
// announced (a game's save, a state) and of every failure.
EM_JS(void, zeb_web_store, (int announce), {
    var saves = Module['zebSaves'] = Module['zebSaves'] || { busy: false, again: false, announce: false };
    saves.announce = saves.announce || !!announce;
    if (saves.busy) { saves.again = true; return; }
    var store = function() {
        saves.busy = true;
        var announced = saves.announce;
        saves.announce = false;
        FS.syncfs(false, function(error) {
            saves.busy = false;
            if (Module['zebEvent'] && (error || announced))
                Module['zebEvent'](error ? 'store-failed' : 'stored', error ? String(error) : "");
            if (saves.again) { saves.again = false; store(); }
        });
    };
    store();
});
// clang-format on

namespace {

constexpr const char* kSaveDir = "/saves";
constexpr const char* kDemo = "/carts/demo.ws";
// Passes run in one animation frame while messages wait, each with its
// engine frame, as the desktop's pump gives every message a frame.
constexpr int kMaxPassesPerFrame = 8;

class WebApp : public EmulatorApp {
public:
    using EmulatorApp::EmulatorApp;

    void FileDropped(const char* path) override {
        EmulatorApp::FileDropped(path);
        // The page gives every cartridge a path of its own, so the path
        // played tells whether this one was taken.
        zeb_web_event(std::strcmp(RomPath(), path) == 0 ? "loaded" : "refused", path);
    }
};

struct Run {
    HostInstance instance;
    std::string cartridge;
    bool running = false;
    int filesWritten = 0;
    uint32_t messages = 0;
};
Run s_run;

WebApp* App() { return static_cast<WebApp*>(HostEntry::currentApp); }

// Starts a run; the page hears what plays, and says it when `announce`.
bool Begin(const std::string& cartridge, bool announce) {
    s_run.instance = HostInstance();
    s_run.instance.backend = HostBackend::Web;
    s_run.cartridge = cartridge;
    s_run.instance.createApp = [](const HostContext& context) -> Engine* {
        WebApp* app = new (std::nothrow) WebApp(context);
        if (!app) return nullptr;
        app->SetRomPath(s_run.cartridge.c_str());
        app->SetSaveFolders(kSaveDir, kSaveDir);
        app->hostPaced = true;
        return app;
    };
    int code = 0;
    s_run.running = HostBegin(&s_run.instance, 1, &code);
    if (!s_run.running) {
        HostEnd(code);
        zeb_web_event("stopped", cartridge.c_str());
        return false;
    }
    // Init ended the run at once when the cartridge did not load.
    if (App()->LoadFailed()) return true;
    s_run.filesWritten = App()->Saves().FilesWritten();
    s_run.messages = App()->Saves().MessageCount();
    zeb_web_event(announce ? "loaded" : "playing", s_run.cartridge.c_str());
    return true;
}

// The run ended: the reset-and-quit key starts the same cartridge again; a
// cartridge that did not load gives way to the demo.
void Ended(int32_t code) {
    const bool failed = App() && App()->LoadFailed();
    HostEnd(code);
    s_run.running = false;
    zeb_web_store(0);
    if (failed) {
        zeb_web_event("refused", s_run.cartridge.c_str());
        if (s_run.cartridge != kDemo) Begin(kDemo, false);
        return;
    }
    Begin(s_run.cartridge, false);
    zeb_web_event("reset", s_run.cartridge.c_str());
}

void WatchSaves() {
    WebApp* app = App();
    if (!app) return;
    const SaveSession& saves = app->Saves();
    if (saves.MessageCount() != s_run.messages) {
        s_run.messages = saves.MessageCount();
        if (!saves.Message().empty()) zeb_web_event("said", saves.Message().c_str());
    }
    if (saves.FilesWritten() != s_run.filesWritten) {
        s_run.filesWritten = saves.FilesWritten();
        zeb_web_store(1);
    }
}

void Tick() {
    if (!s_run.running) return;
    for (int pass = 0; pass < kMaxPassesPerFrame; ++pass) {
        int32_t code = 0;
        if (!HostPass(&code)) {
            Ended(code);
            return;
        }
        if (HostUi::PendingMessages() == 0) break;
    }
    WatchSaves();
}

}  // namespace

extern "C" {

// Plays the cartridge the page wrote at `path` instead of the running one.
EMSCRIPTEN_KEEPALIVE void zeb_web_open(const char* path) {
    if (s_run.running && path) HostUi::PostDroppedFile(path);
}

// The page is going away or out of sight: battery memory to its file now,
// and everything into the browser's storage.
EMSCRIPTEN_KEEPALIVE void zeb_web_flush() {
    if (s_run.running && App()) App()->Saves().Flush();
    zeb_web_store(0);
}

}  // extern "C"

// argv[1]: the cartridge to start with (the page writes it first).
int main(int argc, char** argv) {
    Begin(argc > 1 ? argv[1] : kDemo, true);
    emscripten_set_main_loop(Tick, 0, 0);
    return 0;
}
