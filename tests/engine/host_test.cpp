/*
 * Exercises the host layer piece by piece, from clock, memory and quit calls through scaling,
 * input scripts and command-line options to PNG files, sound probing and whole headless runs
 * through WinMain. Most tests feed a table of cases to one function and name the failing case with
 * SCOPED_TRACE. The clock, the posted quit code and the environment variables belong to the whole
 * process, so tests that change them reset or restore them. TempDirTest gives the file tests a
 * fresh folder each, and the last test ties script-free running, drawing and PNG output together.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "HostEntry.h"
#include "host_backend.h"
#include "host_keys.h"
#include "host_png.h"
#include "host_quit.h"
#include "host_scale.h"
#include "host_script.h"
#include "host_time.h"
#include "os_sys.h"

namespace {

class VirtualClockTest : public ::testing::Test {
protected:
    // UseVirtual takes milliseconds, so os_time_us() starts at 5000000 here, and time then moves
    // only by sleeping or by Advance.
    void SetUp() override { HostClock::UseVirtual(5000); }
    // The clock choice is static state, so it is put back for whichever test runs next.
    void TearDown() override { HostClock::UseReal(); }
};

TEST_F(VirtualClockTest, SleepTruncatesToWholeMilliseconds) {
    struct Case {
        int32_t us;
        // The fraction is dropped, not rounded: 41666 us sleeps 41 ms and loses 666 us. A negative
        // request counts as no sleep at all.
        uint32_t ms;
    } cases[] = {{999, 0}, {1000, 1}, {41666, 41}, {0, 0}, {-5000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.us);
        uint32_t before = os_time_us();
        os_sleep_us(c.us);
        EXPECT_EQ(HostClock::LastSleepMs(), c.ms);
        // Unsigned subtraction gives the right elapsed time even if the 32-bit reading wraps
        // between the two calls.
        EXPECT_EQ(os_time_us() - before, c.ms * 1000u);
    }
}

TEST_F(VirtualClockTest, MicrosecondsAreMillisecondsTimesAThousandIn32Bits) {
    EXPECT_EQ(os_time_us(), 5000000u);
    HostClock::SetVirtual(4294967);  // 4294967000 us, just before the wrap
    HostClock::Advance(1);
    EXPECT_EQ(os_time_us(), 704u);  // 4294968000 mod 2^32
}

TEST(RealClock, MovesForwardAndSleeps) {
    HostClock::UseReal();
    uint32_t before = os_time_us();
    os_sleep_us(3000);
    uint32_t after = os_time_us();
    // Readings are milliseconds times 1000 kept in 32 bits, so once the product
    // has wrapped a reading itself need not be a multiple of 1000; a
    // difference always is.
    EXPECT_EQ(uint32_t(after - before) % 1000u, 0u);
    // Each reading is cut down to a whole millisecond, so a 3000 us sleep may show up as only
    // 2000. The signed cast makes a clock that ran backwards fail instead of looking like a huge
    // step forward.
    EXPECT_GE(int32_t(after - before), 2000);  // at least the sleep, give or take a tick
}

TEST(OsMemory, Functions) {
    unsigned char block[8] = {1, 2, 3, 200, 5, 6, 7, 8};
    EXPECT_EQ(os_memchr(block, 200, sizeof block), block + 3);
    // -56 converted to unsigned char is 256 - 56 = 200, so this must find the same byte as the
    // call above.
    EXPECT_EQ(os_memchr(block, -56, sizeof block), block + 3) << "compared as unsigned bytes";
    // The 200 sits at index 3, and a length of 3 covers only indexes 0 to 2.
    EXPECT_EQ(os_memchr(block, 200, 3), nullptr);
    unsigned char other[8] = {1, 2, 3, 100, 5, 6, 7, 8};
    EXPECT_GT(os_memcmp(block, other, 8), 0) << "200 > 100 unsigned";
    EXPECT_EQ(os_memcmp(block, other, 3), 0);
    // Source and target overlap by three bytes. A correct move gives 1, 1, 2, 3, 200; a plain
    // forward byte copy would smear the first byte and leave 1 in block[4].
    os_memmove(block + 1, block, 4);
    EXPECT_EQ(block[4], 200);
    EXPECT_EQ(os_memset(block, 9, 2), block);
    EXPECT_EQ(block[1], 9);

    auto* zeroed = static_cast<unsigned char*>(os_calloc(16, 4));
    ASSERT_NE(zeroed, nullptr);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(zeroed[i], 0);
    zeroed = static_cast<unsigned char*>(os_realloc(zeroed, 128));
    ASSERT_NE(zeroed, nullptr);
    // Index 63 is the last byte of the old 64-byte block; the bytes beyond it have no defined
    // value after growing.
    EXPECT_EQ(zeroed[63], 0) << "realloc keeps the content";
    os_free(zeroed);
    // The true product is about twice SIZE_MAX, so it has to be detected before a wrapped size
    // reaches the allocator.
    EXPECT_EQ(os_calloc(SIZE_MAX / 2, 4), nullptr) << "an overflowing product is refused";

    EXPECT_GT(os_total_memory(), 0u);
    EXPECT_LE(os_free_memory(), os_total_memory());
}

TEST(OsQuit, PostsTheCodeForThePump) {
    // Drops any code left pending by an earlier test, which would otherwise be taken here.
    HostQuit::Reset();
    os_quit(5);
    int32_t code = 0;
    EXPECT_TRUE(HostQuit::Take(&code));
    EXPECT_EQ(code, 5);
    // Taking the code consumes it, so one os_quit is seen exactly once.
    EXPECT_FALSE(HostQuit::Take(&code));
}

TEST(HostScale, FitKeepsTheAspectAndCentres) {
    struct Case {
        int w, h;
        HostRect area;
    } cases[] = {
        {320, 240, {0, 0, 320, 240}},   {640, 480, {0, 0, 640, 480}},  {640, 300, {120, 0, 520, 300}},
        {320, 480, {0, 120, 320, 360}}, {1, 1, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // The tighter side sets the scale, and right and bottom are exclusive. For 640x300 the
        // height allows 300 / 240 = 1.25, so the width is 400 and the bars are (640 - 400) / 2 =
        // 120. In a 1x1 window the height would truncate to 0 but is kept at 1.
        HostRect a = HostScale::Fit(320, 240, c.w, c.h);
        EXPECT_EQ(a.left, c.area.left);
        EXPECT_EQ(a.top, c.area.top);
        EXPECT_EQ(a.right, c.area.right);
        EXPECT_EQ(a.bottom, c.area.bottom);
    }
}

// Whole multiples of the picture, centred; below one, the plain fit.
TEST(HostScale, FitWholeTakesTheLargestWholeMultipleThatFits) {
    struct Case {
        int pw, ph, w, h;
        HostRect area;
    } cases[] = {
        {224, 144, 320, 240, {48, 48, 272, 192}},      {224, 144, 640, 480, {96, 96, 544, 384}},
        {224, 144, 1024, 768, {64, 96, 960, 672}},     {224, 144, 671, 431, {111, 71, 559, 359}},
        {224, 144, 672, 432, {0, 0, 672, 432}},        {144, 224, 1024, 768, {296, 48, 728, 720}},
        {224, 144, 200, 100, {22, 0, 177, 100}},       {224, 144, 0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pw) + "x" + std::to_string(c.ph) + " in " + std::to_string(c.w) + "x" +
                     std::to_string(c.h));
        // A 671x431 window is one pixel short of three times 224x144, so the factor is 2: 448x288,
        // with left (671 - 448) / 2 = 111 and top (431 - 288) / 2 = 71. At 200x100 not even one
        // multiple fits, so the width becomes 224 * 100 / 144 = 155 and left is 22. An empty
        // window gives an empty area.
        const HostRect a = HostScale::FitWhole(c.pw, c.ph, c.w, c.h);
        EXPECT_EQ(a.left, c.area.left);
        EXPECT_EQ(a.top, c.area.top);
        EXPECT_EQ(a.right, c.area.right);
        EXPECT_EQ(a.bottom, c.area.bottom);
    }
}

TEST(HostScale, NearestSamplingWithBlackBars) {
    const uint32_t picture[2 * 2] = {1, 2, 3, 4};
    // Prefilled with a value that is not in the picture, so a bar pixel left unwritten shows up as
    // a mismatch.
    std::vector<uint32_t> window(6 * 3, 0xDEAD);
    HostRect area = HostScale::Fit(2, 2, 6, 3);  // 3 x 3 in the middle
    ASSERT_EQ(area.left, 1);
    // Window column x reads picture column (x - 1) * 2 / 3, so columns 1, 2, 3 read 0, 0, 1. Rows
    // follow the same pattern without the offset.
    HostScale::Nearest(picture, 2, 2, window.data(), 6, 3, 6, area);
    const std::vector<uint32_t> expected = {
        0, 1, 1, 2, 0, 0,  //
        0, 1, 1, 2, 0, 0,  //
        0, 3, 3, 4, 0, 0,
    };
    EXPECT_EQ(window, expected);
    int x = -1, y = -1;
    // The inverse of the sampling above: x is (3 - 1) * 2 / 3 = 1 and y is 2 * 2 / 3 = 1.
    HostScale::ToPicture(3, 2, area, 2, 2, &x, &y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    HostScale::ToPicture(0, 0, area, 2, 2, &x, &y);  // in the bar: clamped
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST(HostScript, ParsesItemsInFrameOrder) {
    HostScript script;
    std::string error;
    // Covers commas and spaces as separators, key names in either case and a hexadecimal key code.
    // Nine items give ten events, because a tap becomes a down in its frame and an up in the next
    // one: 5 and 6.
    ASSERT_TRUE(script.Parse("5:tap:return, 2:down:LEFT 9:move:3:4 9:press:5:6 10:release:5:6 3:up:0x41 12:close "
                             "1:down:numpad7 1:down:F1",
                             &error))
        << error;
    const auto& e = script.Events();
    ASSERT_EQ(e.size(), 10u);
    std::vector<std::pair<uint32_t, uint32_t>> frameAndMessage;
    for (const auto& event : e) frameAndMessage.emplace_back(event.frame, event.message);
    // Events are sorted by frame, and those of the same frame keep the order in which they were
    // written: numpad7 before F1 in frame 1, move before press in frame 9.
    EXPECT_EQ(frameAndMessage, (std::vector<std::pair<uint32_t, uint32_t>>{
                                   {1, HostMsg::KeyDown}, {1, HostMsg::KeyDown}, {2, HostMsg::KeyDown},
                                   {3, HostMsg::KeyUp}, {5, HostMsg::KeyDown}, {6, HostMsg::KeyUp},
                                   {9, HostMsg::MouseMove}, {9, HostMsg::LButtonDown}, {10, HostMsg::LButtonUp},
                                   {12, HostMsg::Close}}));
    EXPECT_EQ(e[0].wParam, 103u);
    EXPECT_EQ(e[1].wParam, 112u);
    EXPECT_EQ(e[2].wParam, HostVk::Left);
    EXPECT_EQ(e[3].wParam, 65u);
    EXPECT_EQ(e[4].wParam, HostVk::Return);
    EXPECT_EQ(e[7].lParam, HostMakePoint(5, 6));
}

TEST(HostScript, RejectsBadItemsAndKeepsWhatItHad) {
    // One fault per item: a frame that is no number, a missing key, an unknown key, a missing
    // coordinate, an unknown action, an argument to close, and a coordinate that is too large.
    const char* bad[] = {"x:down:A", "1:down", "1:down:NOSUCHKEY", "1:move:3", "1:jump:A", "1:close:2", "1:move:70000:1"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        HostScript script;
        script.KeyDown(0, 'A');
        std::string error;
        // The valid tap in front would add two events if items were applied as they are read. The
        // count must stay at the one event added beforehand, so a failed parse changes nothing.
        EXPECT_FALSE(script.Parse((std::string("4:tap:B ") + text).c_str(), &error));
        EXPECT_NE(error.find("bad input item"), std::string::npos);
        EXPECT_EQ(script.Events().size(), 1u);
    }
}

TEST(CommandLine, HostOptions) {
    CommandLine commandLine;
    HostOptions host;
    host.Register(&commandLine);
    bool fps = false;
    // This option takes no value, so the word after --fps in the arguments below stays a
    // positional one.
    commandLine.Add("fps", nullptr, "an application's own flag", [&](const char*, std::string*) {
        fps = true;
        return true;
    });
    // Mixes both ways of giving a value, a separate word and an equals sign, and puts options
    // after the positional argument.
    const char* argv[] = {"zebwin", "--headless", "--frames", "12", "--screenshot=out.png", "--fps",
                          "game.ws",  "--input",    "3:tap:A", "--trace"};
    std::string error;
    ASSERT_TRUE(commandLine.Parse(10, argv, &error)) << error;
    EXPECT_TRUE(host.headless);
    EXPECT_TRUE(fps);
    EXPECT_EQ(commandLine.positional, std::vector<std::string>{"game.ws"});
    HostInstance instance;
    // Parsing only fills the HostOptions; Apply is the step that carries them into the instance.
    // The single tap arrives there as two events.
    ASSERT_TRUE(host.Apply(&instance, &error)) << error;
    EXPECT_EQ(instance.backend, HostBackend::Headless);
    EXPECT_EQ(instance.frameLimit, 12);
    EXPECT_EQ(instance.screenshot, "out.png");
    EXPECT_TRUE(instance.trace);
    EXPECT_EQ(instance.script.Events().size(), 2u);
    EXPECT_NE(commandLine.Help("zebwin", "[cartridge]").find("--fps"), std::string::npos);
}

TEST(CommandLine, Errors) {
    struct Case {
        std::vector<const char*> args;
        const char* message;
    } cases[] = {
        {{"zebwin", "--nope"}, "unknown option --nope"},
        {{"zebwin", "--frames"}, "--frames needs N"},
        {{"zebwin", "--frames", "-3"}, "--frames: expected a whole number"},
        {{"zebwin", "--frames", "7x"}, "--frames: expected a whole number"},
        {{"zebwin", "--headless=1"}, "--headless takes no value"},
        {{"zebwin", "--input", "1:down:NOSUCH"}, "--input: bad input item"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        CommandLine commandLine;
        HostOptions host;
        host.Register(&commandLine);
        std::string error;
        EXPECT_FALSE(commandLine.Parse(int(c.args.size()), c.args.data(), &error));
        // rfind with position 0 can match only at the start, so this is a prefix test and the
        // message may go on with details.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
}

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/zeb_host_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    // rmdir removes only an empty folder, so the listed files go first. Names that were never
    // created, or are listed twice, merely make remove fail, which is ignored.
    void TearDown() override {
        for (const std::string& f : files) std::remove(f.c_str());
        rmdir(dir.c_str());
    }
    std::string File(const char* name) {
        files.push_back(dir + "/" + name);
        return files.back();
    }
    std::string dir;
    std::vector<std::string> files;
};

TEST_F(TempDirTest, PngRoundTrip) {
    // Three by two with unequal colour bytes, so swapped dimensions or swapped channels cannot
    // pass unnoticed.
    const uint32_t picture[3 * 2] = {0xFF0000, 0x00FF00, 0x0000FF, 0xF8FCF8, 0x000000, 0x123456};
    std::string path = File("shot.png");
    std::string error;
    ASSERT_TRUE(HostPng::Write(path.c_str(), picture, 3, 2, &error)) << error;
    std::vector<uint32_t> back;
    int w = 0, h = 0;
    ASSERT_TRUE(HostPng::Read(path.c_str(), &back, &w, &h, &error)) << error;
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(back, std::vector<uint32_t>(picture, picture + 6));
    // Write does not create missing folders itself; it fails and fills in the error.
    EXPECT_FALSE(HostPng::Write((dir + "/missing/x.png").c_str(), picture, 3, 2, &error));
    EXPECT_FALSE(error.empty());
}

// A dead sound server's socket makes the sound libraries fall through to
// probes that fail loudly; none of that may reach the user.
TEST_F(TempDirTest, SoundProbeWithAStaleServerSocketPrintsNothing) {
    std::string pulse = dir + "/pulse";
    ASSERT_EQ(mkdir(pulse.c_str(), 0700), 0);
    std::string socketFile = pulse + "/native";
    // An ordinary file under the socket's name: it exists, but connecting to it must fail.
    std::FILE* f = std::fopen(socketFile.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // SDL_AUDIODRIVER could force one driver and PULSE_SERVER could point elsewhere, and either
    // would bypass the prepared folder. Both are unset for the probe, and the set flag tells an
    // unset variable from an empty one when restoring.
    struct SavedEnv {
        const char* name;
        bool set;
        std::string value;
    } saved[] = {{"XDG_RUNTIME_DIR", false, ""}, {"SDL_AUDIODRIVER", false, ""}, {"PULSE_SERVER", false, ""}};
    for (SavedEnv& e : saved) {
        const char* v = std::getenv(e.name);
        e.set = v != nullptr;
        if (v) e.value = v;
        unsetenv(e.name);
    }
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);

    ::testing::internal::CaptureStderr();
    std::unique_ptr<HostBackendImpl> sdl(HostBackendImpl::CreateSdl());
    // Either result is accepted, so the test also works on a machine without sound; only the
    // printed text counts.
    uint32_t device = sdl->OpenAudio();
    if (device) sdl->CloseAudio(device);
    sdl->Shutdown();
    // Shows that stderr works again after the probe: if it were left silenced, this line would be
    // missing from the capture.
    std::fprintf(stderr, "after\n");
    std::string printed = ::testing::internal::GetCapturedStderr();

    for (const SavedEnv& e : saved) {
        if (e.set)
            setenv(e.name, e.value.c_str(), 1);
        else
            unsetenv(e.name);
    }
    std::remove(socketFile.c_str());
    rmdir(pulse.c_str());
    EXPECT_EQ(printed, "after\n");
}

TEST_F(TempDirTest, ScreenshotHoldsTheLastPresentedPicture) {
    // A scripted headless run whose application paints the top-left pixel red.
    struct PaintApp : Engine {
        explicit PaintApp(const HostContext& c) : Engine(c) {}
        int Init() override { SetFrameRate(24); return 0; }
        void Exit() override {}
        void FrameStart() override {}
        void FrameEnd() override {}
        void Logic() override {}
        void Update() override {}
        // 0xF800 is full red in 5-6-5 format. Its five bits land in the top of the 8-bit channel
        // with the low bits left zero, hence 0xF80000 and not 0xFF0000 in the file.
        void Render() override { HostDisplay::GetTarget(display)[0] = 0xF800; }
    };
    HostInstance instance;
    instance.backend = HostBackend::Headless;
    instance.frameLimit = 2;
    instance.screenshot = File("screen.png");
    instance.createApp = [](const HostContext& c) -> Engine* { return new PaintApp(c); };
    ASSERT_EQ(WinMain(&instance, nullptr, "", 1), 0);
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    std::string error;
    ASSERT_TRUE(HostPng::Read(instance.screenshot.c_str(), &pixels, &w, &h, &error)) << error;
    // Fatal checks, because the pixel reads below rely on the picture having this size.
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 240);
    EXPECT_EQ(pixels[0], 0xF80000u);
    EXPECT_EQ(pixels[1], 0u);

    // A folder that is not there is made; one under a plain file cannot be.
    instance.screenshot = dir + "/new/folder/screen.png";
    EXPECT_EQ(WinMain(&instance, nullptr, "", 1), 0);
    EXPECT_TRUE(HostPng::Read(instance.screenshot.c_str(), &pixels, &w, &h, &error)) << error;
    instance.screenshot = File("screen.png") + "/dir.png";
    EXPECT_EQ(WinMain(&instance, nullptr, "", 1), 1) << "a screenshot that cannot be written fails the run";
    HostClock::UseReal();
}

}  // namespace
