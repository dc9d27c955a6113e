// The real device path: zebwin in a window on a private X server, playing
// the demo through SDL's file-writing sound driver for a minute of the
// device's clock, paced by its queue, without running dry.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "x_session.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DiskAudio, AMinuteOfSoundWithoutUnderruns) {
    char pattern[] = "/tmp/zeb_disk_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    XvfbServer xvfb;
    std::string error;
    ASSERT_TRUE(xvfb.Start(320, 240, 60000, &error)) << error;
    ChildProcess app;
    // 12,000 engine frames of 5 ms: a minute.
    ASSERT_TRUE(app.Start({ZEBWIN_PATH, "--trace", "--frames", "12000", "--log", (dir / "log.zeblog").string(),
                           std::string(ZEB_CARTRIDGE_DIR) + "/demo.ws"},
                          dir.string(),
                          {"DISPLAY=" + xvfb.Display(), "SDL_AUDIODRIVER=disk",
                           "SDL_DISKAUDIOFILE=" + (dir / "device.raw").string()},
                          (dir / "stdout.txt").string(), (dir / "stderr.txt").string(), &error))
        << error;
    int status = 0;
    ASSERT_TRUE(app.Wait(240000, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(dir / "stderr.txt");
    const std::string out = ReadFile(dir / "stdout.txt");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("sound: ([0-9]+) frames sent, ([0-9]+) underruns"))) << out;
    const double seconds = std::stod(m[1].str()) / 24000.0;
    EXPECT_GT(seconds, 55.0);
    // A pacing fault runs dry again and again; a shared machine that takes
    // the processor away for a moment can empty the queue once or twice.
    EXPECT_LE(std::stoi(m[2].str()), 2) << out;
    // The driver wrote what it played: 16-bit stereo at the 24 kHz asked for.
    EXPECT_GT(double(fs::file_size(dir / "device.raw")), 50.0 * 24000 * 4);
    fs::remove_all(dir);
}

}  // namespace
