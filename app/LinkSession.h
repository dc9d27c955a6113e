// The serial cable between two zebwin programs, over TCP, in lockstep: a
// byte that leaves this console at cycle T of frame F arrives at the other
// one at cycle T of its frame F + delay, and the other way round. A frame
// runs only once the other console's bytes for it are here, so a slow side
// makes both wait and two runs with the same input give the same frames.
//
// One thread, non-blocking sockets: a frame's traffic is a few bytes, the
// application polls at least once per engine frame, and nothing then needs
// a lock. The only waits are bounded poll() calls the application asks for.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "LinkProtocol.h"

class CommandLine;

constexpr int kLinkMaxDelay = 30;
// Silence after which the other console counts as gone.
constexpr uint32_t kLinkSilenceMs = 10000;
constexpr uint32_t kLinkKeepaliveMs = 1000;

// --link-listen [HOST:]PORT, --link HOST:PORT, --link-delay N; the same as
// link_listen, link and link_delay at the top of zebwin.ini, which count
// where the command line says nothing.
struct LinkOptions {
    std::string listen;
    std::string connect;
    int delay = 1;

    bool Wanted() const { return !listen.empty() || !connect.empty(); }
    void Register(CommandLine* commandLine);
    // After the command line. Each bad setting is described in problems
    // ("link: why") and left out.
    void LoadSettings(const std::string& iniPath, std::vector<std::string>* problems);
    // Listening and connecting at once is a usage error.
    bool Check(std::string* error) const;

private:
    bool addressGiven_ = false;
    bool delayGiven_ = false;
};

// HOST:PORT, HOST a name, an IPv4 address or an IPv6 one in brackets. A text
// without a colon is a port alone when `hostOptional` (HOST is then
// 127.0.0.1); port 0 only when `anyPort`.
bool ParseLinkAddress(const std::string& text, bool hostOptional, bool anyPort, std::string* host, uint16_t* port,
                      std::string* error);

class LinkSession {
public:
    LinkSession() = default;
    ~LinkSession();
    LinkSession(const LinkSession&) = delete;
    LinkSession& operator=(const LinkSession&) = delete;

    // Opens the listening socket or starts connecting. False, with the
    // reason, when the address is bad or cannot be listened on.
    bool Start(const LinkOptions& options, std::string* error);
    // What the other console is told about this one.
    void SetIdentity(uint8_t model, uint32_t cartCrc, uint32_t cartSize);
    // Accepts, connects, reads, writes, keeps alive; never waits.
    void Poll();
    // Waits up to `ms` of real time for the network, then polls. False when
    // a signal cut the wait short (the program is asked to end).
    bool Wait(int ms);
    // Says goodbye and closes; the link is unplugged from then on.
    void Close();

    // Not linked yet: the console waits for the other before its first frame.
    bool Holding() const;
    // The two timelines are joined: states and rewind would split them.
    bool Linked() const { return state_ == State::Linked; }
    bool Enabled() const { return state_ != State::Off; }
    // Console frames that may run now; -1 when the link sets no limit.
    int FramesReady() const;
    // Around every console frame: the other's bytes for this frame go into
    // the serial port; this frame's bytes go out.
    void BeforeFrame();
    void AfterFrame();
    // The core's serial callback; `user` is the session.
    static void ByteSent(void* user, uint8_t byte, uint32_t cycle);

    // Lines for the player since the last call, oldest first.
    std::vector<std::string> TakeNews();
    // Where it listens (with the port the system chose) or connects (as given).
    const std::string& Address() const { return address_; }
    uint64_t FramesLinked() const { return frame_; }

private:
    enum class State { Off, Listening, Connecting, Greeting, Linked, Unplugged };
    struct PeerFrame {
        uint64_t number;
        std::vector<LinkByte> bytes;
    };

    void Say(const std::string& line);
    void TryConnect(uint32_t now);
    void Greet(int fd, uint32_t now);
    void Queue(const std::vector<uint8_t>& bytes, uint32_t now);
    void Flush();
    void Read(uint32_t now);
    void Handle(const LinkMessage& message);
    // The handshake failed: a listener waits for another console, a
    // connector plays on unplugged.
    void TurnAway(const std::string& why);
    // The link ends (during the greeting: TurnAway); frames already here
    // still arrive on theirs.
    void End(const std::string& why);
    void ClosePeer();

    State state_ = State::Off;
    bool listener_ = false;
    int listenFd_ = -1;
    int peerFd_ = -1;
    std::string address_;
    std::vector<std::vector<uint8_t>> targets_;  // the addresses to connect to
    size_t nextTarget_ = 0;
    uint32_t retryAt_ = 0;
    uint32_t lastHeard_ = 0;
    uint32_t lastSent_ = 0;
    LinkHello self_;
    LinkDecoder decoder_;
    std::vector<uint8_t> out_;
    size_t outPos_ = 0;
    std::vector<std::string> news_;

    uint8_t delay_ = 1;
    uint64_t frame_ = 0;          // this console's frames since the link began
    uint64_t peerFrames_ = 0;     // the other's frames received
    bool everLinked_ = false;
    std::deque<PeerFrame> pending_;
    std::vector<LinkByte> sent_;  // this frame's bytes so far
    bool inFrame_ = false;
    bool overflow_ = false;
};
