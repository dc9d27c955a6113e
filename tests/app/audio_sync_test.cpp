// Sound on the application's side: pacing by the device's queue on the
// virtual clock, and the WAV capture's files and failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Audio.h"
#include "AudioPlayer.h"
#include "AudioSync.h"
#include "EmulatorApp.h"
#include "HeadlessHost.h"
#include "Input.h"
#include "WavWriter.h"
#include "host_time.h"
#include "host_ui.h"
#include "ws.h"

namespace {

namespace fs = std::filesystem;

// The console's 318 samples a frame against a simulated 48 kHz device
// whose clock is off by up to 0.3 %; the engine looks every 5 ms.
TEST(AudioPacer, QueueStaysInItsBandOverTenThousandFrames) {
    for (const uint32_t deviceRate : {47856u, 48000u, 48144u}) {
        SCOPED_TRACE(deviceRate);
        HostUi::SetHeadlessAudio(48000, deviceRate);
        {
            HeadlessHost host;
            ASSERT_TRUE(host.Ok());
            AudioPlayer player;
            ASSERT_TRUE(player.HasDevice());
            AudioPacer pacer(WS_AUDIO_RATE, kConsoleFrameUs, kMaxFramesPerUpdate);
            const std::vector<int16_t> frame(2 * 318, 0);
            uint32_t lowest = UINT32_MAX, highest = 0, frames = 0, updates = 0;
            int32_t largestCorrection = 0;
            while (frames < 10000) {
                const uint32_t before = player.QueuedUs();
                const int n = pacer.FramesDue(before);
                for (int i = 0; i < n; ++i) ASSERT_TRUE(player.Play(frame.data(), 318, pacer.SourceRate()));
                frames += uint32_t(n);
                // The first frames only fill the queue.
                if (frames > 100) {
                    lowest = std::min(lowest, before);
                    highest = std::max(highest, player.QueuedUs());
                    largestCorrection = std::max(largestCorrection, std::abs(pacer.CorrectionPpm()));
                }
                HostClock::Advance(5);
                ++updates;
            }
            EXPECT_GE(lowest, AudioPacer::kLowUs);
            EXPECT_LE(highest, AudioPacer::kHighUs);
            EXPECT_LT(largestCorrection, 5000) << "well under one percent";
            // The console follows the device: 10,000 frames take 132.5 s of
            // its clock, give or take the device's error and the queue.
            const double seconds = updates * 0.005;
            EXPECT_NEAR(seconds, 132.5 * 48000.0 / deviceRate, 0.2);
        }
        HostUi::SetHeadlessAudio(0, 0);
    }
}

// A queue that stays off its target for seconds moves the declared rate,
// never by half a percent; near the target the rate is the console's.
TEST(AudioPacer, CorrectionFollowsALastingError) {
    struct Case {
        uint32_t queuedUs;
        int sign;
    };
    const Case cases[] = {{46000, 0}, {49000, 0}, {43000, 0}, {70000, 1}, {200000, 1}, {20000, -1}, {0, -1}};
    for (const Case& c : cases) {
        AudioPacer pacer(WS_AUDIO_RATE, kConsoleFrameUs, kMaxFramesPerUpdate);
        for (int i = 0; i < 2000; ++i) pacer.FramesDue(c.queuedUs);
        const int32_t ppm = pacer.CorrectionPpm();
        EXPECT_EQ((ppm > 0) - (ppm < 0), c.sign) << c.queuedUs;
        EXPECT_LT(std::abs(ppm), 5000) << c.queuedUs;
        EXPECT_NEAR(double(pacer.SourceRate()), WS_AUDIO_RATE * (1 + ppm / 1e6), 6.0) << c.queuedUs;
    }
}

// The application with a (simulated) device: frames run when the queue
// asks, whatever the clock owes, the mute key silences only the device,
// and once Quit has dropped the engine's audio nothing touches it.
TEST(AudioSync, TheDeviceQueuePacesTheApplication) {
    HostUi::SetHeadlessAudio(48000, 48000);
    {
        HeadlessHost host(5000);
        ASSERT_TRUE(host.Ok());
        AudioOptions options;
        EmulatorApp app(host.Context());
        app.SetRomPath(ZEB_CARTRIDGE_DIR "/demo.ws");
        app.SetAudioOptions(&options);
        ASSERT_EQ(app.Init(), 0);
        ASSERT_TRUE(app.Sound().Paced());
        app.RunFramesAt(app.LastRunTime());
        EXPECT_EQ(app.ConsoleFramesRun(), 4u) << "an empty queue wants 46 ms: four frames";
        EXPECT_EQ(app.Sound().FramesSent(), 288u + 3u * 318u) << "the first frame ends at line 144";
        app.RunFramesAt(app.LastRunTime() + 10 * kConsoleFrameUs);
        EXPECT_EQ(app.ConsoleFramesRun(), 4u) << "the queue is full enough, whatever the clock says";
        HostClock::Advance(20);
        app.RunFramesAt(app.LastRunTime());
        EXPECT_EQ(app.ConsoleFramesRun(), 6u);
        EXPECT_EQ(app.audio->player->level, 256);
        app.input->KeyDown(KEY_M);
        app.RunFramesAt(app.LastRunTime());
        EXPECT_TRUE(app.Sound().Muted());
        EXPECT_EQ(app.audio->player->level, 0);
        EXPECT_EQ(app.Sound().Underruns(), 0u);
        HostClock::Advance(200);  // a stall the queue cannot cover
        app.RunFramesAt(app.LastRunTime());
        EXPECT_EQ(app.Sound().Underruns(), 1u);
        const uint64_t run = app.ConsoleFramesRun();
        app.Quit();
        HostClock::Advance(200);
        app.RunFramesAt(app.LastRunTime());
        EXPECT_EQ(app.ConsoleFramesRun(), run) << "no frames once the audio is gone";
    }
    HostUi::SetHeadlessAudio(0, 0);
}

class WavWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zeb_wav_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(WavWriterTest, WritesAHeaderThatMatchesTheData) {
    const fs::path path = dir / "out.wav";
    WavWriter wav;
    ASSERT_TRUE(wav.Open(path.string(), 24000));
    const int16_t frames[] = {1, -1, 0x1234, -0x1234, 32767, -32768};
    ASSERT_TRUE(wav.Write(frames, 3));
    EXPECT_FALSE(fs::exists(path)) << "only a complete file takes the name";
    ASSERT_TRUE(wav.Close()) << wav.Error();
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(b.size(), 44u + 12u);
    auto u32 = [&](size_t at) { return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
                                       uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24; };
    auto u16 = [&](size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); };
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(u32(4), 36u + 12u);
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u16(20), 1);
    EXPECT_EQ(u16(22), 2);
    EXPECT_EQ(u32(24), 24000u);
    EXPECT_EQ(u32(28), 96000u);
    EXPECT_EQ(u16(32), 4);
    EXPECT_EQ(u16(34), 16);
    EXPECT_EQ(b.substr(36, 4), "data");
    EXPECT_EQ(u32(40), 12u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(int16_t(u16(44 + 2 * i)), frames[i]);
}

TEST_F(WavWriterTest, FailuresAreReportedAndLeaveNoFile) {
    WavWriter missing;
    EXPECT_FALSE(missing.Open((dir / "no" / "x.wav").string(), 24000));
    EXPECT_NE(missing.Error().find("cannot create"), std::string::npos) << missing.Error();

    // A directory in the way: the data is written, the final name refused.
    const fs::path taken = dir / "taken";
    fs::create_directories(taken / "inside");
    WavWriter blocked;
    ASSERT_TRUE(blocked.Open(taken.string(), 24000));
    const int16_t frame[2] = {5, 5};
    ASSERT_TRUE(blocked.Write(frame, 1));
    EXPECT_FALSE(blocked.Close());
    EXPECT_NE(blocked.Error().find("cannot rename"), std::string::npos) << blocked.Error();
    EXPECT_FALSE(fs::exists(dir / "taken.part"));

    WavWriter unopened;
    EXPECT_FALSE(unopened.Write(frame, 1));
    EXPECT_FALSE(unopened.Error().empty());
}

}  // namespace
