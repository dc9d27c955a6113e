// Rewind, run-ahead and LCD ghosting in the application on the headless
// host, driven by keys as a player drives them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "EmulatorApp.h"
#include "Ghosting.h"
#include "HeadlessHost.h"
#include "Input.h"
#include "InputMap.h"
#include "headless_app_test.h"
#include "host_keys.h"
#include "host_png.h"
#include "os_sys.h"
#include "ws.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPixels = kConsoleWidth * kConsoleHeight;
// The sound of one console frame in the WAV file once it runs steadily: 159
// lines of 256 cycles, a sample every 128, 4 bytes each.
constexpr size_t kWavFrameBytes = 159 * 256 / 128 * 4;
constexpr size_t kWavHeader = 44;

uint64_t Hash(const uint16_t* pixels) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (int i = 0; i < kPixels; ++i) h = (h ^ pixels[i]) * 0x100000001B3ull;
    return h;
}

uint64_t RecordHash() {
    WsStateSection sections[32];
    const int count = ws_live_sections(sections, 32);
    uint64_t h = 0xCBF29CE484222325ull;
    for (int i = 0; i < count; ++i) {
        const uint8_t* p = static_cast<const uint8_t*>(sections[i].data);
        for (uint32_t k = 0; k < sections[i].size; ++k) h = (h ^ p[k]) * 0x100000001B3ull;
    }
    return h;
}

class TimelineTest : public HeadlessAppTest {
protected:
    void SetUp() override {
        HeadlessAppTest::SetUp();
        unsetenv("XDG_PICTURES_DIR");
    }

    EmulatorApp& Start(const char* cart, const TimelineOptions& options = TimelineOptions(),
                       const std::string& wav = "", const std::string& config = "") {
        app_.reset();
        audio_ = AudioOptions();
        audio_.wavPath = wav.empty() ? "" : (dir_ / wav).string();
        app_ = std::make_unique<EmulatorApp>(host_->Context());
        rom_ = std::string(ZEB_CARTRIDGE_DIR) + "/" + cart;
        app_->SetRomPath(rom_.c_str());
        app_->SetSaveFolders(dir_.string(), "");
        app_->SetAudioOptions(&audio_);
        app_->SetTimelineOptions(options);
        if (!config.empty()) UseConfig(config);
        EXPECT_EQ(app_->Init(), 0);
        EXPECT_TRUE(app_->Started());
        return *app_;
    }

    // One console frame of time; the picture shown after it.
    uint64_t Step() {
        Update();
        return Hash(app_->FrameBuffer());
    }
    void Tap(uint32_t vk) {
        Press(vk);
        Update();
        Release(vk);
    }

    AudioOptions audio_;
    std::string rom_;
};

TEST_F(TimelineTest, RewindShowsEarlierFramesExactlyInSilenceAndPlayGoesOnFromThere) {
    Start("demo.ws", TimelineOptions(), "rewound.wav");
    std::vector<uint64_t> shown = {Hash(app_->FrameBuffer())};
    const int kPlayed = 100, kBack = 70;
    for (int u = 1; u <= kPlayed; ++u) {
        if (u == 20) Press(HostVk::Right);
        if (u == 41) Release(HostVk::Right);
        shown.push_back(Step());
    }
    ASSERT_GT(std::set<uint64_t>(shown.begin(), shown.end()).size(), 50u) << "the pictures tell the frames apart";
    Press(HostVk::Back);
    for (int i = 1; i <= kBack; ++i) {
        ASSERT_EQ(Step(), shown[kPlayed - i]) << "step " << i;
        EXPECT_TRUE(app_->Rewinding());
    }
    EXPECT_EQ(app_->ConsoleFramesRun(), uint64_t(kPlayed)) << "no frame runs forward while rewinding";
    Release(HostVk::Back);
    EXPECT_EQ(Step(), shown[kPlayed - kBack + 1]) << "released, the game goes on from the frame shown";
    EXPECT_FALSE(app_->Rewinding());
    app_.reset();

    // The same play without rewinding: the sound is that one's first frames
    // and one more, nothing of the frames run again.
    Start("demo.ws", TimelineOptions(), "plain.wav");
    for (int u = 1; u <= kPlayed; ++u) {
        if (u == 20) Press(HostVk::Right);
        if (u == 41) Release(HostVk::Right);
        Update();
    }
    app_.reset();
    const std::string rewound = ReadFile(dir_ / "rewound.wav"), plain = ReadFile(dir_ / "plain.wav");
    ASSERT_EQ(rewound.size(), plain.size() + kWavFrameBytes);
    const size_t played = plain.size() - kWavHeader;
    EXPECT_EQ(rewound.compare(kWavHeader, played, plain, kWavHeader, played), 0);
}

TEST_F(TimelineTest, PausedEachPressStepsOneFrameBackAndOffItSaysSo) {
    EmulatorApp& app = Start("demo.ws");
    std::vector<uint64_t> shown = {Hash(app.FrameBuffer())};
    for (int u = 1; u <= 30; ++u) shown.push_back(Step());
    Tap(HostVk::LetterA + ('P' - 'A'));
    ASSERT_TRUE(app.Paused());
    for (int i = 1; i <= 3; ++i) {
        Tap(HostVk::Back);
        EXPECT_EQ(Hash(app.FrameBuffer()), shown[30 - i]) << "press " << i;
        Updates(5);
        EXPECT_EQ(Hash(app.FrameBuffer()), shown[30 - i]) << "one frame a press, however long it is held";
    }

    TimelineOptions off;
    off.rewindSeconds = 0;
    Start("demo.ws", off);
    Updates(30);
    Press(HostVk::Back);
    Update();
    EXPECT_EQ(app_->MessageAt(os_time_us()), "rewind is off (--rewind-seconds 0)");
    EXPECT_FALSE(app_->Rewinding());
    EXPECT_EQ(app_->ConsoleFramesRun(), 31u) << "the game plays on";
    EXPECT_EQ(app_->History().Bytes(), 0u);
}

// The past of another timeline never comes back: after a loaded state or a
// new cartridge the history starts again.
TEST_F(TimelineTest, LoadedStateOrNewCartridgeStartsTheHistoryAgain) {
    const char* const cases[] = {"state", "cartridge"};
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        EmulatorApp& app = Start("demo.ws");
        Updates(10);
        Tap(HostVk::F1 + 4);  // F5: save
        Updates(30);
        ASSERT_GT(app.History().Frames(), 30u);
        // The key acts at the start of an update, before its frame.
        if (std::string(c) == "state") Press(HostVk::F1 + 6);  // F7: load
        else app.FileDropped(rom_.c_str());
        std::vector<uint64_t> shown = {Step()};
        Release(HostVk::F1 + 6);
        for (int u = 1; u <= 4; ++u) shown.push_back(Step());
        EXPECT_EQ(app.History().Frames(), 4u);
        Press(HostVk::Back);
        Updates(8);
        EXPECT_EQ(Hash(app.FrameBuffer()), shown[0]) << "the oldest frame is the new timeline's first";
        EXPECT_EQ(app.MessageAt(os_time_us()), "rewind: no older frame kept");
        Release(HostVk::Back);
    }
}

// Battery memory brought back by rewinding is a change like any other: the
// save file follows it once the game leaves it alone.
TEST_F(TimelineTest, RewoundBatteryMemoryIsSaved) {
    EmulatorApp& app = Start("sramboot.ws");
    const fs::path sav = dir_ / "sramboot.sav";
    Updates(10);
    const uint8_t before = ws_sram[0x100];
    ws_sram[0x100] = static_cast<uint8_t>(before ^ 0x5A);  // as if the game wrote it
    Updates(200);
    app.Saves().Settle();  // the write runs on its own thread
    ASSERT_EQ(static_cast<uint8_t>(ReadFile(sav).at(0x100)), before ^ 0x5A);
    Press(HostVk::Back);
    Updates(205);
    Release(HostVk::Back);
    EXPECT_EQ(ws_sram[0x100], before);
    Updates(200);
    app.Saves().Settle();
    EXPECT_EQ(static_cast<uint8_t>(ReadFile(sav).at(0x100)), before);
}

// With the buttons held from the start, run-ahead N shows at each update
// what the game without it shows N updates later, while the real timeline
// (the machine, its sound) is the same as without it.
TEST_F(TimelineTest, RunAheadShowsTheFrameNAheadAndLeavesTheRealTimelineAlone) {
    const int kUpdates = 40;
    auto play = [&](int runAhead, const char* wav, int updates, std::vector<uint64_t>* records) {
        TimelineOptions options;
        options.runAhead = runAhead;
        Start("demo.ws", options, wav);
        Press(HostVk::Right);
        Press(HostVk::LetterA + ('X' - 'A'));
        std::vector<uint64_t> shown;
        for (int u = 1; u <= updates; ++u) {
            shown.push_back(Step());
            records->push_back(RecordHash());
        }
        EXPECT_EQ(app_->ConsoleFramesRun(), uint64_t(updates));
        app_.reset();
        return shown;
    };
    std::vector<uint64_t> plainRecords;
    const std::vector<uint64_t> plain = play(0, "plain.wav", kUpdates + RunAhead::kMaxFrames, &plainRecords);
    const std::string plainWav = ReadFile(dir_ / "plain.wav");
    for (int n = 1; n <= RunAhead::kMaxFrames; ++n) {
        SCOPED_TRACE(n);
        std::vector<uint64_t> records;
        const std::vector<uint64_t> ahead = play(n, "ahead.wav", kUpdates, &records);
        for (int f = 0; f < kUpdates; ++f) {
            EXPECT_EQ(ahead[f], plain[f + n]) << "update " << f + 1;
            EXPECT_EQ(records[f], plainRecords[f]) << "update " << f + 1;
        }
        const std::string wav = ReadFile(dir_ / "ahead.wav");
        ASSERT_EQ(wav.size() + RunAhead::kMaxFrames * kWavFrameBytes, plainWav.size());
        EXPECT_EQ(wav.compare(kWavHeader, wav.size() - kWavHeader, plainWav, kWavHeader, wav.size() - kWavHeader), 0)
            << "the sound is the real timeline's";
    }
}

// Worked out by hand, channel by channel (red 5 bits, green 6, blue 5):
// half the new value plus half the old, the half rounded toward the new.
TEST(Ghosting, EachChannelIsHalfNewHalfShownRoundedTowardTheNew) {
    struct Case {
        uint16_t fresh, shown, expected;
    };
    const Case cases[] = {
        {0xFFFF, 0x0000, 0x8410},  // white over black: 16, 32, 16
        {0x0000, 0xFFFF, 0x7BEF},  // black over white: 15, 31, 15
        {0xF800, 0x001F, 0x800F},  // red over blue: 16, 0, 15
        {0xFFFF, 0xFFDF, 0xFFFF},  // green 62 under 63 reaches 63, not stuck one short
        {0x0000, 0x0821, 0x0000},  // 1, 1, 1 under 0 reaches 0
        {0x4208, 0x4208, 0x4208},  // unchanged stays
        {0x1234, 0xABCD, 0x5AF1},  // 2,17,20 over 21,30,13: (2+21)/2=11, (17+30+0)/2=23, (20+13+1)/2=17
    };
    for (const Case& c : cases) {
        uint16_t shown = c.shown;
        BlendGhost(&c.fresh, &shown, 1);
        EXPECT_EQ(shown, c.expected) << std::hex << c.fresh << " over " << c.shown;
    }
    // A pixel lit every other frame (blue 31, then 0) settles at 21 and 10:
    // two thirds and one third.
    uint16_t pixel = 0;
    const uint16_t lit = 0x001F, dark = 0;
    const uint16_t seen[] = {16, 8, 20, 10, 21, 10, 21, 10};
    for (int f = 0; f < 8; ++f) {
        BlendGhost(f % 2 ? &dark : &lit, &pixel, 1);
        EXPECT_EQ(pixel, seen[f]) << "frame " << f;
    }
}

// On screen and in a screenshot the picture is the blend; a loaded state
// shows its own picture unblended.
TEST_F(TimelineTest, GhostingBlendsTheWindowAndTheScreenshot) {
    TimelineOptions options;
    options.lcdGhosting = 1;
    EmulatorApp& app = Start("demo.ws", options);
    Press(HostVk::Right);
    Updates(20);
    std::vector<uint16_t> before(app.FrameBuffer(), app.FrameBuffer() + kPixels);
    Update();
    std::vector<uint16_t> fresh(kPixels);
    EmulatorApp::ConvertPixels(ws_frame_buffer(), fresh.data(), kPixels);
    std::vector<uint16_t> expected = before;
    BlendGhost(fresh.data(), expected.data(), kPixels);
    ASSERT_NE(expected, fresh) << "the picture moved, so the blend shows";
    EXPECT_EQ(std::vector<uint16_t>(app.FrameBuffer(), app.FrameBuffer() + kPixels), expected);

    // F12 acts before the update's frame: it takes the blend just checked.
    std::vector<uint32_t> wanted(kPixels);
    int w = 0, h = 0;
    TurnedPicture(expected.data(), ViewTurn::None, wanted.data(), &w, &h);
    Tap(HostVk::F1 + 11);
    std::vector<uint32_t> png;
    std::string error;
    ASSERT_TRUE(HostPng::Read(app.LastScreenshot().c_str(), &png, &w, &h, &error)) << error;
    EXPECT_EQ(png, wanted);

    Tap(HostVk::F1 + 4);  // F5
    Updates(5);
    Tap(HostVk::LetterA + ('P' - 'A'));
    Tap(HostVk::F1 + 6);  // F7, paused
    EmulatorApp::ConvertPixels(ws_frame_buffer(), fresh.data(), kPixels);
    EXPECT_EQ(std::vector<uint16_t>(app.FrameBuffer(), app.FrameBuffer() + kPixels), fresh);
}

TEST_F(TimelineTest, SettingsComeFromZebwinIniUnlessTheCommandLineSaysOtherwise) {
    const std::string ini =
        "[settings]\n"
        "rewind_seconds = 10\n"
        "run_ahead = 2\n"
        "lcd_ghosting = yes\n"
        "run_ahead = 4\n"
        "lcd_ghosting = maybe\n"
        "rewind_minutes = 1\n"
        "[keyboard]\n"
        "rewind = Q\n";
    testing::internal::CaptureStderr();
    EmulatorApp& app = Start("demo.ws", TimelineOptions(), "", ini);
    const std::string file = (dir_ / "zebwin.ini").string();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "zebwin: " + file + ":5: run_ahead: '4' is not a whole number from 0 to 3\n" +
              "zebwin: " + file + ":6: lcd_ghosting: 'maybe' is not yes or no\n" +
              "zebwin: " + file + ":7: unknown setting 'rewind_minutes'\n");
    EXPECT_EQ(app.Timeline().rewindSeconds, 10);
    EXPECT_EQ(app.Timeline().runAhead, 2);
    EXPECT_EQ(app.Timeline().lcdGhosting, 1);
    EXPECT_EQ(app.Keys().Keys(Action::Rewind), (std::vector<uint32_t>{HostVk::LetterA + ('Q' - 'A')}));
    EXPECT_EQ(app.History().Frames(), 0u);
    Updates(1000);
    EXPECT_LT(app.History().Frames(), 10 * 76u + RewindHistory::kKeyInterval) << "ten seconds kept";
    EXPECT_GE(app.History().Frames(), 10 * 75u);

    TimelineOptions given;
    given.rewindSeconds = 0;
    given.runAhead = 1;
    testing::internal::CaptureStderr();
    EmulatorApp& other = Start("demo.ws", given, "", ini);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(other.Timeline().rewindSeconds, 0);
    EXPECT_EQ(other.Timeline().runAhead, 1);
    EXPECT_EQ(other.Timeline().lcdGhosting, 1);

    const TimelineOptions defaults = Start("demo.ws").Timeline();
    EXPECT_EQ(defaults.rewindSeconds, 60);
    EXPECT_EQ(defaults.runAhead, 0);
    EXPECT_EQ(defaults.lcdGhosting, 0);
}

}  // namespace
