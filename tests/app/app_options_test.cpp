#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppOptions.h"
#include "host_keys.h"

namespace {

bool Parse(std::vector<const char*> args, AppOptions* out, std::string* error) {
    args.insert(args.begin(), "zebwin");
    return ParseAppOptions(static_cast<int>(args.size()), args.data(), out, error);
}

TEST(AppOptions, NoArgumentsKeepTheDefaults) {
    AppOptions o;
    std::string error;
    ASSERT_TRUE(Parse({}, &o, &error)) << error;
    EXPECT_FALSE(o.help);
    EXPECT_FALSE(o.headless);
    EXPECT_EQ(o.frames, 0);
    EXPECT_EQ(o.fps, 24);
    EXPECT_EQ(o.scale, 1);
    EXPECT_EQ(o.benchmark, 0);
    EXPECT_TRUE(o.cartridge.empty());
    EXPECT_TRUE(o.screenshot.empty());
    EXPECT_TRUE(o.keys.empty());
}

TEST(AppOptions, EveryOptionInBothSpellings) {
    AppOptions o;
    std::string error;
    ASSERT_TRUE(Parse({"--headless", "--frames", "120", "--screenshot=out.png", "--fps=60", "--scale", "3",
                       "--keys", "RIGHT@10-40", "--keys=0@50", "--benchmark", "1000", "game.wsc"},
                      &o, &error))
        << error;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 120);
    EXPECT_EQ(o.screenshot, "out.png");
    EXPECT_EQ(o.fps, 60);
    EXPECT_EQ(o.scale, 3);
    EXPECT_EQ(o.benchmark, 1000);
    EXPECT_EQ(o.cartridge, "game.wsc");
    ASSERT_EQ(o.keys.size(), 2u);
    EXPECT_EQ(o.keys[0].vk, HostVk::Right);
    EXPECT_EQ(o.keys[0].from, 10);
    EXPECT_EQ(o.keys[0].to, 40);
    EXPECT_EQ(o.keys[1].vk, HostVk::Digit0);
    EXPECT_EQ(o.keys[1].from, 50);
    EXPECT_EQ(o.keys[1].to, 50);

    ASSERT_TRUE(Parse({"--help"}, &o, &error));
    EXPECT_TRUE(o.help);
    ASSERT_TRUE(Parse({"--version"}, &o, &error));
    EXPECT_TRUE(o.version);
}

TEST(AppOptions, RangeLimitsAreInclusive) {
    AppOptions o;
    std::string error;
    ASSERT_TRUE(Parse({"--fps", "1", "--scale", "8"}, &o, &error)) << error;
    EXPECT_EQ(o.fps, 1);
    EXPECT_EQ(o.scale, 8);
    ASSERT_TRUE(Parse({"--fps", "240"}, &o, &error)) << error;
    EXPECT_EQ(o.fps, 240);
}

TEST(AppOptions, BadCommandLinesAreRefusedWithAReason) {
    const std::vector<std::vector<const char*>> bad = {
        {"--bogus"},
        {"-x"},
        {"--fps"},
        {"--fps", "0"},
        {"--fps", "241"},
        {"--fps", "24x"},
        {"--fps", "-5"},
        {"--fps", ""},
        {"--scale", "0"},
        {"--scale", "9"},
        {"--frames", "0"},
        {"--frames", "ten"},
        {"--benchmark", "0"},
        {"--screenshot"},
        {"--screenshot="},
        {"--headless=1"},
        {"--keys", "RIGHT"},
        {"--keys", "NOSUCHKEY@1"},
        {"--keys", "RIGHT@5-3"},
        {"--keys", "RIGHT@x"},
        {"--keys", "RIGHT@1,"},
        {"a.ws", "b.ws"},
    };
    for (const auto& args : bad) {
        AppOptions o;
        o.fps = 99;
        std::string error;
        std::string line;
        for (const char* a : args) line += std::string(a) + " ";
        EXPECT_FALSE(Parse(args, &o, &error)) << line;
        EXPECT_FALSE(error.empty()) << line;
        EXPECT_EQ(o.fps, 99) << "a refused command line must leave the options alone: " << line;
    }
}

TEST(AppOptions, KeyNamesMapToHostKeys) {
    struct Case {
        const char* name;
        uint32_t vk;
    };
    const Case cases[] = {
        {"UP", HostVk::Up},         {"down", HostVk::Down},       {"LEFT", HostVk::Left},
        {"Right", HostVk::Right},   {"ESCAPE", HostVk::Escape},   {"OK", HostVk::Return},
        {"STAR", HostVk::Multiply}, {"MINUS", HostVk::Subtract},  {"SPACE", HostVk::Space},
        {"0", HostVk::Digit0},      {"9", HostVk::Digit0 + 9},    {"F1", HostVk::F1},
        {"", 0},                    {"10", 0},                    {"NOPE", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(VirtualKeyFromName(c.name), c.vk) << c.name;
}

}  // namespace
