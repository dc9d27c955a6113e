/*
 * Checks the engine's frame loop, pacing, pause and quit, first on an app driven by hand and then
 * through whole WinMain runs. RecordingApp writes its hook calls to a log that tests compare with
 * an expected order, while scripted messages and a virtual clock make input and timing repeatable.
 * The entry tests set up a HostInstance, let Run build the app, and watch it from the update hook,
 * since the app is destroyed before Run returns. Clock and quit message are global and are reset
 * after each entry test.
 */
#include <gtest/gtest.h>

#include "Audio.h"
#include "AudioPlayer.h"
#include "Draw2D.h"
#include "Input.h"
#include "os_sys.h"
#include "host_keys.h"
#include "recording_app.h"

namespace {

// Writes its draw into the app's log, so its place among the hooks can be compared. The app
// pointer is borrowed and must stay valid while the overlay is drawn.
class CountingOverlay : public EngineOverlay {
public:
    explicit CountingOverlay(RecordingApp* owner) : app(owner) {}
    void Draw() override { app->Note("Overlay"); }
    RecordingApp* app;
};

using EngineTest = HeadlessEngineTest;

TEST_F(EngineTest, ConstructionWiresDisplayAndServices) {
    RecordingApp app(context);
    EXPECT_EQ(app.active, 0);
    EXPECT_EQ(app.width, 320);
    EXPECT_EQ(app.height, 240);
    ASSERT_NE(app.display, nullptr);
    // Drawing goes straight into the display's memory, with no copy between them.
    EXPECT_EQ(app.draw->GetTarget(), HostDisplay::GetTarget(app.display));
    EXPECT_EQ(app.draw->GetWidth(), 320);
    EXPECT_EQ(app.draw->GetHeight(), 240);
    ASSERT_NE(app.audio, nullptr);
    ASSERT_NE(app.audio->player, nullptr);
    EXPECT_EQ(app.audio->player->level, 255);
    EXPECT_FALSE(app.audio->player->HasDevice());  // headless: no device
    EXPECT_EQ(app.overlay, nullptr);
}

TEST_F(EngineTest, HooksRunInOrderAndEdgeBitsClearAfterFrameEnd) {
    RecordingApp app(context);
    CountingOverlay overlay(&app);
    app.overlay = &overlay;
    app.SetFrameRate(24);
    app.Start();
    uint32_t presentsAtFrameEnd = 0;
    // Starts at -1, so a hook that never ran can't pass for a key state.
    int okStateAtFrameEnd = -1;
    // Reads the state from inside the hook, because the edge bit is already gone when RunFrame
    // returns.
    app.onFrameEnd = [&](RecordingApp& a) {
        presentsAtFrameEnd = HostUi::PresentCount(HostEntry::mainWindow);
        okStateAtFrameEnd = a.input->keyState[KEY_OK];
    };
    const std::vector<std::string> frame = {"FrameStart", "Logic", "Update", "Render", "Overlay", "FrameEnd"};
    for (uint32_t i = 1; i <= 3; ++i) {
        app.ownLog.clear();
        // Down, up, down within one frame ends as held with a fresh press.
        app.input->KeyDown(KEY_OK);
        app.input->KeyUp(KEY_OK);
        app.input->KeyDown(KEY_OK);
        EXPECT_TRUE(app.ownLog.empty()) << "input calls no hook";
        app.RunFrame();
        EXPECT_EQ(app.ownLog, frame) << "frame " << i;
        EXPECT_EQ(presentsAtFrameEnd, i) << "the present comes before FrameEnd";
        EXPECT_EQ(okStateAtFrameEnd, KEY_STATE_HELD | KEY_STATE_PRESSED) << "FrameEnd still sees the edge";
        EXPECT_EQ(app.input->keyState[KEY_OK], KEY_STATE_HELD) << "EndFrame runs last";
        // Releases the key and clears the edges, so the next round's press counts as new instead
        // of as a key still held.
        app.input->KeyUp(KEY_OK);
        app.input->EndFrame();
    }
}

TEST_F(EngineTest, SetFrameRateTruncatesTheInterval) {
    RecordingApp app(context);
    app.SetFrameRate(24);
    EXPECT_EQ(app.frameRate, 24);
    // Microseconds, rounded down: 1000000 / 24 is 41666.67 and becomes 41666.
    EXPECT_EQ(app.frameInterval, 41666);
    app.SetFrameRate(60);
    EXPECT_EQ(app.frameInterval, 16666);
}

// One pacing step: the clock's start, the work done before the step, and the sleep and rate
// expected. sleepMs is compared only when sleeps is set.
struct PaceCase {
    const char* name;
    uint32_t startMs;
    uint32_t workMs;
    bool sleeps;
    uint32_t sleepMs;
    int32_t fps;
    bool hostPaced = false;
};

TEST_F(EngineTest, PaceFrameSleepsTheRestAndMeasuresTheRate) {
    // At 24 frames the interval is 41666 us. After 10 ms of work 31666 us remain, slept as 31 ms;
    // the frame then took 41 ms, and 1000000 / 41000 gives 24. After 41 ms, 666 us remain, so a
    // sleep of 0 ms is still made. At 42 ms nothing remains and the rate drops to 23.
    const PaceCase cases[] = {
        {"10 ms of work sleeps 31 ms", 1000, 10, true, 31, 24},
        {"41 ms of work sleeps under a millisecond", 1000, 41, true, 0, 24},
        {"42 ms of work does not sleep", 1000, 42, false, 0, 23},
        {"50 ms of work does not sleep", 1000, 50, false, 0, 20},
        {"no work sleeps the whole interval", 1000, 0, true, 41, 24},
        // os_time_us wraps at 2^32 us, 4294967.296 ms.
        {"across the clock's wrap", 4294960, 10, true, 31, 24},
        {"a host that paces itself: no sleep", 1000, 10, false, 0, 100, true},
    };
    for (const PaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the app is built, so construction already sees the virtual clock.
        HostClock::UseVirtual(c.startMs);
        RecordingApp app(context);
        app.SetFrameRate(24);
        app.hostPaced = c.hostPaced;
        app.PaceFrame();  // settle lastTime at the end of a pacing step
        // Taken after the settling step, which may have slept itself.
        uint32_t sleepsBefore = HostClock::SleepCount();
        HostClock::Advance(c.workMs);
        app.PaceFrame();
        EXPECT_EQ(HostClock::SleepCount() - sleepsBefore, c.sleeps ? 1u : 0u);
        if (c.sleeps) {
            EXPECT_EQ(HostClock::LastSleepMs(), c.sleepMs);
        }
        EXPECT_EQ(app.measuredFps, c.fps);
        // lastTime is read after the sleep, so the next frame does not count it as work.
        EXPECT_EQ(app.lastTime, int32_t(os_time_us()));
    }
}

TEST_F(EngineTest, PaceFrameWithNegativeElapsedNeitherSleepsNorMeasures) {
    RecordingApp app(context);
    app.SetFrameRate(24);
    HostClock::Advance(10);
    app.PaceFrame();
    ASSERT_EQ(app.measuredFps, 24);
    // Puts the clock 5 ms before the last pacing step, making the elapsed time negative.
    HostClock::SetVirtual(HostClock::Milliseconds() - 5);  // the clock went back
    uint32_t sleeps = HostClock::SleepCount();
    app.PaceFrame();
    EXPECT_EQ(HostClock::SleepCount(), sleeps);
    EXPECT_EQ(app.measuredFps, 24);
    // The measured rate is kept, but lastTime follows the clock back, so the next frame is
    // measured from the new time.
    EXPECT_EQ(app.lastTime, int32_t(os_time_us()));
}

TEST_F(EngineTest, StartWhileActiveKeepsInput) {
    RecordingApp app(context);
    app.input->KeyDown(KEY_UP);
    app.Start();
    EXPECT_EQ(app.IsActive(), 1);
    EXPECT_EQ(app.input->keyState[KEY_UP], 0) << "the first Start clears input";
    app.input->KeyDown(KEY_LEFT);
    // The app is already active, so this Start must leave the key just pressed alone.
    app.Start();
    EXPECT_EQ(app.input->keyState[KEY_LEFT], KEY_STATE_HELD | KEY_STATE_PRESSED);
}

TEST_F(EngineTest, PauseAndResume) {
    RecordingApp app(context);
    app.Pause();
    EXPECT_EQ(app.IsActive(), 0);
    // Detaches the target to show that Resume attaches the display's again.
    app.draw->SetTarget(nullptr);
    app.Resume();
    EXPECT_EQ(app.IsActive(), 1);
    EXPECT_EQ(app.draw->GetTarget(), HostDisplay::GetTarget(app.display));
    app.Pause();
    EXPECT_EQ(app.IsActive(), 0);
    app.Quit();
    app.Resume();  // audio is gone; Resume and Pause must allow for it
    EXPECT_EQ(app.IsActive(), 1);
    app.Pause();
    EXPECT_EQ(app.IsActive(), 0);
}

TEST_F(EngineTest, QuitDropsAudioAndPostsCodeZero) {
    RecordingApp app(context);
    app.Quit();
    EXPECT_EQ(app.audio, nullptr);
    // A value the app never posts, so the 0 below must come from the quit message.
    int32_t code = -1;
    ASSERT_TRUE(HostQuit::Take(&code));
    EXPECT_EQ(code, 0);
    app.Quit();  // a second Quit with audio already gone
    EXPECT_EQ(app.audio, nullptr);
}

// Whole runs through the entry point, headless.
class EntryTest : public ::testing::Test {
protected:
    // Clock mode and a pending quit outlive the test, so both are put back for the next one.
    void TearDown() override {
        HostClock::UseReal();
        HostQuit::Reset();
    }

    // Runs the program from start to exit and returns its exit code. WinMain destroys the app it
    // gets from createApp; the log belongs to the fixture and can be read afterwards. Script,
    // limits and onUpdate must be set before the call.
    int Run() {
        instance.backend = HostBackend::Headless;
        instance.createApp = [this](const HostContext& context) -> Engine* {
            auto* app = new RecordingApp(context, &log);
            app->initResult = initResult;
            // Goes through the fixture's own function, so a test may leave it empty.
            app->onUpdate = [this](RecordingApp& a) {
                if (onUpdate) onUpdate(a);
            };
            created = app;
            return app;
        };
        return WinMain(&instance, nullptr, "", 1);
    }

    int Count(const std::string& what) const { return int(std::count(log.begin(), log.end(), what)); }

    HostInstance instance;
    std::vector<std::string> log;
    // Any value but 0 makes the app's Init report failure.
    int initResult = 0;
    RecordingApp* created = nullptr;
    std::function<void(RecordingApp&)> onUpdate;
};

TEST_F(EntryTest, QuitFromTheAppEndsAfterThatFrameWithPauseThenDestruction) {
    int updatesAfterQuit = 0;
    bool audioSeenAfterQuit = false;
    int frame = 0;
    onUpdate = [&](RecordingApp& app) {
        if (frame > 2) {
            updatesAfterQuit++;
            audioSeenAfterQuit |= app.audio != nullptr;
        }
        // Quits in the third update, where frame is 2. The fourth update belongs to the scripted
        // key and already finds the audio gone.
        if (frame++ == 2) app.Quit();
    };
    // A scripted key after the quit keeps the message from being taken at
    // once: its message gets a frame of its own first.
    instance.script.KeyDown(3, 'A');
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Count("Update"), 4);
    EXPECT_EQ(updatesAfterQuit, 1);
    EXPECT_FALSE(audioSeenAfterQuit);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "Pause");
    EXPECT_EQ(log.back(), "destroyed");
    EXPECT_EQ(Count("Pause"), 1) << "a second Pause only while still active";
    EXPECT_EQ(Count("Exit"), 0) << "Engine never calls Exit itself";
}

TEST_F(EntryTest, ExitCodeIsTheQuitMessagesCode) {
    // With no other message waiting, the quit is taken right after the first frame.
    onUpdate = [](RecordingApp&) { os_quit(7); };
    EXPECT_EQ(Run(), 7);
    EXPECT_EQ(Count("Update"), 1);
}

TEST_F(EntryTest, FailedInitDestroysTheAppBeforeAnyFrame) {
    initResult = 3;
    // A failed Init gives exit code 1, not the app's own value 3, and neither a frame nor Pause
    // follows.
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"Init", "destroyed"}));
}

TEST_F(EntryTest, ClosingTheWindowEndsWithCodeZero) {
    // Frames count from 0 in the script, so closing at 4 makes five updates.
    instance.script.Close(4);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Count("Update"), 5);  // the close message has a frame too
    EXPECT_EQ(log.back(), "destroyed");
    EXPECT_EQ(Count("Pause"), 1);
}

TEST_F(EntryTest, OneMessagePerPassEachFollowedByAFrame) {
    instance.script.KeyDown(0, 'Q');  // unlisted: KEY_OK
    instance.script.KeyDown(0, 37);   // left arrow
    instance.frameLimit = 3;
    std::vector<std::pair<int, int>> seen;
    onUpdate = [&](RecordingApp& app) {
        seen.emplace_back(app.input->keyState[KEY_OK], app.input->keyState[KEY_LEFT]);
    };
    EXPECT_EQ(Run(), 0);
    // Held is 1 and a fresh press adds 2. The first frame sees only the first key at 3; the second
    // sees it drop to 1 while the arrow arrives at 3; by the third both are plainly held.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{3, 0}, {1, 3}, {1, 1}}));
}

TEST_F(EntryTest, FrameLimitRunsExactlyThatManyFramesOnTheVirtualClock) {
    instance.frameLimit = 24;
    instance.virtualStartMs = 5000;
    uint32_t firstMs = 0, lastMs = 0;
    onUpdate = [&](RecordingApp& app) {
        if (app.updates == 1) firstMs = HostClock::Milliseconds();
        lastMs = HostClock::Milliseconds();
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Count("Update"), 24);
    // Only the pacing sleeps move the clock: 41 ms per frame at 24 fps.
    EXPECT_EQ(lastMs - firstMs, 23u * 41u);
}

TEST_F(EntryTest, MouseMessagesReachInput) {
    instance.script.MouseMove(0, 17, 230);
    instance.script.MouseDown(1, 5, 6);
    instance.script.MouseUp(2, 7, 8);
    instance.frameLimit = 4;
    std::vector<std::vector<int>> seen;
    onUpdate = [&](RecordingApp& app) {
        seen.push_back({app.input->buttonState[0], app.input->mouseX, app.input->mouseY});
    };
    EXPECT_EQ(Run(), 0);
    // A press moves the pointer to its position, but the release at 7, 8 leaves it at 5, 6. The
    // release shows as 8 for one frame, then as 0.
    EXPECT_EQ(seen, (std::vector<std::vector<int>>{{0, 17, 230}, {3, 5, 6}, {8, 5, 6}, {0, 5, 6}}));
}

TEST_F(EntryTest, ControllersFocusDropsAndSystemKeysReachTheApp) {
    std::string error;
    // Controller 6 is added midway to show that it does not disturb controller 4. Button names are
    // accepted in either case.
    ASSERT_TRUE(instance.script.Parse("0:pad:4:add 1:pad:4:down:dpleft 1:pad:4:axis:leftx:-20000 1:pad:6:add "
                                      "2:focus:out 2:drop:/tmp/game.wsc 2:focus:in 3:pad:4:up:DPLEFT 4:pad:4:remove",
                                      &error))
        << error;
    instance.script.Add(1, HostMsg::SysKeyDown, HostVk::Return, 1);
    instance.frameLimit = 12;
    std::vector<std::string> pads;
    bool enterAsHostKey = false, enterAsEngineKey = false;
    onUpdate = [&](RecordingApp& app) {
        const Input::Pad* p = app.input->FindPad(4);
        // Writes buttons and left x axis as one string, so a change in either makes a new entry; a
        // removed controller reads as none.
        pads.push_back(p ? std::to_string(p->buttons) + "/" + std::to_string(p->axes[PAD_AXIS_LEFTX]) : "none");
        // Gathered over the whole run, since the key may be seen in any frame.
        enterAsHostKey |= app.input->IsHostKeyHeld(HostVk::Return);
        enterAsEngineKey |= app.input->IsKeyHeld(KEY_OK) != 0;
    };
    EXPECT_EQ(Run(), 0);
    // Consecutive duplicates dropped: the controller's life as the app saw it.
    pads.erase(std::unique(pads.begin(), pads.end()), pads.end());
    // The axis keeps -20000 after the button is released, until the controller is removed.
    EXPECT_EQ(pads, (std::vector<std::string>{"0/0", std::to_string(1 << PAD_DPLEFT) + "/0",
                                              std::to_string(1 << PAD_DPLEFT) + "/-20000", "0/-20000", "none"}));
    EXPECT_EQ(Count("focus out"), 1);
    EXPECT_EQ(Count("focus in"), 1);
    EXPECT_EQ(Count("drop /tmp/game.wsc"), 1);
    EXPECT_TRUE(enterAsHostKey) << "Alt+Enter is seen as a host key";
    EXPECT_FALSE(enterAsEngineKey) << "system keys stay out of the engine keys";
}

TEST(HostScriptControllers, BadItemsAreRefused) {
    // Among these, 40000 is beyond a signed 16-bit axis, "up" does not name an axis, and the last
    // item has no action.
    for (const char* text : {"1:pad:x:add", "1:pad:1:down:nosuch", "1:pad:1:axis:leftx:40000", "1:pad:1:axis:up:5",
                             "1:focus:sideways", "1:drop:", "1:pad:1"}) {
        HostScript script;
        std::string error;
        EXPECT_FALSE(script.Parse(text, &error)) << text;
        // A refused text must leave no events behind.
        EXPECT_TRUE(script.Events().empty()) << text;
    }
}

TEST_F(EntryTest, InitWindowGivesAClientAreaAtTheScreenSize) {
    std::string error;
    ASSERT_TRUE(HostUi::Init(HostBackend::Headless, &error));
    // Creates the window and stores it in HostEntry::mainWindow, which the checks below read.
    ASSERT_EQ(InitWindow(nullptr, 1), 1);
    HostRect client, outer;
    ASSERT_TRUE(HostUi::GetClientRect(HostEntry::mainWindow, &client));
    ASSERT_TRUE(HostUi::GetWindowRect(HostEntry::mainWindow, &outer));
    // 320 x 240 must be the drawable area; the outer rectangle is checked for its position alone.
    EXPECT_EQ(client.right - client.left, 320);
    EXPECT_EQ(client.bottom - client.top, 240);
    EXPECT_EQ(outer.left, 400);
    EXPECT_EQ(outer.top, 300);
    HostUi::Shutdown();
    // The global would otherwise keep pointing to a window that ended with Shutdown.
    HostEntry::mainWindow = nullptr;
}

}  // namespace
