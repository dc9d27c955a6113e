// EmulatorApp on the headless host with the virtual clock and our demo
// cartridge: start-up and its log, keys, picture conversion, real-time
// accounting and the drawn picture.
#include <gtest/gtest.h>

#include "headless_app_test.h"
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Draw2D.h"
#include "arrow_shape.h"
#include "EmulatorApp.h"
#include "HeadlessHost.h"
#include "Input.h"
#include "host_keys.h"
#include "host_quit.h"
#include "host_time.h"
#include "os_sys.h"
#include "ws.h"
#include "ws_ports.h"

namespace {

namespace fs = std::filesystem;

// The path the application uses when no other is set. Its backslashes appear unchanged in the log
// and in messages, while the file it opens is GAME/WSC/0171.ws under the current folder.
const char* const kRom = ".\\GAME\\WSC\\0171.ws";

// ReadFile gives an empty string for a file it cannot read, so a missing demo.ws does not fail
// here: it yields an empty image, which Init then refuses as too small.
std::vector<uint8_t> DemoImage() {
    const std::string bytes = ReadFile(fs::path(ZEB_CARTRIDGE_DIR) / "demo.ws");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The base class makes a fresh temporary folder the current one, so relative cartridge paths land
// there and no cartridge exists until a test installs one. Press and Release here take the
// application as an argument and hide the base's versions of the same name.
class EmulatorAppTest : public HeadlessAppTest {
protected:

    // The path is relative to the test's folder and needs a folder part, because the parent is
    // created first. The default is the file that is opened when SetRomPath was not called.
    void InstallRom(const std::vector<uint8_t>& image, const char* path = "GAME/WSC/0171.ws") {
        fs::create_directories(fs::path(path).parent_path());
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file, so the image is complete on disk before Init reads it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                     static_cast<std::streamsize>(image.size()));
    }

    // Leaves Init to the caller, so that options can be set in between. A second call builds the
    // new application before the old one is destroyed, and references to the old one are dead
    // afterwards; tests that need the old one gone first reset app_ themselves.
    EmulatorApp& MakeApp() {
        app_ = std::make_unique<EmulatorApp>(host_->Context());
        return *app_;
    }

    // Uses EXPECT because the ASSERT macros need a function returning void. A failed start is
    // therefore reported, but the test goes on with the application that did not start.
    EmulatorApp& StartDemo() {
        InstallRom(DemoImage());
        EmulatorApp& app = MakeApp();
        EXPECT_EQ(app.Init(), 0);
        EXPECT_TRUE(app.Started());
        return app;
    }

    std::string Log() const { return ReadFile(dir_ / "log.zeblog"); }

    // Log text written since the mark.
    std::string LogSince(size_t mark) const { return Log().substr(mark); }

    // Rows of 320 RGB565 pixels, so pixel x,y is at y * 320 + x. It goes through app_, so MakeApp
    // must have run.
    const uint16_t* Screen() const { return app_->draw->target; }

    // A host key as the window procedure passes it on.
    void Press(EmulatorApp& app, uint32_t vk) {
        // The input keeps two views of a key: the mapped KEY_ code, which the number hot keys and
        // log lines use, and the raw host code, which the key map lists. A press has to reach
        // both.
        app.input->KeyDown(MapHostKey(vk));
        app.input->HostKeyDown(vk);
    }
    // Both views have to be released, or one of them would still count as held in the next step of
    // the test.
    void Release(EmulatorApp& app, uint32_t vk) {
        app.input->KeyUp(MapHostKey(vk));
        app.input->HostKeyUp(vk);
    }

    // Runs n drawn updates, each exactly one console frame later.
    void RunUpdates(EmulatorApp& app, int n) {
        // The time is taken afresh from LastRunTime in each round. As every call owes exactly one
        // frame, nothing is carried over and n calls run n frames.
        for (int i = 0; i < n; ++i) app.RunFramesAt(app.LastRunTime() + kConsoleFrameUs);
    }

};

TEST_F(EmulatorAppTest, StartsTheBuiltInCartridgeAndLogsEachStep) {
    EmulatorApp& app = StartDemo();
    EXPECT_STREQ(app.RomPath(), kRom);
    // The whole log is compared, so a missing, extra or reordered line fails, and so does a change
    // to the blank before a line's end.
    EXPECT_EQ(Log(),
              "===== Log On =====\n"
              "INICIANDO....\n"
              "ws_rom_path rom:  .\\GAME\\WSC\\0171.ws \n"
              "Loading rom:  .\\GAME\\WSC\\0171.ws \n"
              "Loaded rom:  .\\GAME\\WSC\\0171.ws \n"
              "developper Id: 0x7a\nGame Id: 0x01\n"
              "audio: using audio library\n"
              "ws_init rom:  .\\GAME\\WSC\\0171.ws \n");
    EXPECT_FALSE(app.LoadFailed());
    EXPECT_FALSE(HostQuit::IsPosted());
    EXPECT_EQ(app.frameRate, 75);
    // 1,000,000 / 75 rounded down. This is the engine's interval; the console's own frame takes
    // 13,250 us, and the accounting tests depend on the two being different.
    EXPECT_EQ(app.frameInterval, 13333);
    EXPECT_EQ(ws_color_mode, 1) << "the demo's header asks for colour";
    EXPECT_EQ(ws_cyclesByLine, 256u);
    EXPECT_EQ(app.IsRotated(), 0);
    // ASSERT stops at the first bad pixel instead of reporting up to 32,256 of them.
    for (size_t i = 0; i < 224 * 144; ++i) ASSERT_EQ(app.FrameBuffer()[i], 0) << i;
    // Init starts the accounting at the current time, so the time spent starting up is not owed as
    // console frames.
    EXPECT_EQ(app.LastRunTime(), os_time_us());
    // Before the first console frame the screen is the constructor's white.
    EXPECT_EQ(Screen()[0], 0xFFFF);
    EXPECT_EQ(Screen()[320 * 240 - 1], 0xFFFF);
}

// Nothing is installed in the test's folder, so the default path leads to no file.
TEST_F(EmulatorAppTest, MissingCartridgeLogsFailsAndAsksToQuit) {
    EmulatorApp& app = MakeApp();
    testing::internal::CaptureStderr();
    // Init returns 0 even though the load failed. The failure is told by LoadFailed and by the
    // exit code posted with the quit request.
    EXPECT_EQ(app.Init(), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    // The hint in brackets belongs to the case where no path was set;
    // ACartridgeThatDoesNotLoadSaysWhy names its cartridges and expects the line without it.
    EXPECT_EQ(err, "zebwin: cannot load cartridge .\\GAME\\WSC\\0171.ws: no such file (no cartridge was named: ./run.sh plays the "
              "demo, or run zebwin GAME.ws)\n");
    EXPECT_TRUE(app.LoadFailed());
    EXPECT_FALSE(app.Started());
    int32_t code = 0;
    ASSERT_TRUE(HostQuit::Take(&code));
    EXPECT_EQ(code, 1) << "the program must end with an error code";
    EXPECT_EQ(Log(),
              "===== Log On =====\n"
              "INICIANDO....\n"
              "ws_rom_path rom:  .\\GAME\\WSC\\0171.ws \n"
              "Loading rom:  .\\GAME\\WSC\\0171.ws \n"
              "Error: cannot load .\\GAME\\WSC\\0171.ws\n"
              "cannot load cartridge .\\GAME\\WSC\\0171.ws: no such file\n");
    // Updates until the quit is taken do nothing.
    app.RunFramesAt(os_time_us() + 1000000);
    // A started application would owe 75 frames after that second (1,000,000 / 13,250), so a count
    // of zero shows that the update was refused and not merely early.
    EXPECT_EQ(app.FrameCount(), 0u);
    EXPECT_EQ(app.ConsoleFramesRun(), 0u);
    EXPECT_EQ(Screen()[0], 0xFFFF);
}

// The one line says why, as far as the file tells.
TEST_F(EmulatorAppTest, ACartridgeThatDoesNotLoadSaysWhy) {
    fs::create_directory(dir_ / "folder.ws");
    // Opening the stream and dropping it at once is enough to create a file of 0 bytes.
    std::ofstream(dir_ / "empty.ws");
    std::ofstream(dir_ / "five.ws") << "12345";
    const struct {
        const char* path;
        const char* why;
    } cases[] = {
        {"missing.ws", "no such file"},
        {"folder.ws", "it is a folder"},
        {"empty.ws", "too small for a cartridge (0 bytes)"},
        {"five.ws", "too small for a cartridge (5 bytes)"},
    };
    for (const auto& c : cases) {
        // Destroys the previous case's application before the next one is built; MakeApp alone
        // would let the two overlap.
        app_.reset();
        EmulatorApp& app = MakeApp();
        app.SetRomPath(c.path);
        testing::internal::CaptureStderr();
        EXPECT_EQ(app.Init(), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("zebwin: cannot load cartridge ") + c.path + ": " + c.why + "\n");
        EXPECT_TRUE(app.LoadFailed());
        int32_t code = 0;
        // Checked for every case, since Init's return value does not tell a failed load from a
        // good one.
        EXPECT_TRUE(HostQuit::Take(&code));
    }
}

// Only elsewhere/game.wsc is installed, so the start can succeed only if the path that was set
// replaces the default one.
TEST_F(EmulatorAppTest, PathFromTheCommandLineIsUsed) {
    InstallRom(DemoImage(), "elsewhere/game.wsc");
    EmulatorApp& app = MakeApp();
    app.SetRomPath("elsewhere/game.wsc");
    EXPECT_EQ(app.Init(), 0);
    EXPECT_TRUE(app.Started());
    EXPECT_NE(Log().find("ws_init rom:  elsewhere/game.wsc \n"), std::string::npos) << Log();
}

TEST_F(EmulatorAppTest, EachKeySetsItsButton) {
    EmulatorApp& app = StartDemo();
    struct Case {
        uint32_t vk;
        int button;  // -1: none
    };
    // Letter codes are consecutive, so 'X' is LetterA + 23.
    auto letter = [](char c) { return HostVk::LetterA + uint32_t(c - 'A'); };
    // Several keys may share one button: 0, numpad 0 and X all press A. A button of -1 equals no
    // index in the loop below, so for those keys every button is expected to be 0.
    const Case cases[] = {
        {HostVk::Up, WS_BUTTON_X1},        {HostVk::Right, WS_BUTTON_X2},      {HostVk::Down, WS_BUTTON_X3},
        {HostVk::Left, WS_BUTTON_X4},      {HostVk::Digit0, WS_BUTTON_A},      {HostVk::Digit0 + 1, WS_BUTTON_B},
        {HostVk::Numpad0, WS_BUTTON_A},    {HostVk::Numpad0 + 1, WS_BUTTON_B}, {letter('X'), WS_BUTTON_A},
        {letter('Z'), WS_BUTTON_B},        {HostVk::Escape, WS_BUTTON_START},  {letter('W'), WS_BUTTON_Y1},
        {letter('D'), WS_BUTTON_Y2},       {letter('S'), WS_BUTTON_Y3},        {letter('A'), WS_BUTTON_Y4},
        {HostVk::Space, -1},               {HostVk::Multiply, -1},             {HostVk::Subtract, -1},
    };
    const size_t mark = Log().size();
    for (const Case& c : cases) {
        Press(app, c.vk);
        // ws_buttons changes when the keys are read, so ReadButtons has to be called after the
        // press and again after the release. No console frame is needed for it.
        app.ReadButtons();
        for (int b = 0; b < WS_BUTTON_COUNT; ++b)
            EXPECT_EQ(ws_buttons[b], b == c.button) << "key " << c.vk << " button " << b;
        Release(app, c.vk);
        app.ReadButtons();
        for (int b = 0; b < WS_BUTTON_COUNT; ++b) EXPECT_EQ(ws_buttons[b], 0) << "released key " << c.vk << " button " << b;
    }
    EXPECT_EQ(LogSince(mark), "") << "button keys, letters included, and keys without a function write nothing";
    EXPECT_FALSE(HostQuit::IsPosted());

    // Opposite directions are not cancelled out: both buttons reach the console as pressed.
    Press(app, HostVk::Left);
    Press(app, HostVk::Right);
    app.ReadButtons();
    EXPECT_EQ(ws_buttons[WS_BUTTON_X4], 1);
    EXPECT_EQ(ws_buttons[WS_BUTTON_X2], 1);
}

TEST_F(EmulatorAppTest, CycleHotKeysActOnEveryUpdateWhileHeld) {
    EmulatorApp& app = StartDemo();
    const size_t mark = Log().size();
    app.input->KeyDown(KEY_3);
    // Each read counts as one update and adds 10, so three of them take the starting 256 to 286.
    // One read with KEY_4 then gives 276.
    for (int i = 0; i < 3; ++i) app.ReadButtons();
    EXPECT_EQ(ws_cyclesByLine, 286u);
    app.input->KeyUp(KEY_3);
    app.input->KeyDown(KEY_4);
    app.ReadButtons();
    EXPECT_EQ(ws_cyclesByLine, 276u);
    app.input->KeyUp(KEY_4);
    // With no key held, this read must neither change the value nor add a line to the log compared
    // below.
    app.ReadButtons();
    EXPECT_EQ(LogSince(mark),
              "KeyClick KEY_3 - X _______ ws_cyclesByLine= 266 \n"
              "KeyClick KEY_3 - X _______ ws_cyclesByLine= 276 \n"
              "KeyClick KEY_3 - X _______ ws_cyclesByLine= 286 \n"
              "KeyClick KEY_4 - Y _______ ws_cyclesByLine= 276 \n");
}

TEST_F(EmulatorAppTest, LogOnlyKeysWriteTheirLinesInOrder) {
    EmulatorApp& app = StartDemo();
    const size_t mark = Log().size();
    // Pressed in a different order from the expected log, which shows that the lines follow the
    // order of the checks in ReadButtons and not the order of the presses.
    for (int key : {KEY_8, KEY_7, KEY_6, KEY_5, KEY_2, KEY_OK}) app.input->KeyDown(key);
    app.ReadButtons();
    EXPECT_EQ(LogSince(mark),
              "KeyClick KEY_OK \nKeyClick KEY_2 \nKeyClick KEY_5 \nKeyClick KEY_6 \nKeyClick KEY_7 \n"
              "KeyClick KEY_8 \n");
    for (int b = 0; b < WS_BUTTON_COUNT; ++b) EXPECT_EQ(ws_buttons[b], 0);
}

// 9 held about a second resets the console and quits; before that it only
// says so, and the other keys act as ever.
TEST_F(EmulatorAppTest, Key9HeldASecondResetsTheMachineThenQuits) {
    EmulatorApp& app = StartDemo();
    RunUpdates(app, 5);
    // An ASSERT, because the check at the end that this byte is 0 would prove nothing if it had
    // never been set.
    ASSERT_NE(ws_internal_ram[0xFE04], 0) << "the demo has written its palettes";
    const size_t mark = Log().size();
    Press(app, HostVk::Digit0 + 9);
    Press(app, HostVk::Escape);
    Press(app, HostVk::Return);
    RunUpdates(app, 1);
    EXPECT_EQ(app.MessageAt(os_time_us()), "hold 9 to quit");
    EXPECT_FALSE(HostQuit::IsPosted());
    EXPECT_EQ(ws_buttons[WS_BUTTON_START], 1);
    // The line comes from Return alone; holding 9 and pressing Escape write nothing.
    EXPECT_EQ(LogSince(mark), "KeyClick KEY_OK \n");
    // One update has already run with 9 held, so these bring the total to one frame fewer than fit
    // whole into the hold time. The three that follow go past it, even if the first update only
    // started the count.
    RunUpdates(app, static_cast<int>(kQuitHoldUs / kConsoleFrameUs) - 2);
    EXPECT_FALSE(HostQuit::IsPosted()) << "not yet a second";
    RunUpdates(app, 3);
    EXPECT_TRUE(HostQuit::IsPosted());
    EXPECT_EQ(ws_internal_ram[0xFE04], 0) << "reset clears the RAM";
    EXPECT_EQ(ws_current_line, 0);
}

// Red and green move up one bit, blue stays, and the new lowest green bit is 0. So 0x7FFF becomes
// 0xFFC0 | 0x1F = 0xFFDF, and 0x4210 becomes 0x8400 | 0x10 = 0x8410.
TEST(EmulatorAppPixels, ConvertTurnsRgb555IntoRgb565) {
    struct Case {
        uint16_t in, out;
    };
    const Case cases[] = {
        {0x7FFF, 0xFFDF}, {0x0001, 0x0001}, {0x0020, 0x0040}, {0x7C00, 0xF800},
        {0x03E0, 0x07C0}, {0x001F, 0x001F}, {0x0000, 0x0000}, {0x4210, 0x8410},
    };
    const size_t n = sizeof cases / sizeof cases[0];
    uint16_t in[n], out[n + 1];
    for (size_t i = 0; i < n; ++i) in[i] = cases[i].in;
    out[n] = 0x7FFF;  // beyond the count: never touched
    EmulatorApp::ConvertPixels(in, out, n);
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(out[i], cases[i].out) << std::hex << cases[i].in;
    EXPECT_EQ(out[n], 0x7FFF);
}

TEST_F(EmulatorAppTest, RunsWholeConsoleFramesOwedAndCarriesTheRest) {
    EmulatorApp& app = StartDemo();
    // Each update comes `after` microseconds past the time accounted so far.
    struct Step {
        uint32_t after;
        int32_t due;
        // Totals since the start, like drawn below, while due counts the frames of this update
        // alone.
        uint64_t run, skipped;
        uint32_t carried, drawn;
    };
    // Worked example: 41,667 us hold three frames of 13,250 and leave 1,917. The stall of
    // 10,000,000 us holds 754 and leaves 9,500; ten of them run and 744 are added to the skipped
    // total.
    const Step steps[] = {
        {0, 0, 0, 0, 0, 0},
        {13249, 0, 0, 0, 13249, 0},
        {13250, 1, 1, 0, 0, 1},
        {41667, 3, 4, 0, 1917, 2},
        {13249, 0, 4, 0, 13249, 2},  // the carried 1,917 us count
        {13250, 1, 5, 0, 0, 3},
        {10000000, 754, 15, 744, 9500, 4},  // a stall: ten run, the rest dropped
        {13249, 0, 15, 744, 13249, 4},
        {13250, 1, 16, 744, 0, 5},
    };
    for (const Step& s : steps) {
        const uint32_t before = app.LastRunTime();
        app.RunFramesAt(before + s.after);
        SCOPED_TRACE(testing::Message() << "after " << s.after);
        EXPECT_EQ(app.FramesDue(), s.due);
        EXPECT_EQ(app.ConsoleFramesRun(), s.run);
        EXPECT_EQ(app.ConsoleFramesSkipped(), s.skipped);
        EXPECT_EQ(app.TimeRemainder(), s.carried);
        EXPECT_EQ(app.FrameCount(), s.drawn);
        // The accounted time moves by whole frames only, dropped ones included, so the remainder
        // is still there to count at the next update.
        EXPECT_EQ(app.LastRunTime(), before + s.after - s.carried);
        if (s.drawn == 0) {
            EXPECT_EQ(Screen()[0], 0xFFFF) << "nothing is drawn while no frame is owed";
        }
    }
    // Converted pixels have a 0 in the lowest green bit, so 0xFFFF can only be the untouched
    // starting white.
    EXPECT_NE(Screen()[0], 0xFFFF) << "a run update draws";

    // A clock that goes back owes nothing and starts counting from there.
    const uint32_t t = app.LastRunTime();
    // The step back must not be read as a huge unsigned gap, which would run a full batch of
    // frames and drop the rest.
    app.RunFramesAt(t - 5000);
    EXPECT_EQ(app.ConsoleFramesRun(), 16u);
    EXPECT_EQ(app.LastRunTime(), t - 5000);
}

// Port 0x16 sets the frame's lines, and so the time a frame takes.
TEST_F(EmulatorAppTest, AGameThatLengthensItsFramesIsPacedByThem) {
    EmulatorApp& app = StartDemo();
    const struct {
        uint8_t lastLine;
        // A line takes 83 1/3 us (13,250 / 159) and the port holds the number of the last line, so
        // 199 means 200 lines, or 16,666 us rounded down.
        uint32_t frameUs;
    } cases[] = {{199, 16666}, {0x9E, 13250}, {255, 21333}, {99, 53000}};  // 99: the 636-line cap
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.lastLine));
        ws_ports[WS_PORT_LCD_VTOTAL] = c.lastLine;
        const uint64_t run = app.ConsoleFramesRun();
        app.RunFramesAt(app.LastRunTime() + c.frameUs - 1);
        EXPECT_EQ(app.ConsoleFramesRun(), run);
        // The call before ran nothing and so left LastRunTime where it was. This one starts from
        // the same moment and is just 1 us later.
        app.RunFramesAt(app.LastRunTime() + c.frameUs);
        EXPECT_EQ(app.ConsoleFramesRun(), run + 1);
        EXPECT_EQ(app.TimeRemainder(), 0u);
    }
}

// Every update that runs frames draws and shows the last of them: batches
// of ten draw one frame in ten, batches of one draw them all.
TEST_F(EmulatorAppTest, FlatOutRunsFullBatchesUntilItsFramesAreDoneThenQuits) {
    // Without drawEach the 25 frames run as 10, 10 and 5, which gives three pictures; with it they
    // run one by one and give 25.
    const struct {
        bool drawEach;
        uint64_t batch;
        uint32_t drawn;
    } cases[] = {{false, 10, 3}, {true, 1, 25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drawEach);
        // The quit request lives outside the application, so the one from the first case would
        // still be posted when the second case checks for none.
        HostQuit::Reset();
        InstallRom(DemoImage());
        EmulatorApp& app = MakeApp();
        app.SetFlatOut(25, c.drawEach);
        ASSERT_EQ(app.Init(), 0);
        const uint32_t now = app.LastRunTime();  // the clock does not matter
        uint64_t run = 0;
        while (run < 25) {
            run = std::min<uint64_t>(run + c.batch, 25);
            app.RunFramesAt(now);
            EXPECT_EQ(app.ConsoleFramesRun(), run);
            // The quit must come with the very update that completes the 25th frame, neither
            // earlier nor one update later.
            EXPECT_EQ(HostQuit::IsPosted(), run == 25) << run;
        }
        app.RunFramesAt(now);
        EXPECT_EQ(app.ConsoleFramesRun(), 25u) << "nothing runs past the frames asked for";
        EXPECT_EQ(app.FrameCount(), c.drawn);
    }
}

TEST_F(EmulatorAppTest, AccountingSurvivesTheClockWrap) {
    // 4294967 ms is 296 us short of the 32-bit microsecond wrap.
    HostClock::UseVirtual(4294967);
    EmulatorApp& app = StartDemo();
    const uint32_t t0 = app.LastRunTime();
    ASSERT_EQ(t0, 4294967000u);
    // The sum wraps to 26,204, which is less than t0. Only the unsigned 32-bit difference between
    // the two still gives 26,500 us, or two frames.
    app.RunFramesAt(t0 + 2 * 13250);  // wraps past zero
    EXPECT_EQ(app.FramesDue(), 2);
    EXPECT_EQ(app.ConsoleFramesRun(), 2u);
    EXPECT_EQ(app.ConsoleFramesSkipped(), 0u);
}

TEST_F(EmulatorAppTest, UpdateSlotKeepsTheConsoleRateOnTheEngineClock) {
    for (int rate : {75, 24}) {
        SCOPED_TRACE(rate);
        EmulatorApp& app = MakeApp();
        InstallRom(DemoImage());
        app.SetEngineRate(rate);
        ASSERT_EQ(app.Init(), 0);
        const uint32_t t0 = app.LastRunTime();
        // Each call also moves the virtual clock on by one engine frame. At 75 a second the
        // carried time grows by about 83 us an update, roughly 12,500 us after 150 updates, which
        // is still short of a second owed frame.
        for (int i = 0; i < 2 * rate; ++i) app.RunFrame();
        const uint32_t elapsed = os_time_us() - t0;
        ASSERT_GT(elapsed, 1900000u) << "two seconds of engine frames";
        // Every update ran what was owed, so the console is exactly on time.
        EXPECT_EQ(app.ConsoleFramesRun(), elapsed / 13250);
        EXPECT_EQ(app.ConsoleFramesSkipped(), 0u);
        if (rate == 75) {
            // No update owes two frames: every console frame is presented.
            EXPECT_EQ(app.FrameCount(), app.ConsoleFramesRun());
        } else {
            EXPECT_EQ(app.FrameCount(), 48u) << "each update shows the last of three or four frames";
        }
    }
}

TEST_F(EmulatorAppTest, ShowsThePictureScaledIntoTheWholeScreen) {
    EmulatorApp& app = StartDemo();
    RunUpdates(app, 30);
    const uint16_t* fb = app.FrameBuffer();  // RGB565 after the conversion
    EXPECT_EQ(app.DestRect().left, 0);
    EXPECT_EQ(app.DestRect().top, 0);
    EXPECT_EQ(app.DestRect().right, 320);
    EXPECT_EQ(app.DestRect().bottom, 240);
    // Nearest-pixel scaling in 16.16 fixed point: 39321 is 144/240 and 45875 is 224/320 of 65536,
    // both rounded down. The last column reads 319 * 45875 >> 16 = 223, so the source is never
    // read past its edge.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(Screen()[y * 320 + x], fb[((y * 39321) >> 16) * 224 + ((x * 45875) >> 16)]) << x << "," << y;
    // The demo's title band (palette word 0x226) fills the top rows.
    EXPECT_EQ(Screen()[0], 0x2 << 12 | 0x2 << 7 | 0x6 << 1);
}

TEST_F(EmulatorAppTest, OneTextureServesEveryFrameWithoutGrowingMemory) {
    EmulatorApp& app = StartDemo();
    // Lets everything that is allocated once, on first use, happen before the heap is measured.
    RunUpdates(app, 20);
    const Texture* texture = app.FrameTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetWidth(), 224);
    EXPECT_EQ(texture->GetHeight(), 144);
    EXPECT_EQ(texture->GetBytesPerPixel(), 2);
    EXPECT_EQ(texture->GetAttr(), Texture::ATTR_RGB565);
    EXPECT_EQ(app.draw->texture, texture);
    const size_t before = mallinfo2().uordblks;
    RunUpdates(app, 500);
    const size_t after = mallinfo2().uordblks;
    EXPECT_EQ(app.FrameTexture(), texture);
    // 64,512 is 224 * 144 * 2, the size of one picture, so keeping even a single extra picture
    // over the 500 updates fails.
    EXPECT_LT(after, before + 64512) << "heap grew from " << before << " to " << after;
}

TEST_F(EmulatorAppTest, VerticalCartridgeIsShownUprightFillingTheScreensHeight) {
    const std::string bytes = ReadFile(fs::path(ZEB_CARTRIDGE_DIR) / "vertical.ws");
    InstallRom(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    EmulatorApp& app = MakeApp();
    ASSERT_EQ(app.Init(), 0);
    EXPECT_EQ(app.IsRotated(), 1);
    EXPECT_EQ(app.Turn(), ViewTurn::Ccw90);
    RunUpdates(app, 5);
    // 144 x 224 square pixels scaled to 240 rows: 154 columns, centred.
    std::vector<uint32_t> shown(320 * 240);
    for (int i = 0; i < 320 * 240; ++i) shown[i] = Screen()[i];
    // Columns 82 and 237 are the ones just outside the picture, which covers 83 to 236; 0 and 319
    // are the screen's edges.
    for (int y = 0; y < 240; ++y)
        for (int x : {0, 82, 237, 319}) ASSERT_EQ(shown[y * 320 + x], 0u) << x << "," << y << " is letterbox";
    const uint32_t background = shown[83];
    ASSERT_NE(background, 0u);
    EXPECT_NE(shown[236], 0u) << "the picture's last column";
    std::vector<uint32_t> inside;
    // Copies the picture's columns into rows with no gap between them, because the arrow check
    // takes just a width and a height. It returns an empty text when the arrow points up.
    for (int y = 0; y < 240; ++y) inside.insert(inside.end(), &shown[y * 320 + 83], &shown[y * 320 + 237]);
    EXPECT_EQ(CheckArrowPointsUp(inside.data(), 154, 240, background), "");

    // --rotate 0 keeps the old picture: the arrow points right, across
    // the whole screen.
    app_.reset();
    EmulatorApp& flat = MakeApp();
    PlayOptions options;
    options.rotate = RotateSetting::Deg0;
    flat.SetPlayOptions(options);
    ASSERT_EQ(flat.Init(), 0);
    RunUpdates(flat, 5);
    for (int i = 0; i < 320 * 240; ++i) shown[i] = Screen()[i];
    EXPECT_NE(shown[0], 0u);
    // The check has to complain here: an arrow that points right must not pass as pointing up.
    EXPECT_NE(CheckArrowPointsUp(shown.data(), 320, 240, shown[0]), "");

    // --square-pixels: 224 x 144 scaled to 320 columns is 205 rows, centred
    // between black bars of 17 and 18 rows.
    app_.reset();
    EmulatorApp& square = MakeApp();
    // The options still hold Deg0 from the step before, so the picture stays 224 wide and 144 high
    // and the bars lie above and below it.
    options.squarePixels = true;
    square.SetPlayOptions(options);
    ASSERT_EQ(square.Init(), 0);
    RunUpdates(square, 5);
    for (int i = 0; i < 320 * 240; ++i) shown[i] = Screen()[i];
    for (int y = 0; y < 240; ++y) {
        const bool picture = y >= 17 && y < 17 + 205;
        int lit = 0;
        for (int x = 0; x < 320; ++x) lit += shown[y * 320 + x] != 0;
        if (picture) {
            EXPECT_GT(lit, 0) << "row " << y << " is the picture";
        } else {
            EXPECT_EQ(lit, 0) << "row " << y << " is a bar";
        }
    }
}

}  // namespace
