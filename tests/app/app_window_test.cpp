// zebwin in a real window on a private X server: the demo cartridge's
// picture, the pad, a hot key, the quit key and a missing cartridge.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "arrow_shape.h"
#include "host_png.h"
#include "x_session.h"

namespace {

namespace fs = std::filesystem;

// Generous: the machine is shared and may be busy with builds.
constexpr int kStartMs = 60000;
constexpr int kActionMs = 30000;

// A palette word 0x0RGB as the window shows it: each nibble doubled into
// RGB555, widened to RGB565 and shown with 8-bit channels.
uint32_t Shown(uint16_t word) {
    const uint32_t r = (word >> 8) & 0xF, g = (word >> 4) & 0xF, b = word & 0xF;
    return (r * 16) << 16 | (g * 16) << 8 | (b * 16);
}

bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        if (ca - cb > 12 || cb - ca > 12) return false;
    }
    return true;
}

// The demo's colours (see cartridges/demo.ws.asm).
const uint32_t kBand = Shown(0x226);
const uint32_t kSky = Shown(0x113);
const uint32_t kStars[] = {Shown(0x668), Shown(0xFFF), Shown(0xAAC)};
const uint32_t kGround[] = {Shown(0x163), Shown(0x2A4), Shown(0x4D6)};
const uint32_t kBall = Shown(0xF0F);

// The 224 x 144 picture is scaled into 320 x 240: window row y shows
// console line (y * 39321) >> 16.
int LineOfRow(int y) { return (y * 39321) >> 16; }

struct BallSpot {
    int count = 0;
    double x = 0, y = 0;  // centre in window pixels
};

BallSpot FindBall(const WindowPicture& p) {
    BallSpot s;
    int minX = p.width, maxX = -1, minY = p.height, maxY = -1;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (Near(p.At(x, y), kBall)) {
                s.count++;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    if (s.count) {
        s.x = (minX + maxX) / 2.0;
        s.y = (minY + maxY) / 2.0;
    }
    return s;
}

// Empty when the picture is the demo's start-up screen, else what differs.
std::string CheckDemoPicture(const WindowPicture& p) {
    if (p.width != 320 || p.height != 240)
        return "window is " + std::to_string(p.width) + " x " + std::to_string(p.height) + ", not 320 x 240";
    // Bands: screen 2 rows 0 and 2, the blank bottom row of the title's
    // glyphs (line 15) and of the help text (line 143).
    for (int y = 0; y < 240; ++y) {
        const int line = LineOfRow(y);
        if (!(line < 8 || line == 15 || (line >= 16 && line < 24) || line == 143)) continue;
        for (int x = 0; x < 320; ++x)
            if (!Near(p.At(x, y), kBand)) return "band pixel " + std::to_string(x) + "," + std::to_string(y);
    }
    // Sky between the bands and the ball: mostly the background colour,
    // otherwise stars.
    int sky = 0, total = 0;
    for (int y = 0; y < 240; ++y) {
        const int line = LineOfRow(y);
        if (line < 24 || line > 60) continue;
        for (int x = 0; x < 320; ++x) {
            const uint32_t c = p.At(x, y);
            total++;
            if (Near(c, kSky)) {
                sky++;
                continue;
            }
            bool star = false;
            for (uint32_t s : kStars) star = star || Near(c, s);
            if (!star) return "sky pixel " + std::to_string(x) + "," + std::to_string(y);
        }
    }
    if (sky * 10 < total * 9) return "too few background pixels in the sky";
    // Ground below the ball: only the three stripe colours.
    for (int y = 0; y < 240; ++y) {
        const int line = LineOfRow(y);
        if (line < 84 || line > 134) continue;
        for (int x = 0; x < 320; ++x) {
            bool ground = false;
            for (uint32_t g : kGround) ground = ground || Near(p.At(x, y), g);
            if (!ground) return "ground pixel " + std::to_string(x) + "," + std::to_string(y);
        }
    }
    // The ball's body spans console columns 105-118 and lines 65-78 at the
    // start: centre 111.5, 71.5, which is 159.3, 119.2 in the window.
    const BallSpot ball = FindBall(p);
    if (ball.count < 100) return "no ball";
    if (std::abs(ball.x - 159.3) > 3 || std::abs(ball.y - 119.2) > 3)
        return "ball at " + std::to_string(ball.x) + "," + std::to_string(ball.y);
    return "";
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a run printed besides the line a machine without sound gets.
std::string ErrorsBesidesNoSound(const fs::path& path) {
    const std::string kNoSound = "zebwin: no sound device: playing silently\n";
    std::string err = ReadFile(path);
    const size_t at = err.find(kNoSound);
    if (at != std::string::npos) err.erase(at, kNoSound.size());
    return err;
}

class AppWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zeb_app_window_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::string error;
        ASSERT_TRUE(xvfb_.Start(1024, 768, kStartMs, &error)) << error;
        ASSERT_TRUE(x_.Open(xvfb_.Display())) << "cannot connect to " << xvfb_.Display();
    }

    void TearDown() override {
        app_.Kill();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    void InstallDemo() {
        fs::create_directories(dir_ / "GAME" / "WSC");
        fs::copy_file(fs::path(ZEB_CARTRIDGE_DIR) / "demo.ws", dir_ / "GAME" / "WSC" / "0171.ws");
    }

    void StartApp(const std::vector<std::string>& moreEnv = {}, const std::vector<std::string>& args = {}) {
        std::string error;
        std::vector<std::string> env = {"DISPLAY=" + xvfb_.Display()};
        env.insert(env.end(), moreEnv.begin(), moreEnv.end());
        std::vector<std::string> argv = {ZEBWIN_PATH, "--log", (dir_ / "log.zeblog").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        ASSERT_TRUE(app_.Start(argv, dir_.string(), env,
                               (dir_ / "stdout.txt").string(), (dir_ / "stderr.txt").string(), &error))
            << error;
    }

    // Key down or up through the X server's test extension, as a keyboard would.
    void Key(const char* action, const char* key) {
        EXPECT_TRUE(RunQuietly({"xdotool", action, key}, {"DISPLAY=" + xvfb_.Display()}, kActionMs))
            << "xdotool " << action << " " << key;
    }

    // Holds the key until done() says so; a press lost before the window
    // had the focus is tried again. The key is released on every path.
    bool HoldUntil(unsigned long window, const char* key, const std::function<bool()>& done) {
        const int64_t end = NowMs() + kActionMs;
        bool ok = false;
        while (!ok && NowMs() < end) {
            x_.Focus(window);
            Key("keydown", key);
            for (const int64_t retry = NowMs() + 5000; !ok && NowMs() < retry && NowMs() < end;) {
                SleepMs(100);
                ok = done();
            }
            if (!ok) Key("keyup", key);
        }
        if (ok) Key("keyup", key);
        return ok;
    }

    unsigned long WaitForWindow() {
        const int64_t end = NowMs() + kStartMs;
        while (NowMs() < end && app_.Running()) {
            if (unsigned long w = x_.FindWindow("zebwin")) return w;
            SleepMs(100);
        }
        return 0;
    }

    // The first pictures may still be the white start-up screen. Empty
    // once the demo's shows, else what differs.
    std::string WaitForDemoPicture(unsigned long window, WindowPicture* picture) {
        std::string why = "no picture";
        for (const int64_t end = NowMs() + kStartMs; NowMs() < end && !why.empty();) {
            if (x_.Capture(window, picture)) why = CheckDemoPicture(*picture);
            if (!why.empty()) SleepMs(200);
        }
        return why;
    }

    bool LogHas(const std::string& text) { return ReadFile(dir_ / "log.zeblog").find(text) != std::string::npos; }

    fs::path dir_;
    XvfbServer xvfb_;
    XClient x_;
    ChildProcess app_;
};

TEST_F(AppWindowTest, PlaysTheDemoMovesTheBallAndQuitsOnKey9) {
    InstallDemo();
    StartApp();
    const unsigned long window = WaitForWindow();
    ASSERT_NE(window, 0u) << "no window; stderr: " << ReadFile(dir_ / "stderr.txt");

    WindowPicture picture;
    ASSERT_EQ(WaitForDemoPicture(window, &picture), "");
    const BallSpot start = FindBall(picture);

    BallSpot now = start;
    const bool moved = HoldUntil(window, "Right", [&] {
        if (x_.Capture(window, &picture)) now = FindBall(picture);
        return now.x >= start.x + 20;
    });
    EXPECT_TRUE(moved) << "the ball did not move right: " << start.x << " -> " << now.x;
    EXPECT_NEAR(now.y, start.y, 2.0) << "Right must not move the ball up or down";

    EXPECT_TRUE(HoldUntil(window, "3", [&] { return LogHas("KeyClick KEY_3 - X _______ ws_cyclesByLine= 266 \n"); }))
        << ReadFile(dir_ / "log.zeblog");

    int status = 0;
    EXPECT_TRUE(HoldUntil(window, "9", [&] { return !app_.Running(); })) << "key 9 did not end the program";
    ASSERT_TRUE(app_.Wait(kStartMs, &status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const std::string log = ReadFile(dir_ / "log.zeblog");
    EXPECT_EQ(log.rfind("===== Log On =====\nINICIANDO....\nws_rom_path rom:  .\\GAME\\WSC\\0171.ws \n", 0), 0u)
        << log;
    EXPECT_NE(log.find("ws_init rom:  .\\GAME\\WSC\\0171.ws \n"), std::string::npos) << log;
    EXPECT_EQ(ErrorsBesidesNoSound(dir_ / "stderr.txt"), "") << "a good run prints nothing else on stderr";
}

TEST_F(AppWindowTest, VerticalGameStandsUprightAndARemappedKeyTakesItsScreenshot) {
    fs::create_directories(dir_ / "config" / "zebwin");
    std::ofstream(dir_ / "config" / "zebwin" / "zebwin.ini") << "[keyboard]\nscreenshot = S\n";
    StartApp({"XDG_CONFIG_HOME=" + (dir_ / "config").string(), "XDG_PICTURES_DIR=" + (dir_ / "pictures").string()},
             {(fs::path(ZEB_CARTRIDGE_DIR) / "vertical.ws").string()});
    const unsigned long window = WaitForWindow();
    ASSERT_NE(window, 0u) << "no window; stderr: " << ReadFile(dir_ / "stderr.txt");

    // 144 x 224 turned upright into the window's height: columns 83-236,
    // black bars on both sides.
    WindowPicture picture;
    std::string why = "no picture";
    for (const int64_t end = NowMs() + kStartMs; NowMs() < end && !why.empty();) {
        SleepMs(200);
        if (!x_.Capture(window, &picture)) continue;
        if (picture.width != 320 || picture.height != 240) {
            why = "window is " + std::to_string(picture.width) + " x " + std::to_string(picture.height);
            continue;
        }
        why = "";
        for (int y = 0; y < 240 && why.empty(); ++y)
            for (int x : {0, 82, 237, 319})
                if (picture.At(x, y) != 0) why = "no bar at " + std::to_string(x) + "," + std::to_string(y);
        if (!why.empty()) continue;
        std::vector<uint32_t> inside;
        for (int y = 0; y < 240; ++y)
            for (int x = 83; x < 237; ++x) inside.push_back(picture.At(x, y));
        why = CheckArrowPointsUp(inside.data(), 154, 240, inside[0]);
    }
    ASSERT_EQ(why, "");

    const fs::path shot = dir_ / "pictures" / "zebwin" / "vertical-1.png";
    EXPECT_TRUE(HoldUntil(window, "s", [&] { return fs::exists(shot); })) << "S did not take a screenshot";
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    std::string error;
    ASSERT_TRUE(HostPng::Read(shot.c_str(), &pixels, &w, &h, &error)) << error;
    EXPECT_EQ(w, 144);
    EXPECT_EQ(h, 224);
    EXPECT_EQ(CheckArrowPointsUp(pixels.data(), w, h, pixels[0]), "");

    EXPECT_TRUE(HoldUntil(window, "9", [&] { return !app_.Running(); })) << "key 9 did not end the program";
    EXPECT_EQ(ErrorsBesidesNoSound(dir_ / "stderr.txt"), "");
}

TEST_F(AppWindowTest, MissingCartridgeEndsWithAnErrorLine) {
    // A sound server that left its socket behind sends the sound probe down
    // the paths that print; the user must still see only the one line.
    fs::create_directories(dir_ / "run" / "pulse");
    std::ofstream(dir_ / "run" / "pulse" / "native").put('x');
    StartApp({"XDG_RUNTIME_DIR=" + (dir_ / "run").string()});
    // The window says why for a few seconds: a dark bar of text at the
    // bottom of the white screen.
    const unsigned long window = WaitForWindow();
    ASSERT_NE(window, 0u) << "no window; stderr: " << ReadFile(dir_ / "stderr.txt");
    bool shown = false;
    WindowPicture picture;
    for (const int64_t end = NowMs() + kActionMs; !shown && NowMs() < end && app_.Running(); SleepMs(100))
        shown = x_.Capture(window, &picture) && picture.width == 320 && Near(picture.At(2, 232), 0) &&
                Near(picture.At(300, 120), 0xFFFFFF);
    EXPECT_TRUE(shown) << "no message in the window: " << std::hex << picture.At(2, 232) << " " << picture.At(300, 120);
    int status = 0;
    ASSERT_TRUE(app_.Wait(kStartMs, &status)) << "the program did not end";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    const std::string err = ReadFile(dir_ / "stderr.txt");
    EXPECT_EQ(err,
              "zebwin: cannot load cartridge .\\GAME\\WSC\\0171.ws: no such file (no cartridge was named: ./run.sh "
              "plays the demo, or run zebwin GAME.ws)\n");
    EXPECT_EQ(ReadFile(dir_ / "log.zeblog"),
              "===== Log On =====\n"
              "INICIANDO....\n"
              "ws_rom_path rom:  .\\GAME\\WSC\\0171.ws \n"
              "Loading rom:  .\\GAME\\WSC\\0171.ws \n"
              "Error: cannot load .\\GAME\\WSC\\0171.ws\n"
              "cannot load cartridge .\\GAME\\WSC\\0171.ws: no such file\n");
}

// No window manager runs on the test's X server: a fullscreen request is
// not granted and the window keeps its size. The picture must fit that
// window all the same, and a second F11 must leave it fitting too.
TEST_F(AppWindowTest, FullscreenNotGrantedKeepsThePictureInTheWindow) {
    InstallDemo();
    StartApp();
    const unsigned long window = WaitForWindow();
    ASSERT_NE(window, 0u) << "no window; stderr: " << ReadFile(dir_ / "stderr.txt");
    WindowPicture picture;
    ASSERT_EQ(WaitForDemoPicture(window, &picture), "");
    for (const char* state : {"on", "off"}) {
        SCOPED_TRACE(state);
        const std::string line = std::string("fullscreen: ") + state + "\n";
        ASSERT_TRUE(HoldUntil(window, "F11", [&] { return LogHas(line); })) << ReadFile(dir_ / "log.zeblog");
        // Some presents after the switch.
        SleepMs(500);
        ASSERT_TRUE(x_.Capture(window, &picture));
        EXPECT_EQ(CheckDemoPicture(picture), "");
    }
}

TEST_F(AppWindowTest, AScaleLargerThanTheScreenTakesTheLargestThatFits) {
    StartApp({}, {"--scale", "4", (fs::path(ZEB_CARTRIDGE_DIR) / "demo.ws").string()});
    const unsigned long window = WaitForWindow();
    ASSERT_NE(window, 0u) << "no window; stderr: " << ReadFile(dir_ / "stderr.txt");
    WindowPicture picture;
    for (const int64_t end = NowMs() + kStartMs; NowMs() < end; SleepMs(200))
        if (x_.Capture(window, &picture) && picture.width == 960) break;
    EXPECT_EQ(picture.width, 960);
    EXPECT_EQ(picture.height, 720);
    EXPECT_EQ(ErrorsBesidesNoSound(dir_ / "stderr.txt"),
              "zebwin: --scale 4 does not fit the 1024 x 768 screen; using 3\n");
}

// --scale 2 is a 640 x 480 window: the 224 x 144 picture twice over is
// 448 x 288 at 96, 96, black around; every console pixel a 2 x 2 block.
TEST_F(AppWindowTest, IntegerScaleShowsWholeMultiplesBetweenBlackBars) {
    StartApp({}, {"--scale", "2", "--integer-scale", (fs::path(ZEB_CARTRIDGE_DIR) / "demo.ws").string()});
    const unsigned long window = WaitForWindow();
    ASSERT_NE(window, 0u) << "no window; stderr: " << ReadFile(dir_ / "stderr.txt");
    WindowPicture p;
    std::string why = "no picture";
    for (const int64_t end = NowMs() + kStartMs; NowMs() < end && !why.empty(); SleepMs(200)) {
        if (!x_.Capture(window, &p)) continue;
        if (p.width != 640 || p.height != 480) {
            why = "window is " + std::to_string(p.width) + " x " + std::to_string(p.height);
            continue;
        }
        // The demo's top band (console lines 0-7) is the picture's first rows.
        why = Near(p.At(96, 96), kBand) && Near(p.At(543, 111), kBand) ? "" : "no band at the picture's top";
    }
    ASSERT_EQ(why, "");
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const bool inside = x >= 96 && x < 544 && y >= 96 && y < 384;
            if (!inside) {
                ASSERT_EQ(p.At(x, y), 0u) << "bar pixel " << x << "," << y;
            } else if ((x - 96) % 2 || (y - 96) % 2) {
                ASSERT_EQ(p.At(x, y), p.At(x - (x - 96) % 2, y - (y - 96) % 2)) << x << "," << y;
            }
        }
    EXPECT_EQ(ErrorsBesidesNoSound(dir_ / "stderr.txt"), "");
}

// A sound driver that is not there stands for a machine without sound.
TEST_F(AppWindowTest, NoSoundDeviceIsToldInOneLine) {
    StartApp({"SDL_AUDIODRIVER=none-such"}, {(fs::path(ZEB_CARTRIDGE_DIR) / "demo.ws").string()});
    const unsigned long window = WaitForWindow();
    ASSERT_NE(window, 0u) << "no window; stderr: " << ReadFile(dir_ / "stderr.txt");
    for (const int64_t end = NowMs() + kStartMs; NowMs() < end && !LogHas("audio: no sound device"); SleepMs(100)) {
    }
    EXPECT_EQ(ReadFile(dir_ / "stderr.txt"), "zebwin: no sound device: playing silently\n");
    EXPECT_TRUE(LogHas("audio: no sound device: playing silently\n"));
}

// A bad command line: one line naming the fault, exit code 2.
TEST_F(AppWindowTest, BadOptionsEndWithOneLineAndCode2) {
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--rotate", "180"}, "zebwin: --rotate: auto, 0, 90 or 270, not '180' (zebwin --help lists the options)\n"},
        {{"--nope"}, "zebwin: unknown option --nope (zebwin --help lists the options)\n"},
    };
    for (const auto& c : cases) {
        StartApp({}, c.args);
        int status = 0;
        ASSERT_TRUE(app_.Wait(kStartMs, &status)) << "the program did not end";
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_EQ(ReadFile(dir_ / "stderr.txt"), c.says);
    }
}

}  // namespace
