// zebwin killed while a game writes its battery memory every frame, as a
// crash or a power cut would end it: the save left behind is whole and at
// most 10 seconds of the player's time old. The program runs in a real
// window on a private X server, on the real clock: the bound is about the
// time a player sees pass, which the headless host's virtual clock (it
// never waits) does not measure.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "x_session.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStartMs = 60000;
constexpr int kPlayMs = 15000;
// Ten seconds of console frames (75.47 a second).
constexpr int kTenSecondsOfFrames = 755;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Dark(uint32_t rgb) { return ((rgb >> 16) & 0xFF) < 64 && ((rgb >> 8) & 0xFF) < 64 && (rgb & 0xFF) < 64; }

// The count sramtick.ws shows in the window's top row (16 cells, highest
// bit on the left, cell 16 always dark); -1 before it draws.
int ShownCount(const WindowPicture& p) {
    if (p.width != 320 || p.height != 240) return -1;
    auto cell = [&](int i) { return Dark(p.At((i * 8 + 4) * 320 / 224, 7)); };
    if (!cell(16)) return -1;
    int count = 0;
    for (int i = 0; i < 16; ++i) count = count << 1 | (cell(i) ? 1 : 0);
    return count;
}

TEST(KilledWhilePlaying, LeavesAWholeSaveAtMostTenSecondsOld) {
    char pattern[] = "/tmp/zeb_kill_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    XvfbServer xvfb;
    XClient x;
    ChildProcess app;
    std::string error;
    ASSERT_TRUE(xvfb.Start(1024, 768, kStartMs, &error)) << error;
    ASSERT_TRUE(x.Open(xvfb.Display()));
    const fs::path saves = dir / "saves";
    ASSERT_TRUE(app.Start({ZEBWIN_PATH, "--no-sound", "--no-pause-on-focus-loss", "--save-dir", saves.string(), "--log",
                           (dir / "log.zeblog").string(), (fs::path(ZEB_CARTRIDGE_DIR) / "sramtick.ws").string()},
                          dir.string(), {"DISPLAY=" + xvfb.Display(), "HOME=" + dir.string()},
                          (dir / "stdout.txt").string(), (dir / "stderr.txt").string(), &error))
        << error;

    unsigned long window = 0;
    for (const int64_t end = NowMs() + kStartMs; !window && NowMs() < end && app.Running(); SleepMs(100))
        window = x.FindWindow("zebwin");
    ASSERT_NE(window, 0u) << ReadFile(dir / "stderr.txt");
    WindowPicture picture;
    int shown = -1;
    for (const int64_t end = NowMs() + kStartMs; shown < 0 && NowMs() < end; SleepMs(100))
        if (x.Capture(window, &picture)) shown = ShownCount(picture);
    ASSERT_GE(shown, 0) << "the count never showed";

    // Play on for 15 seconds, look at the count once more and kill at once.
    SleepMs(kPlayMs);
    ASSERT_TRUE(x.Capture(window, &picture));
    shown = ShownCount(picture);
    ASSERT_TRUE(app.Running()) << ReadFile(dir / "stderr.txt");
    kill(app.Pid(), SIGKILL);
    const auto killedAt = fs::file_time_type::clock::now();
    int status = 0;
    ASSERT_TRUE(app.Wait(kStartMs, &status));
    ASSERT_TRUE(WIFSIGNALED(status));

    const fs::path sav = saves / "sramtick.sav";
    const std::string bytes = ReadFile(sav);
    ASSERT_EQ(bytes.size(), 512u * 1024) << "a whole save";
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    ASSERT_EQ(byte(0) | byte(1) << 8, 0x5A42);
    const int saved = byte(2) | byte(3) << 8;
    std::printf("shown %d frames before the kill, saved %d\n", shown, saved);
    EXPECT_GT(saved, 0);
    EXPECT_GT(shown, kTenSecondsOfFrames) << "the game ran for more than ten seconds";
    EXPECT_LE(shown - saved, kTenSecondsOfFrames) << "the save is more than 10 s behind the game";
    const auto age = std::chrono::duration_cast<std::chrono::milliseconds>(killedAt - fs::last_write_time(sav));
    EXPECT_LE(age.count(), 10000) << "written " << age.count() << " ms before the kill";
    EXPECT_EQ(ReadFile(dir / "stderr.txt"), "");
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
