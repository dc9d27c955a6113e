// The player's side of EmulatorApp on the headless host: the key map and
// its file, controllers, pausing, fast-forward, frame advance, focus,
// dropped cartridges, screenshots and messages.
#include <gtest/gtest.h>

#include "headless_app_test.h"
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Draw2D.h"
#include "EmulatorApp.h"
#include "HeadlessHost.h"
#include "HostEntry.h"
#include "Input.h"
#include "InputMap.h"
#include "arrow_shape.h"
#include "host_backend.h"
#include "host_keys.h"
#include "host_quit.h"
#include "host_png.h"
#include "os_sys.h"
#include "ws.h"
#include "ws_ports.h"

namespace {

namespace fs = std::filesystem;

constexpr uint16_t kBallX = 0x100;  // the demo's ball position in RAM
const uint32_t kLetterP = HostVk::LetterA + ('P' - 'A');
const uint32_t kLetterM = HostVk::LetterA + ('M' - 'A');

// Adds a configurable start to the base class, whose Press, Release and Update act on app_, and so
// on whichever application Start made last.
class PlayTest : public HeadlessAppTest {
protected:
    // The base's SetUp has to run first, because it creates dir_.
    void SetUp() override {
        HeadlessAppTest::SetUp();
        // No picture folder: screenshots go to the save folder, here.
        unsetenv("XDG_PICTURES_DIR");
        // Keeps a configuration file in the user's own folder from changing the key map under
        // test.
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    }

    // Path, options, folders and configuration are all set before Init. Every call replaces app_,
    // so a reference returned by an earlier call must not be used afterwards.
    EmulatorApp& Start(const char* cart = "demo.ws", const PlayOptions& options = PlayOptions(),
                       const std::string& config = "") {
        app_ = std::make_unique<EmulatorApp>(host_->Context());
        app_->SetRomPath(RomPath(cart));
        app_->SetPlayOptions(options);
        app_->SetSaveFolders(dir_.string(), "");
        // An empty text means no configuration file is written, so the default key map applies.
        if (!config.empty()) UseConfig(config);
        EXPECT_EQ(app_->Init(), 0);
        EXPECT_TRUE(app_->Started());
        return *app_;
    }

    // The pointer leads into rom_ and is good only until the next call, which overwrites the
    // string.
    const char* RomPath(const char* cart) {
        rom_ = std::string(ZEB_CARTRIDGE_DIR) + "/" + cart;
        return rom_.c_str();
    }

    std::string rom_;
};

TEST_F(PlayTest, AButtonHeldBeforeAnUpdateActsInThatUpdatesFrames) {
    Start();
    // Gives the demo time to set itself up before its ball position is read.
    Updates(10);
    const int x = ws_internal_ram[kBallX];
    Press(HostVk::Right);
    Update();
    EXPECT_EQ(ws_internal_ram[kBallX], x + 1) << "the ball moves in the update that follows the press";
    Release(HostVk::Right);
    Update();
    EXPECT_EQ(ws_internal_ram[kBallX], x + 1) << "and stops in the one after the release";
}

// A press and release that both fall between two console frames (engine
// frames that owe none) still reach the console, for one frame only.
TEST_F(PlayTest, AQuickTapIsNotLost) {
    EmulatorApp& app = Start();
    Updates(10);
    const int x = ws_internal_ram[kBallX];
    // 1,000 us are less than a console frame, so none runs and LastRunTime stays put. EndFrame
    // still clears the input's edge bits, so the application has to remember the tap itself.
    auto updateWithoutAFrame = [&] {
        const uint64_t frames = app.ConsoleFramesRun();
        app.RunFramesAt(app.LastRunTime() + 1000);
        app.input->EndFrame();
        EXPECT_EQ(app.ConsoleFramesRun(), frames);
    };
    for (int tap = 1; tap <= 3; ++tap) {
        Press(HostVk::Right);
        updateWithoutAFrame();
        Release(HostVk::Right);
        updateWithoutAFrame();
        // This update owes three frames: the tap counts in the first only.
        app.RunFramesAt(app.LastRunTime() + 3 * kConsoleFrameUs);
        app.input->EndFrame();
        // Three frames ran but the ball moved one pixel; a button held through all of them would
        // have moved it three.
        EXPECT_EQ(ws_internal_ram[kBallX], x + tap) << "tap " << tap;
    }
    Updates(5);
    // Five more frames with nothing pressed show that no tap is still waiting.
    EXPECT_EQ(ws_internal_ram[kBallX], x + 3);
}

TEST_F(PlayTest, PauseStopsTheConsoleAndFrameAdvanceRunsOneFrameAPress) {
    EmulatorApp& app = Start();
    Updates(5);
    Press(kLetterP);
    Update();
    Release(kLetterP);
    EXPECT_TRUE(app.Paused());
    EXPECT_EQ(app.MessageAt(os_time_us()), "paused");
    const uint64_t frozen = app.ConsoleFramesRun();
    // A hundred seconds pass in steps of one second, and none of that time may turn into console
    // frames.
    for (int i = 0; i < 100; ++i) app.RunFramesAt(app.LastRunTime() + 1000000);  // time passes
    EXPECT_EQ(app.ConsoleFramesRun(), frozen);

    // The update after each release has to run no frame, so the count grows by one per press and
    // not by one per update.
    for (int i = 1; i <= 3; ++i) {
        Press(HostVk::OemPeriod);
        Update();
        Release(HostVk::OemPeriod);
        Update();
        EXPECT_EQ(app.ConsoleFramesRun(), frozen + i) << "press " << i;
    }
    EXPECT_TRUE(app.Paused());

    Press(kLetterP);
    Update();
    Release(kLetterP);
    EXPECT_FALSE(app.Paused());
    EXPECT_EQ(app.MessageAt(os_time_us()), "resumed");
    // Three frames came from the frame-advance presses, and the fourth is the normal one of the
    // update that resumed play.
    EXPECT_EQ(app.ConsoleFramesRun(), frozen + 4) << "the lost time is not caught up";
    // The time spent paused is forgotten, not counted as frames that were owed and dropped.
    EXPECT_EQ(app.ConsoleFramesSkipped(), 0u);

    // Key 9 still quits while paused, held a second of the player's time.
    Press(kLetterP);
    Update();
    ASSERT_TRUE(app.Paused());
    Press(HostVk::Digit0 + 9);
    Update();
    EXPECT_FALSE(HostQuit::IsPosted());
    // No console frame runs while paused, so the hold cannot be counted in frames: a single update
    // that is late enough completes it.
    app.RunFramesAt(app.LastRunTime() + kQuitHoldUs);
    EXPECT_TRUE(HostQuit::IsPosted());
}

TEST_F(PlayTest, FastForwardRunsEightConsoleFramesPerFrameOfTime) {
    EmulatorApp& app = Start();
    Updates(10);
    const uint64_t before = app.ConsoleFramesRun();
    Press(HostVk::Tab);
    Updates(10);
    EXPECT_TRUE(app.FastForwarding());
    // Each of the ten updates is owed one frame of time and runs eight, which makes 80. The ten
    // normal updates after the release bring it to 90.
    EXPECT_EQ(app.ConsoleFramesRun() - before, 80u);
    EXPECT_EQ(app.MessageAt(os_time_us()), "fast-forward x8");
    Release(HostVk::Tab);
    Updates(10);
    EXPECT_FALSE(app.FastForwarding());
    EXPECT_EQ(app.ConsoleFramesRun() - before, 90u);
    // Ten updates before, ten during and ten after the fast-forward, with one picture each.
    EXPECT_EQ(app.FrameCount(), 30u) << "one picture per update either way";
}

TEST_F(PlayTest, LosingTheFocusPausesUnlessTurnedOffAndComingBackResumes) {
    EmulatorApp& app = Start();
    // The focus change acts at once; no update has to run before Paused tells it.
    app.FocusChanged(false);
    EXPECT_TRUE(app.Paused());
    app.FocusChanged(true);
    EXPECT_FALSE(app.Paused());

    // Paused by the player: the focus coming back does not resume.
    Press(kLetterP);
    Update();
    // The game is already paused by the player, so losing the focus must not take that pause over
    // and let the returning focus end it.
    app.FocusChanged(false);
    app.FocusChanged(true);
    EXPECT_TRUE(app.Paused());

    PlayOptions keepGoing;
    keepGoing.pauseOnFocusLoss = false;
    // Start replaces app_, so from here on the reference app is dead and only other may be used.
    EmulatorApp& other = Start("demo.ws", keepGoing);
    other.FocusChanged(false);
    EXPECT_FALSE(other.Paused());
}

TEST_F(PlayTest, ControllersPlugInSeveralAtOnceAndDriveTheButtons) {
    EmulatorApp& app = Start();
    Input& in = *app.input;
    // The controllers go by the numbers the host gives them, here 3 and 9, which need be neither
    // consecutive nor start at 0.
    in.PadAdded(3);
    in.PadAdded(9);
    Update();
    EXPECT_EQ(app.MessageAt(os_time_us()), "controller connected");
    struct Case {
        uint32_t pad;
        int button;  // -1: push the stick axis instead
        int axis;
        int push;
        int wsButton;
    };
    // The cases alternate between the two controllers to show that both drive the same set of
    // buttons. On the sticks a negative Y value is up, so -20000 on the left one presses X1.
    const Case cases[] = {
        {3, PAD_DPUP, 0, 0, WS_BUTTON_X1},    {9, PAD_DPRIGHT, 0, 0, WS_BUTTON_X2},
        {3, PAD_DPDOWN, 0, 0, WS_BUTTON_X3},  {9, PAD_DPLEFT, 0, 0, WS_BUTTON_X4},
        {3, PAD_A, 0, 0, WS_BUTTON_A},        {9, PAD_B, 0, 0, WS_BUTTON_B},
        {3, PAD_START, 0, 0, WS_BUTTON_START}, {9, PAD_Y, 0, 0, WS_BUTTON_Y1},
        {3, PAD_X, 0, 0, WS_BUTTON_Y4},
        {9, -1, PAD_AXIS_LEFTX, 20000, WS_BUTTON_X2}, {3, -1, PAD_AXIS_LEFTY, -20000, WS_BUTTON_X1},
        {9, -1, PAD_AXIS_RIGHTY, -20000, WS_BUTTON_Y1}, {3, -1, PAD_AXIS_RIGHTX, 20000, WS_BUTTON_Y2},
        {9, -1, PAD_AXIS_RIGHTY, 20000, WS_BUTTON_Y3},  {3, -1, PAD_AXIS_RIGHTX, -20000, WS_BUTTON_Y4},
    };
    for (const Case& c : cases) {
        // An entry with a button of -1 pushes its axis instead. Halving the push to 10000 later
        // counts as letting go, without the stick returning to 0.
        if (c.button >= 0) in.PadButton(c.pad, c.button, true);
        else in.PadAxis(c.pad, c.axis, c.push);
        app.ReadButtons();
        for (int b = 0; b < WS_BUTTON_COUNT; ++b)
            EXPECT_EQ(ws_buttons[b], b == c.wsButton) << c.button << "/" << c.axis << " -> " << b;
        if (c.button >= 0) in.PadButton(c.pad, c.button, false);
        else in.PadAxis(c.pad, c.axis, c.push / 2);  // inside the dead zone
        app.ReadButtons();
        for (int b = 0; b < WS_BUTTON_COUNT; ++b) EXPECT_EQ(ws_buttons[b], 0) << "released " << c.button;
    }
    // Unplugged while held: the button goes with the controller.
    in.PadButton(9, PAD_A, true);
    // The button is never released by the controller, so removing it has to clear the held state,
    // or A would stay pressed for good.
    in.PadRemoved(9);
    Update();
    EXPECT_EQ(ws_buttons[WS_BUTTON_A], 0);
    EXPECT_EQ(app.MessageAt(os_time_us()), "controller disconnected");
    // The back button pauses, on its press only.
    in.PadButton(3, PAD_BACK, true);
    Updates(3);
    EXPECT_TRUE(app.Paused());
}

// Held vertically the arrows steer with the Y pad and W/A/S/D work the X
// pad's four buttons, each in the place it has on the turned console.
TEST_F(PlayTest, AVerticalGameTurnsTheControlsWithTheConsole) {
    auto letter = [](char c) { return HostVk::LetterA + uint32_t(c - 'A'); };
    // Turning the console moves each direction to the next number on the other pad, with 4
    // wrapping to 1: Up goes from X1 to Y2, Left from X4 to Y1, and W from Y1 to X2. A, B and
    // Start stay as they are.
    const struct {
        uint32_t vk;
        int horizontal, vertical;
    } cases[] = {
        {HostVk::Up, WS_BUTTON_X1, WS_BUTTON_Y2},    {HostVk::Right, WS_BUTTON_X2, WS_BUTTON_Y3},
        {HostVk::Down, WS_BUTTON_X3, WS_BUTTON_Y4},  {HostVk::Left, WS_BUTTON_X4, WS_BUTTON_Y1},
        {letter('W'), WS_BUTTON_Y1, WS_BUTTON_X2},   {letter('D'), WS_BUTTON_Y2, WS_BUTTON_X3},
        {letter('S'), WS_BUTTON_Y3, WS_BUTTON_X4},   {letter('A'), WS_BUTTON_Y4, WS_BUTTON_X1},
        {letter('X'), WS_BUTTON_A, WS_BUTTON_A},     {letter('Z'), WS_BUTTON_B, WS_BUTTON_B},
        {HostVk::Escape, WS_BUTTON_START, WS_BUTTON_START},
    };
    // Works through app_ and not through a captured reference, because Start replaces the
    // application between the calls.
    auto check = [&](bool vertical) {
        for (const auto& c : cases) {
            Press(c.vk);
            app_->ReadButtons();
            const int expected = vertical ? c.vertical : c.horizontal;
            for (int b = 0; b < WS_BUTTON_COUNT; ++b)
                EXPECT_EQ(ws_buttons[b], b == expected) << "vertical " << vertical << " key " << c.vk << " -> " << b;
            Release(c.vk);
        }
    };
    Start("vertical.ws");
    check(true);
    Start("demo.ws");
    check(false);
    // A game that lights the vertical icon is held vertically from then on.
    ws_ports[WS_PORT_LCD_ICONS] = 0x02;
    // The icons are looked at during an update, so one has to run before the controls follow the
    // port.
    Update();
    check(true);
    // This icon alone turns the controls back to horizontal, so the earlier switch is not final.
    ws_ports[WS_PORT_LCD_ICONS] = 0x04;
    Update();
    check(false);
}

TEST_F(PlayTest, ConfigFileRemapsKeysAndReportsBadLinesByNumber) {
    // Capturing has to begin before Start, since the configuration is read while the application
    // starts.
    testing::internal::CaptureStderr();
    EmulatorApp& app = Start("demo.ws", PlayOptions(),
                             "; my keys\n"
                             "[keyboard]\n"
                             "a = K, Space\n"
                             "b =\n"
                             "jump = J\n"
                             "start = Return\n"
                             "[controller]\n"
                             "a = y\n"
                             "b = trigger\n"
                             "no value here\n"
                             "[mouse]\n"
                             "x1 = left\n"
                             "[keyboard\n"
                             "[keyboard]\n"
                             "pause = Q ; " + std::string(300, 'x'));
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string file = (dir_ / "zebwin.ini").string();
    EXPECT_EQ(err, "zebwin: " + file + ":5: unknown action 'jump'\n" +
                   "zebwin: " + file + ":9: unknown controller button 'trigger'\n" +
                   "zebwin: " + file + ":10: 'no value here' has no value (expected NAME = VALUE)\n" +
                   "zebwin: " + file + ":12: section [mouse] is not [keyboard], [controller] or [settings]\n" +
                   "zebwin: " + file + ":15: longer than 198 characters; the rest is ignored\n" +
                   "zebwin: " + file + ":13: not a [section] or NAME = VALUE line\n");
    const InputMap& map = app.Keys();
    // Keys from the file replace the defaults instead of adding to them, which is why 0 no longer
    // presses A further down.
    EXPECT_EQ(map.Keys(Action::A), (std::vector<uint32_t>{HostVk::LetterA + ('K' - 'A'), HostVk::Space}));
    EXPECT_TRUE(map.Keys(Action::B).empty()) << "an empty value unbinds";
    EXPECT_EQ(map.Keys(Action::Start), (std::vector<uint32_t>{HostVk::Return}));
    EXPECT_EQ(map.PadButtons(Action::A), (std::vector<int>{PAD_Y}));
    EXPECT_EQ(map.PadButtons(Action::B), (std::vector<int>{PAD_B})) << "a bad line changes nothing";
    // The entry x1 = left stood in the unknown section, so it must not reach the keyboard's X1.
    EXPECT_EQ(map.Keys(Action::X1), (std::vector<uint32_t>{HostVk::Up}));
    EXPECT_EQ(map.Keys(Action::Pause), (std::vector<uint32_t>{HostVk::LetterA + ('Q' - 'A')}));

    Press(HostVk::LetterA + ('K' - 'A'));
    app.ReadButtons();
    EXPECT_EQ(ws_buttons[WS_BUTTON_A], 1);
    // K has to be released first, or A would still be held by it and the check of the 0 key would
    // say nothing.
    Release(HostVk::LetterA + ('K' - 'A'));
    Press(HostVk::Digit0);
    app.ReadButtons();
    EXPECT_EQ(ws_buttons[WS_BUTTON_A], 0) << "0 no longer presses A";
    // Enter now starts, and as a bound key no longer writes the log line.
    const std::string logBefore = ReadFile(dir_ / "log.zeblog");
    Press(HostVk::Return);
    app.ReadButtons();
    EXPECT_EQ(ws_buttons[WS_BUTTON_START], 1);
    EXPECT_EQ(ReadFile(dir_ / "log.zeblog"), logBefore);
}

TEST_F(PlayTest, MissingConfigFileMeansTheDefaults) {
    EmulatorApp& app = Start();
    // The folder does not exist either. Start has already run Init once; the second Init below
    // reads the new path.
    app.SetConfigPath((dir_ / "none" / "zebwin.ini").string());
    testing::internal::CaptureStderr();
    ASSERT_EQ(app.Init(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(app.Keys().Keys(Action::Start), (std::vector<uint32_t>{HostVk::Escape}));
}

TEST_F(PlayTest, UnboundKeysStillWriteTheEnterLogLineAndHotKeysDoNot) {
    EmulatorApp& app = Start();
    const size_t mark = ReadFile(dir_ / "log.zeblog").size();
    // All three keys have a function by default: fast-forward, pause and the A button. None of
    // them may write the line meant for keys without one.
    for (uint32_t vk : {HostVk::Tab, kLetterP, HostVk::LetterA + ('X' - 'A')}) {
        Press(vk);
        app.ReadButtons();
        Release(vk);
    }
    EXPECT_EQ(ReadFile(dir_ / "log.zeblog").substr(mark), "");
    // Q has no function by default, so it writes the same line as Enter does.
    Press(HostVk::LetterA + ('Q' - 'A'));
    app.ReadButtons();
    EXPECT_EQ(ReadFile(dir_ / "log.zeblog").substr(mark), "KeyClick KEY_OK \n");
}

TEST_F(PlayTest, ScreenshotIsTheConsolePictureAtItsOwnSizeTurnedLikeTheScreen) {
    struct Case {
        const char* cart;
        int width, height;
    };
    for (const Case& c : {Case{"demo.ws", 224, 144}, Case{"vertical.ws", 144, 224}}) {
        SCOPED_TRACE(c.cart);
        EmulatorApp& app = Start(c.cart);
        Updates(5);
        // Function key codes are consecutive, so F1 + 11 is F12.
        Press(HostVk::F1 + 11);
        Update();
        Release(HostVk::F1 + 11);
        // The name is the cartridge's file name without its extension, followed by a number that
        // starts at 1.
        const std::string name = fs::path(c.cart).stem().string() + "-1.png";
        EXPECT_EQ(app.LastScreenshot(), (dir_ / name).string()) << "the save folder without a picture folder";
        EXPECT_EQ(app.MessageAt(os_time_us()), "screenshot saved: " + name);
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        std::string error;
        ASSERT_TRUE(HostPng::Read(app.LastScreenshot().c_str(), &pixels, &w, &h, &error)) << error;
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        // Only the vertical cartridge gives a picture 224 pixels high. Its arrow must point up in
        // the file, which shows that the screenshot is turned as the screen is.
        if (c.height == 224) {
            EXPECT_EQ(CheckArrowPointsUp(pixels.data(), w, h, pixels[0]), "");
        }
        // A second one does not overwrite the first.
        Press(HostVk::F1 + 11);
        Update();
        Release(HostVk::F1 + 11);
        EXPECT_EQ(app.LastScreenshot(), (dir_ / (fs::path(c.cart).stem().string() + "-2.png")).string());
    }
}

TEST_F(PlayTest, RotateKeyTurnsThePictureAQuarterAtATime) {
    EmulatorApp& app = Start("vertical.ws");
    // A vertical cartridge starts at Ccw90, so three presses go once round the cycle and end where
    // they began.
    const ViewTurn expected[] = {ViewTurn::Cw90, ViewTurn::None, ViewTurn::Ccw90};
    for (ViewTurn t : expected) {
        Press(HostVk::LetterA + ('R' - 'A'));
        Update();
        Release(HostVk::LetterA + ('R' - 'A'));
        Update();
        EXPECT_EQ(app.Turn(), t);
    }
}

TEST_F(PlayTest, DroppedCartridgeStartsAndABadOneLeavesTheGameRunning) {
    EmulatorApp& app = Start();
    Updates(5);
    app.FileDropped((dir_ / "missing.ws").string().c_str());
    // The message gives just the file name, although the whole path was dropped.
    EXPECT_EQ(app.MessageAt(os_time_us()), "cannot load missing.ws: no such file");
    // The failed load must leave the running game's state alone, and the demo is shown unturned.
    EXPECT_EQ(app.Turn(), ViewTurn::None);
    app.FileDropped(RomPath("vertical.ws"));
    EXPECT_EQ(app.MessageAt(os_time_us()), "playing vertical");
    EXPECT_STREQ(app.RomPath(), RomPath("vertical.ws"));
    EXPECT_EQ(app.IsRotated(), 1);
    EXPECT_EQ(app.Turn(), ViewTurn::Ccw90);
    Updates(5);
    EXPECT_EQ(ws_ports[0x15], 0x02) << "the new cartridge runs";
}

TEST_F(PlayTest, F11AndAltEnterSwitchFullscreenAndTheOptionStartsThere) {
    Start();
    // The window belongs to the host and not to the application, so the pointer is still good
    // after Start has made a new application below.
    HostWindow* window = HostEntry::mainWindow;
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(HostUi::IsFullscreen(window));
    Press(HostVk::F1 + 10);
    Update();
    Release(HostVk::F1 + 10);
    EXPECT_TRUE(HostUi::IsFullscreen(window));
    Press(HostVk::Return);
    Update();
    Release(HostVk::Return);
    EXPECT_TRUE(HostUi::IsFullscreen(window)) << "Enter alone is not the switch";
    app_->input->HostKeyDown(HostVk::Menu);  // Alt comes as a system key
    Press(HostVk::Return);
    Update();
    EXPECT_FALSE(HostUi::IsFullscreen(window));

    // The window has just left fullscreen, so finding it there again can only come from the
    // option.
    PlayOptions full;
    full.fullscreen = true;
    Start("demo.ws", full);
    EXPECT_TRUE(HostUi::IsFullscreen(window));
}

TEST_F(PlayTest, MessagesLastTwoSeconds) {
    EmulatorApp& app = Start();
    Updates(3);
    Press(kLetterM);
    Update();
    Release(kLetterM);
    const uint32_t t = os_time_us();
    // The message is shown for times up to 1,999,999 us after it was set; at exactly 2,000,000 it
    // is gone.
    EXPECT_EQ(app.MessageAt(t + 1999999), "muted");
    EXPECT_EQ(app.MessageAt(t + 2000000), "");
    // Drawn on a dark bar at the bottom left, as wide as the text needs.
    const uint16_t* screen = app.draw->target;
    // A copy, because Render draws into the very buffer that screen points to and the picture
    // underneath is needed for the comparison.
    const std::vector<uint16_t> before(screen, screen + 320 * 240);
    app.Render();
    // Five letters of 6 pixels and 8 pixels of margin make 38 columns. The bar covers rows 226 to
    // 237.
    const int barEnd = 8 + 6 * 5;  // "muted"
    int covered = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const bool inBar = y >= 240 - 14 && y < 240 - 2 && x < barEnd;
            if (inBar) {
                EXPECT_EQ(screen[y * 320 + x], 0) << x << "," << y;
                // Counts the pixels that had a colour before. Without this the test would also
                // pass on a picture that was black there anyway.
                covered += before[y * 320 + x] != 0;
            } else {
                EXPECT_EQ(screen[y * 320 + x], before[y * 320 + x]) << x << "," << y;
            }
        }
    }
    EXPECT_GT(covered, 0) << "the bar hides some of the picture";
    Press(kLetterM);
    Update();
    EXPECT_EQ(app.MessageAt(os_time_us()), "sound on");
}

// The mark stays however long the pause; other messages show over it.
TEST_F(PlayTest, PausedStaysOnScreenUntilPlayResumes) {
    EmulatorApp& app = Start();
    Updates(3);
    Press(kLetterP);
    Update();
    Release(kLetterP);
    const uint32_t t = os_time_us();
    // Ten minutes later, far beyond the two seconds an ordinary message lasts.
    EXPECT_EQ(app.MessageAt(t + 600000000), "paused");
    Press(kLetterM);
    Update();
    Release(kLetterM);
    EXPECT_EQ(app.MessageAt(os_time_us()), "muted");
    // Once the newer message has run out, the pause mark shows again without being set anew.
    EXPECT_EQ(app.MessageAt(os_time_us() + kMessageUs), "paused");
    Press(kLetterP);
    Update();
    EXPECT_EQ(app.MessageAt(os_time_us()), "resumed");
    EXPECT_EQ(app.MessageAt(os_time_us() + kMessageUs), "");
}

// Holding 3 or 4 moves the CPU's cycles per line by 10 an update, never
// out of 16-1024, and shows the value.
TEST_F(PlayTest, CycleKeysStayInRangeAndShowTheValue) {
    EmulatorApp& app = Start();
    // Each case goes on from the value the one before it left. Thirty steps down from 256 would
    // give -44 and stop at 16; one step up then gives 26, and 120 more would give 1226 and stop at
    // 1024.
    const struct {
        uint32_t key;
        int updates;
        uint32_t value;
    } cases[] = {
        {HostVk::Digit0 + 3, 3, 286},
        {HostVk::Digit0 + 4, 3, 256},
        {HostVk::Digit0 + 4, 30, 16},
        {HostVk::Digit0 + 4, 1, 16},
        {HostVk::Digit0 + 3, 1, 26},
        {HostVk::Digit0 + 3, 120, 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.key - HostVk::Digit0) + " for " + std::to_string(c.updates));
        Press(c.key);
        Updates(c.updates);
        Release(c.key);
        EXPECT_EQ(ws_cyclesByLine, c.value);
        EXPECT_EQ(app.MessageAt(os_time_us()), "CPU cycles per line: " + std::to_string(c.value));
    }
    const std::string log = ReadFile(dir_ / "log.zeblog");
    EXPECT_NE(log.find("KeyClick KEY_4 - Y _______ ws_cyclesByLine= 16 \n"), std::string::npos);
    EXPECT_EQ(log.find("ws_cyclesByLine= -"), std::string::npos) << "never below zero";
    // With no key held the value must neither change nor return to 256.
    Updates(3);
    EXPECT_EQ(ws_cyclesByLine, 1024u) << "the game runs on with the value";
}

TEST_F(PlayTest, FastForwardToggleSwitchesOnEachPress) {
    EmulatorApp& app = Start("demo.ws", PlayOptions(), "[settings]\nfast_forward_toggle = yes\n");
    Updates(2);
    const uint64_t before = app.ConsoleFramesRun();
    Press(HostVk::Tab);
    Update();
    Release(HostVk::Tab);
    Updates(9);
    EXPECT_TRUE(app.FastForwarding());
    // The update with the press and the nine after the release run eight frames each.
    EXPECT_EQ(app.ConsoleFramesRun() - before, 80u) << "on after the release too";
    Press(HostVk::Tab);
    Update();
    Release(HostVk::Tab);
    EXPECT_FALSE(app.FastForwarding());
    EXPECT_EQ(app.MessageAt(os_time_us()), "fast-forward off");
    Updates(5);
    // The second press takes effect in its own update, which runs one frame; with the five that
    // follow, 80 becomes 86.
    EXPECT_EQ(app.ConsoleFramesRun() - before, 86u);
}

// Whole multiples: the picture pixel for pixel in the middle of the
// screen, black around, and the window told to show just that part.
TEST_F(PlayTest, IntegerScaleDrawsThePicturePixelForPixelForTheWindowToMultiply) {
    PlayOptions options;
    options.integerScale = true;
    for (const char* cart : {"demo.ws", "vertical.ws"}) {
        SCOPED_TRACE(cart);
        EmulatorApp& app = Start(cart, options);
        Updates(5);
        // The area depends on the turn: 224 by 144 for the flat picture and 144 by 224 for the
        // turned one.
        const Rect area = ActualSizeArea(320, 240, app.Turn());
        const HostRect shown = HostEntry::mainWindow->integerArea;
        EXPECT_EQ(shown.left, area.left);
        EXPECT_EQ(shown.top, area.top);
        EXPECT_EQ(shown.right, area.right);
        EXPECT_EQ(shown.bottom, area.bottom);
        EXPECT_EQ(area.right - area.left, app.Turn() == ViewTurn::None ? 224 : 144);
        const uint16_t* screen = app.draw->target;
        int lit = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const bool inside = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
                // A single lit pixel outside the area fails, since it would show that the picture
                // was scaled or misplaced.
                if (!inside) ASSERT_EQ(screen[y * 320 + x], 0) << x << "," << y;
                else lit += screen[y * 320 + x] != 0;
            }
        EXPECT_GT(lit, 0);
        // The comparison below reads the frame buffer row by row, an order that fits only a
        // picture that is not turned.
        if (app.Turn() != ViewTurn::None) continue;
        for (int y = 0; y < 144; ++y)
            for (int x = 0; x < 224; ++x)
                ASSERT_EQ(screen[(area.top + y) * 320 + area.left + x], app.FrameBuffer()[y * 224 + x]) << x << "," << y;
    }
    // Starts without the option after runs that had it, so an area left over in the window would
    // be noticed.
    Start("demo.ws");
    Update();
    EXPECT_EQ(HostEntry::mainWindow->integerArea.right, 0) << "without the option the whole screen shows";
}

TEST(OrientationIcons, OneIconDecidesNoneOrBothKeepTheLastAnswer) {
    struct Case {
        bool vertical;
        uint8_t icons;
        bool expected;
    };
    // Bit 0x02 alone means vertical and 0x04 alone horizontal. In 0xF9 both are clear and all
    // other bits are set, so the last answer stands and the other icons have no say.
    const Case cases[] = {{false, 0x02, true}, {true, 0x04, false}, {true, 0x00, true},
                          {false, 0x06, false}, {true, 0x06, true}, {false, 0xF9, false}};
    for (const Case& c : cases) EXPECT_EQ(FollowOrientationIcons(c.vertical, c.icons), c.expected) << int(c.icons);
}

}  // namespace
