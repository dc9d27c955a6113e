// The link's wire format and its options, without sockets.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "ConfigFile.h"
#include "InputMap.h"
#include "LinkProtocol.h"
#include "LinkSession.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds the bytes of a hello that the decoder accepts, for other tests to start from. Passing 2
// as the version gives one that must be refused.
Bytes Hello(uint16_t version = kLinkVersion, uint8_t delay = 1) {
    LinkHello h;
    h.version = version;
    h.delay = delay;
    h.model = 1;
    h.cartCrc = 0x12345678;
    h.cartSize = 0x10000;
    Bytes out;
    EncodeHello(h, &out);
    return out;
}

Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Feeds everything, `piece` bytes at a time, draining after each piece.
struct Decoded {
    std::vector<LinkMessage> messages;
    std::string error;
    size_t mostBuffered = 0;
};

// Stops feeding once Next has set an error, so messages holds what was accepted before it. A piece
// of 0 would never advance the loop.
Decoded Decode(const Bytes& bytes, size_t piece) {
    Decoded d;
    LinkDecoder decoder;
    for (size_t at = 0; at < bytes.size() && d.error.empty(); at += piece) {
        decoder.Feed(bytes.data() + at, std::min(piece, bytes.size() - at));
        // Measured after Feed and before Next takes messages out, which is when the buffer is
        // fullest.
        d.mostBuffered = std::max(d.mostBuffered, decoder.Buffered());
        LinkMessage m;
        LinkDecoder::Status s;
        while ((s = decoder.Next(&m, &d.error)) == LinkDecoder::Status::Message) d.messages.push_back(m);
    }
    return d;
}

TEST(LinkProtocol, MessagesComeOutWholeHoweverTheStreamIsCut) {
    // Two bytes share cycle 800, so equal cycles count as in order and both must arrive in the
    // order they were sent.
    const std::vector<LinkByte> bytes = {{0, 0x00}, {800, 0xFF}, {800, 0x5A}, {40703, 0x80}};
    Bytes stream = Hello();
    EncodeFrame(0, {}, &stream);
    EncodeFrame(1, bytes, &stream);
    EncodeEmpty(LinkType::Keepalive, &stream);
    EncodeEmpty(LinkType::Bye, &stream);
    // Single bytes split every header and payload, 2 and 7 cut at shifting places, and the full
    // size hands over five messages in one Feed.
    for (size_t piece : {size_t(1), size_t(2), size_t(7), stream.size()}) {
        const Decoded d = Decode(stream, piece);
        ASSERT_EQ(d.error, "") << piece;
        ASSERT_EQ(d.messages.size(), 5u) << piece;
        EXPECT_EQ(d.messages[0].kind, LinkMessage::Kind::Hello);
        EXPECT_EQ(d.messages[0].hello.model, 1);
        EXPECT_EQ(d.messages[0].hello.cartCrc, 0x12345678u);
        EXPECT_EQ(d.messages[0].hello.cartSize, 0x10000u);
        EXPECT_EQ(d.messages[1].kind, LinkMessage::Kind::Frame);
        EXPECT_TRUE(d.messages[1].bytes.empty());
        EXPECT_EQ(d.messages[2].frame, 1u);
        EXPECT_EQ(d.messages[2].bytes, bytes);
        EXPECT_EQ(d.messages[3].kind, LinkMessage::Kind::Keepalive);
        EXPECT_EQ(d.messages[4].kind, LinkMessage::Kind::Bye);
    }
}

TEST(LinkProtocol, WhatTheOtherSideMustNotSend) {
    // A frame message with a given header and payload after a good hello.
    auto frame = [](uint16_t length, Bytes payload) {
        // A type byte, then the payload length with its low byte first: 1291 is 0x050B and goes
        // out as 0B 05. The length is given apart from the payload, so a case can declare more
        // than it sends.
        Bytes b = {static_cast<uint8_t>(LinkType::Frame), uint8_t(length), uint8_t(length >> 8)};
        return Cat(Cat(Hello(), b), payload);
    };
    const Bytes full256 = [] {
        std::vector<LinkByte> many(kLinkMaxBytesPerFrame, LinkByte{5, 1});
        Bytes b = Hello();
        EncodeFrame(0, many, &b);
        return b;
    }();
    struct Case {
        const char* what;
        Bytes stream;
        const char* error;  // empty: accepted
    };
    // A frame payload is a 4-byte frame number, a 2-byte count and 5 bytes per entry: a 4-byte
    // cycle and the value. Count and cycle have their low byte first. Count 2 needs 6 + 2 * 5 = 16
    // bytes, so a length of 11 is refused; the cycle bytes 0, 0, 0, 4 are 4 << 24 = 67108864. The
    // cases with an empty frame payload expect the error from the length alone.
    const Case cases[] = {
        {"an HTTP request", {'G', 'E', 'T', ' ', '/'}, "the other side is not a zebwin link"},
        {"a wrong first byte alone", {'Z', 'W', 'X'}, "the other side is not a zebwin link"},
        {"another version", Hello(2), "the other side speaks link protocol 2, this program 1"},
        {"an unknown type", Cat(Hello(), {9, 0, 0}), "a message of unknown type 9"},
        {"a keepalive with a payload", Cat(Hello(), {2, 1, 0, 0}), "an empty message of 1 bytes"},
        {"a frame too large to carry", frame(6 + 5 * 257, {}), "a message of 1291 bytes, more than a frame can carry"},
        {"the largest length", frame(0xFFFF, {}), "a message of 65535 bytes, more than a frame can carry"},
        {"a frame too short", frame(5, {0, 0, 0, 0, 0}), "a frame message of 5 bytes"},
        {"a count its length does not hold", frame(11, {0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1}),
         "a frame message whose length does not match its byte count"},
        {"more bytes than a frame carries", frame(11, {0, 0, 0, 0, 0x01, 0x01, 0, 0, 0, 0, 1}),
         "257 bytes in one frame, more than 256"},
        {"bytes out of order", frame(16, {0, 0, 0, 0, 2, 0, 9, 0, 0, 0, 1, 8, 0, 0, 0, 2}),
         "bytes out of order in a frame"},
        {"a cycle past any frame", frame(11, {0, 0, 0, 0, 1, 0, 0, 0, 0, 4, 1}),
         "a byte at cycle 67108864, later than any frame lasts"},
        {"the most a frame carries", full256, ""},
    };
    for (const Case& c : cases) {
        // Pieces of 3 bytes keep the limit below tight: 3 of header, 6 + 5 * 256 = 1286 of payload
        // and one more piece make 1292.
        const Decoded d = Decode(c.stream, 3);
        EXPECT_EQ(d.error, c.error) << c.what;
        // Refused from the header: never more than the largest message and
        // a piece are kept.
        EXPECT_LE(d.mostBuffered, 3u + 6u + 5u * kLinkMaxBytesPerFrame + 3u) << c.what;
    }
}

TEST(LinkProtocol, AnErrorStaysAndNothingMoreIsTaken) {
    LinkDecoder decoder;
    const Bytes bad = {'X'};
    decoder.Feed(bad.data(), bad.size());
    LinkMessage m;
    std::string error;
    EXPECT_EQ(decoder.Next(&m, &error), LinkDecoder::Status::Error);
    // A valid hello after the failure must not revive the decoder: Feed drops it, which leaves
    // Buffered at 0.
    const Bytes good = Hello();
    decoder.Feed(good.data(), good.size());
    EXPECT_EQ(decoder.Buffered(), 0u);
    // Cleared so that the last check proves the second Next writes the message again, not that the
    // first text survived.
    error.clear();
    EXPECT_EQ(decoder.Next(&m, &error), LinkDecoder::Status::Error);
    EXPECT_EQ(error, "the other side is not a zebwin link");
}

TEST(LinkOptions, Addresses) {
    struct Case {
        const char* text;
        bool hostOptional, anyPort;
        const char* host;  // null: refused
        uint16_t port;
    };
    const Case cases[] = {
        {"5000", true, true, "127.0.0.1", 5000},
        {"0", true, true, "127.0.0.1", 0},
        {"0.0.0.0:5000", true, true, "0.0.0.0", 5000},
        {"[::1]:65535", false, false, "::1", 65535},
        {"example.org:7", false, false, "example.org", 7},
        {"5000", false, false, nullptr, 0},
        {"host:0", false, false, nullptr, 0},
        {"host:65536", false, false, nullptr, 0},
        {"host:", false, false, nullptr, 0},
        {":5000", false, false, nullptr, 0},
        {"::1:5000", false, false, nullptr, 0},
        {"[::1]5000", false, false, nullptr, 0},
        {"host:12a", false, false, nullptr, 0},
    };
    for (const Case& c : cases) {
        std::string host, error;
        // No case expects 1234, so a successful parse that left port unwritten would show, even
        // where the expected port is 0.
        uint16_t port = 1234;
        const bool ok = ParseLinkAddress(c.text, c.hostOptional, c.anyPort, &host, &port, &error);
        EXPECT_EQ(ok, c.host != nullptr) << c.text << ": " << error;
        if (ok && c.host) {
            EXPECT_EQ(host, c.host) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        } else {
            EXPECT_FALSE(error.empty()) << c.text;
        }
    }
}

// The settings sit at the top of zebwin.ini, before the key sections; the
// command line wins over them.
TEST(LinkOptions, SettingsFillWhatTheCommandLineLeft) {
    // mkdtemp replaces the X characters in place, so this must be a writable array.
    char dir[] = "/tmp/zeb_link_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string ini = std::string(dir) + "/zebwin.ini";
    struct Case {
        const char* text;
        std::string listen, connect;
        int delay;
        std::vector<std::string> problems;
    };
    // A refused value leaves the default, so the delay stays 1 after 31, and one bad setting does
    // not hide the next: the fourth case reports both. In the last case link stands under
    // [keyboard] and is not taken as a link setting.
    const Case cases[] = {
        {"link = 10.0.0.2:5000\nlink_delay = 4\n[keyboard]\na = K\n", "", "10.0.0.2:5000", 4, {}},
        {"link_listen = 0.0.0.0:5000\n", "0.0.0.0:5000", "", 1, {}},
        {"link_listen = 1\nlink = h:2\n", "", "", 1, {"link_listen and link exclude each other; neither is used"}},
        {"link = nowhere\nlink_delay = 31\n", "", "", 1,
         {"link: expected HOST:PORT, got 'nowhere'", "link_delay: a number from 1 to 30, not '31'"}},
        {"[keyboard]\nlink = h:2\n", "", "", 1, {}},
    };
    for (const Case& c : cases) {
        // The temporary stream truncates the file and closes it at the end of the statement, so
        // LoadSettings reads this case's text and nothing of the one before.
        std::ofstream(ini) << c.text;
        LinkOptions options;
        std::vector<std::string> problems;
        options.LoadSettings(ini, &problems);
        EXPECT_EQ(options.listen, c.listen) << c.text;
        EXPECT_EQ(options.connect, c.connect) << c.text;
        EXPECT_EQ(options.delay, c.delay) << c.text;
        EXPECT_EQ(problems, c.problems) << c.text;
    }

    std::ofstream(ini) << "link = h:2\nlink_delay = 5\n";
    CommandLine line;
    LinkOptions options;
    // The order matters: Register ties the options to the parser, Parse fills them, and
    // LoadSettings comes last so that it can leave alone what was given.
    options.Register(&line);
    const char* args[] = {"zebwin", "--link-listen", "6000", "--link-delay=2"};
    std::string error;
    ASSERT_TRUE(line.Parse(4, args, &error)) << error;
    std::vector<std::string> problems;
    options.LoadSettings(ini, &problems);
    EXPECT_EQ(options.listen, "6000");
    // The file's link = h:2 is dropped because listen was given; taking it would set both and fail
    // Check below.
    EXPECT_EQ(options.connect, "");
    EXPECT_EQ(options.delay, 2);
    EXPECT_TRUE(options.Check(&error));

    // [settings] is read the same; the command line still wins.
    std::ofstream(ini) << "[settings]\nlink_listen = 7000\nlink_delay = 4\n";
    LinkOptions fromSettings;
    fromSettings.LoadSettings(ini, &problems);
    EXPECT_EQ(fromSettings.listen, "7000");
    EXPECT_EQ(fromSettings.delay, 4);
    EXPECT_TRUE(problems.empty());

    // The rest of the file's reader leaves the link's settings to it and
    // still reports others.
    InputMap map;
    IniSettings settings;
    std::vector<std::string> mapProblems;
    LoadConfigText("link = h:2\nlink_listen = 1\nlink_delay = 3\nlinky = 1\n[settings]\nlink = h:3\n", &map,
                   &settings, &mapProblems);
    EXPECT_EQ(mapProblems,
              std::vector<std::string>{"4: section [] is not [keyboard], [controller] or [settings]"});

    unlink(ini.c_str());
    rmdir(dir);
}

TEST(LinkOptions, CommandLineValues) {
    struct Case {
        std::vector<const char*> args;
        bool parses, checks;
    };
    // Parse judges each value alone, so it refuses a --link without a host and a delay outside 1
    // to 30. Listening and connecting together get through Parse, and Check refuses the pair.
    const Case cases[] = {
        {{"--link", "127.0.0.1:5000"}, true, true},
        {{"--link-listen", "5000", "--link-delay", "30"}, true, true},
        {{"--link-listen", "5000", "--link", "h:1"}, true, false},
        {{"--link", "5000"}, false, false},
        {{"--link-delay", "0"}, false, false},
        {{"--link-delay", "31"}, false, false},
        {{"--link-delay", "x"}, false, false},
    };
    for (const Case& c : cases) {
        CommandLine line;
        LinkOptions options;
        options.Register(&line);
        std::vector<const char*> args = c.args;
        // Parse takes the program name first, as in argv. Only the copy changes, so c.args[0]
        // still names the option in the failure text.
        args.insert(args.begin(), "zebwin");
        std::string error;
        const bool parsed = line.Parse(static_cast<int>(args.size()), args.data(), &error);
        EXPECT_EQ(parsed, c.parses) << c.args[0] << " " << c.args[1];
        if (parsed) {
            EXPECT_EQ(options.Check(&error), c.checks) << c.args[0] << " " << c.args[1];
        }
    }
}

}  // namespace
