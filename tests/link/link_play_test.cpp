// zebwin processes joined by the serial cable on the loopback device: our
// pair of link cartridges played to the end, twice; and zebwin against a
// peer of the test's own that breaks the rules.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "LinkProtocol.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr int kFrameCycles = 159 * 256;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

int Lines(const std::string& text) { return CountOf(text, "\n"); }

// One zebwin, headless, its stderr in a file.
class Zebwin {
public:
    Zebwin(const fs::path& dir, const std::string& name, std::vector<std::string> args) : err_(dir / (name + ".err")) {
        args.insert(args.begin(), {ZEBWIN_PATH, "--headless", "--save-dir", (dir / name).string(), "--frame-hashes",
                                   (dir / (name + ".hashes")).string()});
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, ZEBWIN_PATH, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Zebwin() {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // The port a --link-listen 0 chose, from its first line; 0 if none came.
    int ListeningPort() const {
        static const std::regex line("listening on 127\\.0\\.0\\.1:([0-9]+)");
        for (int i = 0; i < 200; ++i) {
            std::smatch m;
            const std::string text = Stderr();
            if (std::regex_search(text, m, line)) return std::stoi(m[1]);
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return 0;
    }
    // The exit code; -1 (and the process killed) when it did not end in time.
    int Wait(int seconds = 60) {
        for (int i = 0; i < seconds * 20 && status_ < 0; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            else std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return status_;
    }
    std::string Stderr() const { return ReadFile(err_); }

private:
    fs::path err_;
    pid_t pid_ = -1;
    int status_ = -1;
};

class LinkPlay : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zeb_linkplay_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    static std::string Cart(const char* name) { return std::string(ZEB_CARTRIDGE_DIR) + "/" + name; }
    fs::path dir_;
};

// --- The pair of cartridges -------------------------------------------------

uint16_t Word(const std::string& s, size_t at) { return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); }
uint8_t Byte(const std::string& s, size_t at) { return uint8_t(s[at]); }

// Cycles from the start of the console's frame 0 by the cartridges' own
// clock (vertical blanks counted, the line read): frame 0 is lines 0-143,
// every later frame starts at line 144.
int64_t LinkTime(uint16_t frame, uint8_t line) {
    const int offset = frame == 0 ? line : (line - 144 + 159) % 159;
    return int64_t(frame) * kFrameCycles + offset * 256;
}

struct PairRun {
    std::string ping, echo;        // the battery files, results and logs
    std::string pingHashes, echoHashes;
};

struct PairCase {
    const char* what;
    const char* pingCart;
    const char* echoCart;
    bool pingListens;
    int delay;
    uint8_t speed;  // 0xB3's enable and speed bits
    int byteCycles;
};

void PrintTo(const PairCase& c, std::ostream* os) { *os << c.what; }

class LinkPair : public LinkPlay, public ::testing::WithParamInterface<PairCase> {
protected:
    PairRun Run(const std::string& name, const std::vector<std::string>& extra = {}) {
        const PairCase& c = GetParam();
        const fs::path dir = dir_ / name;
        fs::create_directories(dir);
        std::vector<std::string> common = {"--frames", "400", "--link-delay", std::to_string(c.delay)};
        common.insert(common.end(), extra.begin(), extra.end());
        const std::string listenCart = Cart(c.pingListens ? c.pingCart : c.echoCart);
        const std::string connectCart = Cart(c.pingListens ? c.echoCart : c.pingCart);
        std::vector<std::string> a = common, b = common;
        a.insert(a.end(), {"--link-listen", "0", listenCart});
        Zebwin listener(dir, c.pingListens ? "ping" : "echo", a);
        const int port = listener.ListeningPort();
        EXPECT_NE(port, 0) << listener.Stderr();
        b.insert(b.end(), {"--link", "127.0.0.1:" + std::to_string(port), connectCart});
        Zebwin connector(dir, c.pingListens ? "echo" : "ping", b);
        EXPECT_EQ(connector.Wait(), 0) << connector.Stderr();
        EXPECT_EQ(listener.Wait(), 0) << listener.Stderr();
        for (const Zebwin* z : {&listener, &connector}) {
            const std::string err = z->Stderr();
            EXPECT_EQ(CountOf(err, "link connected"), 1) << err;
            EXPECT_EQ(CountOf(err, "the other console plays another cartridge"), 1) << err;
        }
        PairRun r;
        const std::string pingName = fs::path(c.pingCart).stem().string();
        const std::string echoName = fs::path(c.echoCart).stem().string();
        r.ping = ReadFile(dir / "ping" / (pingName + ".sav"));
        r.echo = ReadFile(dir / "echo" / (echoName + ".sav"));
        r.pingHashes = ReadFile(dir / "ping.hashes");
        r.echoHashes = ReadFile(dir / "echo.hashes");
        return r;
    }
};

// Layouts: cartridges/include/linkping.inc and linkecho.inc.
TEST_P(LinkPair, EveryByteArrivesOnItsCycleAndASecondRunIsTheSame) {
    const PairCase& c = GetParam();
    constexpr int kCount = 32;
    const PairRun first = Run("first");
    ASSERT_EQ(first.ping.size(), 8192u);
    ASSERT_EQ(first.echo.size(), 8192u);
    const std::string& p = first.ping;
    const std::string& e = first.echo;

    EXPECT_EQ(Word(p, 0x00), 0xC0DE) << "the sending side ran to its end";
    EXPECT_EQ(Word(e, 0x00), 0xC0DE) << "the answering side ran to its end";
    EXPECT_EQ(Word(p, 0x02), kCount) << "replies right";
    EXPECT_EQ(Word(p, 0x04), 0) << "replies wrong";
    EXPECT_EQ(Word(p, 0x06), kCount) << "one send interrupt per byte";
    EXPECT_EQ(Word(p, 0x08), kCount + 1) << "one receive interrupt per reply and the report";
    EXPECT_EQ(Word(e, 0x02), kCount) << "bytes answered";
    const uint8_t on = c.speed;
    EXPECT_EQ(Byte(p, 0x0A), on | 0x04) << "enabled: the send buffer is empty";
    EXPECT_EQ(Byte(p, 0x0B), on) << "just written: busy";
    EXPECT_EQ(Byte(p, 0x0C), on | 0x05) << "in the receive handler: a byte waits";
    EXPECT_EQ(Byte(p, 0x0D), on | 0x04) << "read: nothing waits";
    EXPECT_EQ(Byte(e, 0x0A), on | 0x05);
    EXPECT_EQ(Byte(e, 0x0B), on | 0x04);
    EXPECT_EQ(Byte(e, 0x0C), on | 0x07) << "two bytes came in unread: overrun";
    EXPECT_EQ(Byte(e, 0x0D), 0x22) << "0xB1 holds the last of them";
    EXPECT_EQ(Byte(e, 0x0E), on | 0x06) << "reading does not clear the overrun";
    EXPECT_EQ(Byte(e, 0x0F), on | 0x04) << "bit 5 does";
    EXPECT_EQ(Byte(p, 0x0E), on | 0x07) << "the report came back";

    // Each byte reaches the other console `delay` frames after it left, on
    // the same cycle of the frame: a write takes a byte-time to go out, the
    // reader sees it within a few lines. The reply comes back alike.
    const int64_t oneWay = int64_t(c.delay) * kFrameCycles + c.byteCycles;
    for (int i = 0; i < kCount; ++i) {
        const size_t pl = 0x20 + 8 * size_t(i), el = 0x20 + 4 * size_t(i);
        const uint8_t sent = Byte(p, pl + 3);
        EXPECT_EQ(Byte(e, el + 3), sent) << "byte " << i << " arrived in order";
        EXPECT_EQ(Byte(p, pl + 7), uint8_t((sent ^ 0x5A) + 1)) << "reply " << i;
        const int64_t wrote = LinkTime(Word(p, pl), Byte(p, pl + 2));
        const int64_t seen = LinkTime(Word(e, el), Byte(e, el + 2));
        const int64_t back = LinkTime(Word(p, pl + 4), Byte(p, pl + 6));
        EXPECT_GE(seen - wrote, oneWay - 256) << "byte " << i;
        EXPECT_LE(seen - wrote, oneWay + 2 * 256) << "byte " << i;
        EXPECT_GE(back - wrote, 2 * oneWay - 256) << "reply " << i;
        EXPECT_LE(back - wrote, 2 * oneWay + 4 * 256) << "reply " << i;
    }
    EXPECT_EQ(Byte(e, 0x20 + 4 * kCount + 3), 0xF0) << "the burst's mark after the sequence";

    // The background shows the last byte each side received, so the
    // pictures follow the traffic.
    EXPECT_GT(Lines(first.pingHashes), 350);
    EXPECT_EQ(Lines(first.pingHashes), Lines(first.echoHashes));

    // Rewind held and run-ahead asked for change nothing while linked: frames
    // run again or ahead would split the two timelines.
    const PairRun second = Run("second", {"--run-ahead", "2", "--keys", "BACK@20-120"});
    EXPECT_EQ(second.ping, first.ping) << "results and every byte's timing";
    EXPECT_EQ(second.echo, first.echo);
    EXPECT_EQ(second.pingHashes, first.pingHashes) << "the same picture, frame after frame";
    EXPECT_EQ(second.echoHashes, first.echoHashes);
}

INSTANTIATE_TEST_SUITE_P(
    Cartridges, LinkPair,
    ::testing::Values(PairCase{"38400 baud, one frame apart", "linkping.ws", "linkecho.ws", true, 1, 0xC0, 800},
                      PairCase{"9600 baud, three frames apart", "linkpingslow.ws", "linkechoslow.ws", false, 3, 0x80,
                               3200}),
    [](const ::testing::TestParamInfo<PairCase>& param) { return param.index == 0 ? "Fast" : "SlowDelay3"; });

// --- A peer that breaks the rules -----------------------------------------

// The test's end of a TCP connection, with the program's own decoder.
class Peer {
public:
    ~Peer() { Close(); }
    bool Connect(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        struct sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return fd_ >= 0 && connect(fd_, reinterpret_cast<struct sockaddr*>(&a), sizeof a) == 0;
    }
    void Adopt(int fd) { fd_ = fd; }
    bool Send(const Bytes& bytes) {
        return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // The next message; false on the end of the stream, an error or no
    // message within the time.
    bool Next(LinkMessage* m, int ms = 10000) {
        std::string error;
        for (;;) {
            const LinkDecoder::Status s = decoder_.Next(m, &error);
            if (s == LinkDecoder::Status::Message) return true;
            if (s == LinkDecoder::Status::Error) return false;
            struct pollfd p = {fd_, POLLIN, 0};
            if (poll(&p, 1, ms) <= 0) return false;
            uint8_t buffer[4096];
            const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            decoder_.Feed(buffer, size_t(n));
        }
    }
    // True when the other end closed the connection within the time.
    bool SeesClose(int ms = 10000) {
        for (;;) {
            struct pollfd p = {fd_, POLLIN, 0};
            if (poll(&p, 1, ms) <= 0) return false;
            uint8_t buffer[4096];
            const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) return true;
        }
    }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    LinkDecoder decoder_;
};

Bytes HelloBytes(uint16_t version, uint8_t delay) {
    LinkHello h;
    h.version = version;
    h.delay = delay;
    h.model = 1;
    h.cartCrc = 0xDEADBEEF;
    h.cartSize = 1;
    Bytes b;
    EncodeHello(h, &b);
    return b;
}

// Plays the other console in lockstep for `frames` of the program's frames:
// our frame n goes once the program's frame n - delay came. Its byte 0x10
// at cycle 5000 of our frame 2 reaches the echo cartridge, whose answer is
// in the program's frame 2 + delay. False when the program did not play.
bool PlayAlong(Peer* peer, int delay, int frames, LinkMessage* answer) {
    LinkMessage m;
    if (!peer->Send(HelloBytes(kLinkVersion, uint8_t(delay))) || !peer->Next(&m) ||
        m.kind != LinkMessage::Kind::Hello)
        return false;
    auto ours = [peer](uint32_t n) {
        Bytes b;
        EncodeFrame(n, n == 2 ? std::vector<LinkByte>{{5000, 0x10}} : std::vector<LinkByte>{}, &b);
        return peer->Send(b);
    };
    for (int n = 0; n < delay; ++n)
        if (!ours(uint32_t(n))) return false;
    for (int got = 0; got < frames;) {
        if (!peer->Next(&m)) return false;
        if (m.kind != LinkMessage::Kind::Frame) continue;
        if (m.frame != uint32_t(got)) return false;
        if (got == 2 + delay) *answer = m;
        if (!ours(m.frame + uint32_t(delay))) return false;
        ++got;
    }
    return true;
}

struct Ending {
    const char* what;
    Bytes send;        // after the frames; nothing: the connection is closed
    const char* line;  // what the program says, once
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.what; }

class LinkPeerEnding : public LinkPlay, public ::testing::WithParamInterface<Ending> {};

TEST_P(LinkPeerEnding, TheProgramSaysSoOnceAndPlaysOn) {
    const Ending& e = GetParam();
    Zebwin z(dir_, "z", {"--frames", "200", "--link-listen", "0", Cart("linkecho.ws")});
    const int port = z.ListeningPort();
    ASSERT_NE(port, 0) << z.Stderr();
    {
        Peer peer;
        ASSERT_TRUE(peer.Connect(port));
        LinkMessage answer;
        ASSERT_TRUE(PlayAlong(&peer, 1, 20, &answer)) << z.Stderr();
        // The echo's answer: on the cycle the byte came plus its poll and a
        // byte-time, in the frame `delay` after ours.
        EXPECT_EQ(answer.frame, 3u);
        ASSERT_EQ(answer.bytes.size(), 1u);
        EXPECT_EQ(answer.bytes[0].value, uint8_t((0x10 ^ 0x5A) + 1));
        EXPECT_GE(answer.bytes[0].cycle, 5800u);
        EXPECT_LE(answer.bytes[0].cycle, 6100u);
        if (!e.send.empty()) {
            EXPECT_TRUE(peer.Send(e.send));
            EXPECT_TRUE(peer.SeesClose()) << "the program hung up";
        }
    }
    EXPECT_EQ(z.Wait(), 0) << z.Stderr();
    const std::string err = z.Stderr();
    EXPECT_EQ(CountOf(err, "link lost"), 1) << err;
    EXPECT_EQ(CountOf(err, std::string("zebwin: ") + e.line + "\n"), 1) << err;
    EXPECT_GT(Lines(ReadFile(dir_ / "z.hashes")), 150) << "the game went on unplugged";
}

INSTANTIATE_TEST_SUITE_P(
    Endings, LinkPeerEnding,
    ::testing::Values(
        Ending{"garbage", {0x7F, 'G', 'A', 'R', 'B', 'A', 'G', 'E'}, "link lost: a message of unknown type 127"},
        Ending{"an oversized message", {1, 0xFF, 0xFF, 0, 0},
               "link lost: a message of 65535 bytes, more than a frame can carry"},
        Ending{"a frame out of order", {1, 6, 0, 99, 0, 0, 0, 0, 0},
               "link lost: the other console's frame 99 came out of order"},
        Ending{"a bye", {3, 0, 0}, "link lost: the other console quit"},
        Ending{"a close", {}, "link lost: the other console closed the connection"}),
    [](const ::testing::TestParamInfo<Ending>& param) {
        std::string name;
        for (const char* c = param.param.what; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

// A listener turns strangers away and waits on for a console that fits.
TEST_F(LinkPlay, AListenerTurnsAwayWhatIsNotAConsoleThatFits) {
    // A mono console, so the peer's Color hello is a difference it reports.
    Zebwin z(dir_, "z", {"--frames", "100", "--model", "mono", "--link-listen", "0", Cart("linkecho.ws")});
    const int port = z.ListeningPort();
    ASSERT_NE(port, 0) << z.Stderr();
    const Bytes strangers[] = {
        {'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P', '/', '1', '.', '0', '\r', '\n', '\r', '\n'},
        HelloBytes(2, 1),
        HelloBytes(kLinkVersion, 2),
    };
    for (const Bytes& s : strangers) {
        Peer peer;
        ASSERT_TRUE(peer.Connect(port));
        ASSERT_TRUE(peer.Send(s));
        EXPECT_TRUE(peer.SeesClose()) << z.Stderr();
    }
    Peer peer;
    ASSERT_TRUE(peer.Connect(port));
    LinkMessage answer;
    ASSERT_TRUE(PlayAlong(&peer, 1, 10, &answer)) << z.Stderr();
    peer.Close();
    EXPECT_EQ(z.Wait(), 0) << z.Stderr();
    const std::string err = z.Stderr();
    EXPECT_NE(err.find("zebwin: link: turned a connection away: the other side is not a zebwin link\n"
                       "zebwin: link: turned a connection away: the other side speaks link protocol 2, this program 1\n"
                       "zebwin: link: turned a connection away: the other console uses --link-delay 2, this one 1; "
                       "both need the same\n"
                       "zebwin: link connected\n"
                       "zebwin: link: the other console is a WonderSwan Color, this one a WonderSwan\n"
                       "zebwin: link: the other console plays another cartridge\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(CountOf(err, "link lost"), 1) << err;
}

// A console that connects to a stranger plays on unplugged.
TEST_F(LinkPlay, AConnectorRefusedPlaysOnUnplugged) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<struct sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    socklen_t length = sizeof a;
    getsockname(listener, reinterpret_cast<struct sockaddr*>(&a), &length);
    Zebwin z(dir_, "z", {"--frames", "100", "--link", "127.0.0.1:" + std::to_string(ntohs(a.sin_port)),
                         Cart("linkecho.ws")});
    Peer peer;
    struct pollfd p = {listener, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    peer.Adopt(accept(listener, nullptr, nullptr));
    close(listener);
    ASSERT_TRUE(peer.Send({0x00, 0x01, 0x02, 0x03}));
    EXPECT_TRUE(peer.SeesClose());
    EXPECT_EQ(z.Wait(), 0) << z.Stderr();
    const std::string err = z.Stderr();
    EXPECT_EQ(CountOf(err, "zebwin: link refused: the other side is not a zebwin link; playing unplugged\n"), 1) << err;
    EXPECT_GT(Lines(ReadFile(dir_ / "z.hashes")), 80) << "the game ran";
}

}  // namespace
