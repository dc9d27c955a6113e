/*
 * Tests how command lines turn into option values, refusals and scripted key events, without
 * opening a window. Most tests go through Parse, which registers the host and application options
 * on one command line, parses it and then runs the checks that need the finished result. The
 * remaining tests call the scale and key name helpers directly with tables of inputs and expected
 * results.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppOptions.h"
#include "CommandLine.h"
#include "HostEntry.h"
#include "host_keys.h"
#include "ws.h"

namespace {

// Holds the parser together with the option objects registered on it, so one object per command
// line keeps cases independent.
struct Parsed {
    CommandLine line;
    HostOptions host;
    AppOptions app;
    std::string error;
    bool ok = false;
};

// Registration comes first, so that the parser knows the options of both groups. args is taken by
// value because the program name is inserted in front, as in a real argv.
void Parse(std::vector<const char*> args, Parsed* p) {
    p->host.Register(&p->line);
    p->app.Register(&p->line);
    args.insert(args.begin(), "zebwin");
    // The steps stop at the first failure, which leaves its reason in error; the later checks then
    // do not run.
    p->ok = p->line.Parse(static_cast<int>(args.size()), args.data(), &p->error) &&
            CheckPositional(p->line.positional, &p->error) && p->app.Check(&p->error);
}

TEST(AppOptions, NoArgumentsKeepTheDefaults) {
    Parsed p;
    Parse({}, &p);
    // Stops the test here on failure, since the option values mean little after a refused line.
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_FALSE(p.app.version);
    EXPECT_EQ(p.app.fps, 75);
    EXPECT_EQ(p.app.scale, 1);
    EXPECT_EQ(p.app.benchmark, 0);
    EXPECT_FALSE(p.app.drawEveryFrame);
    EXPECT_TRUE(p.app.keys.empty());
    EXPECT_TRUE(p.line.positional.empty());
}

TEST(AppOptions, EveryOptionInBothSpellings) {
    Parsed p;
    // Mixes "--name value" with "--name=value" and gives --keys twice, whose entries must add up
    // in order. --draw-every-frame is accepted here because --benchmark is present; alone it is
    // refused.
    Parse({"--headless", "--frames", "120", "--screenshot=out.png", "--fps=60", "--scale", "3", "--keys",
           "RIGHT@10-40", "--keys=0@50", "--benchmark", "1000", "--draw-every-frame", "--version", "game.wsc"},
          &p);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_TRUE(p.host.headless);
    EXPECT_EQ(p.host.frames, 120);
    EXPECT_EQ(p.host.screenshot, "out.png");
    EXPECT_TRUE(p.app.version);
    EXPECT_EQ(p.app.fps, 60);
    EXPECT_EQ(p.app.scale, 3);
    EXPECT_EQ(p.app.benchmark, 1000);
    EXPECT_TRUE(p.app.drawEveryFrame);
    ASSERT_EQ(p.line.positional.size(), 1u);
    EXPECT_EQ(p.line.positional[0], "game.wsc");
    ASSERT_EQ(p.app.keys.size(), 2u);
    EXPECT_EQ(p.app.keys[0].vk, HostVk::Right);
    EXPECT_EQ(p.app.keys[0].from, 10);
    EXPECT_EQ(p.app.keys[0].to, 40);
    EXPECT_EQ(p.app.keys[1].vk, HostVk::Digit0);
    EXPECT_EQ(p.app.keys[1].from, 50);
    // A key without a range is held for a single frame, so first and last are equal.
    EXPECT_EQ(p.app.keys[1].to, 50);
}

// The neighbours just outside, 0 and 241 for --fps and 0 and 9 for --scale, are among the refused
// lines of the next test.
TEST(AppOptions, RangeLimitsAreInclusive) {
    Parsed low, high;
    Parse({"--fps", "1", "--scale", "1"}, &low);
    Parse({"--fps", "240", "--scale", "8"}, &high);
    ASSERT_TRUE(low.ok) << low.error;
    ASSERT_TRUE(high.ok) << high.error;
    EXPECT_EQ(low.app.fps, 1);
    EXPECT_EQ(high.app.fps, 240);
    EXPECT_EQ(high.app.scale, 8);
}

TEST(AppOptions, BadCommandLinesAreRefusedWithAReason) {
    // Covers unknown options, missing or malformed values, values outside the range, flags given a
    // value, a reversed key range and two cartridges. Frame 2147483647 is refused as well: a key
    // is released one frame after its last, and that number has no successor in a 32-bit int.
    const std::vector<std::vector<const char*>> bad = {
        {"--bogus"},          {"-x"},
        {"--fps"},            {"--fps", "0"},
        {"--fps", "241"},     {"--fps", "24x"},
        {"--fps", "-5"},      {"--fps", ""},
        {"--fps", " 5"},      {"--scale", "0"},
        {"--scale", "9"},     {"--benchmark", "0"},
        {"--version=1"},      {"--keys", "RIGHT"},
        {"--keys", "NOSUCHKEY@1"}, {"--keys", "RIGHT@5-3"},
        {"--keys", "RIGHT@x"}, {"--keys", "RIGHT@1,"},
        {"--keys", "RIGHT@2147483647"}, {"a.ws", "b.ws"},
        {"--model", "wsc"},   {"--model"},
        {"--integer-scale=2"},
        {"--draw-every-frame"},       {"--draw-every-frame=1", "--benchmark", "5"},
    };
    for (const auto& args : bad) {
        Parsed p;
        Parse(args, &p);
        // Joins the arguments so that a failure names the command line that caused it.
        std::string line;
        for (const char* a : args) line += std::string(a) + " ";
        EXPECT_FALSE(p.ok) << line;
        EXPECT_FALSE(p.error.empty()) << line;
    }
}

TEST(AppOptions, ModelAndIntegerScale) {
    // Without --model the field stays -1, which keeps "not given" apart from an explicit choice.
    // Names are tried in lower and upper case.
    const struct {
        std::vector<const char*> args;
        int model;
        bool integer;
    } cases[] = {
        {{}, -1, false},
        {{"--model", "mono"}, WS_MODEL_MONO, false},
        {{"--model=COLOR", "--integer-scale"}, WS_MODEL_COLOR, true},
        {{"--model", "auto"}, WS_MODEL_AUTO, false},
    };
    for (const auto& c : cases) {
        Parsed p;
        Parse(c.args, &p);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.app.play.model, c.model);
        EXPECT_EQ(p.app.play.integerScale, c.integer);
    }
}

// The window must fit the desktop: the largest scale up to the one asked.
TEST(AppOptions, ScaleThatFitsTheDesktop) {
    // The base window is 320 x 240 and the tighter side decides: 1920 x 1080 holds 6 widths but 4
    // heights, so 4. One pixel too few, 959 instead of 960, drops 3 to 2. A desktop smaller than
    // the base window still gives 1, and a huge one gives no more than was asked.
    const struct {
        int asked, desktopWidth, desktopHeight, scale;
    } cases[] = {
        {4, 1024, 768, 3}, {3, 960, 720, 3}, {3, 959, 720, 2}, {8, 1920, 1080, 4},
        {2, 300, 200, 1},  {1, 100, 100, 1}, {8, 3840, 2160, 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScaleThatFits(c.asked, 320, 240, c.desktopWidth, c.desktopHeight), c.scale)
            << c.asked << " on " << c.desktopWidth << "x" << c.desktopHeight;
}

TEST(AppOptions, HeldKeysBecomeKeyMessagesAroundTheirFrames) {
    Parsed p;
    Parse({"--keys", "RIGHT@10-40,0@50"}, &p);
    ASSERT_TRUE(p.ok) << p.error;
    HostInstance instance;
    p.app.Apply(&instance);
    struct Expected {
        uint32_t frame, message;
        uintptr_t vk;
    };
    // The release comes on the frame after the last held one: 10-40 goes down at 10 and up at 41,
    // and the single frame 50 goes up at 51.
    const Expected expected[] = {
        {10, HostMsg::KeyDown, HostVk::Right},
        {41, HostMsg::KeyUp, HostVk::Right},
        {50, HostMsg::KeyDown, HostVk::Digit0},
        {51, HostMsg::KeyUp, HostVk::Digit0},
    };
    const auto& events = instance.script.Events();
    // Must stop the test on a wrong count, because the loop below indexes four events.
    ASSERT_EQ(events.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(events[i].frame, expected[i].frame) << i;
        EXPECT_EQ(events[i].message, expected[i].message) << i;
        EXPECT_EQ(events[i].wParam, expected[i].vk) << i;
    }
}

TEST(AppOptions, KeyNamesMapToHostKeys) {
    struct Case {
        const char* name;
        uint32_t vk;
    };
    // Names match in either case, and 0 stands for an unknown name. "10" checks that only a single
    // digit names a digit key, and the empty name must not match anything.
    const Case cases[] = {
        {"UP", HostVk::Up},         {"down", HostVk::Down},      {"LEFT", HostVk::Left},
        {"Right", HostVk::Right},   {"ESCAPE", HostVk::Escape},  {"OK", HostVk::Return},
        {"STAR", HostVk::Multiply}, {"MINUS", HostVk::Subtract}, {"SPACE", HostVk::Space},
        {"0", HostVk::Digit0},      {"9", HostVk::Digit0 + 9},   {"F1", HostVk::F1},
        {"", 0},                    {"10", 0},                   {"NOPE", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(VirtualKeyFromName(c.name), c.vk) << c.name;
}

}  // namespace
