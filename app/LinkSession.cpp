/*
 * Joins the serial ports of two emulators over TCP and keeps them in lockstep. LinkOptions gathers
 * address and delay from the command line and then the ini file. Start opens the listener or
 * resolves the targets, and Poll, also reached through Wait, moves the state from Listening or
 * Connecting through Greeting to Linked. The caller asks FramesReady before running, then puts
 * each console frame between BeforeFrame, which hands over the other side's bytes, and AfterFrame,
 * which sends those ByteSent collected. The sockets do not block, and a lost link ends in
 * Unplugged, where the game runs on unpaced.
 */
#include "LinkSession.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "CommandLine.h"
#include "ConfigFile.h"
#include "ws.h"

// BeforeFrame hands over a whole frame's bytes before the console runs, so the port's queue must
// take them all at once.
static_assert(kLinkMaxBytesPerFrame <= size_t(WS_SERIAL_QUEUE), "a frame's bytes fit the port's queue");

namespace {

constexpr uint32_t kRetryMs = 500;
// Past this much unsent, the other side has stopped reading.
constexpr size_t kMaxUnsent = 1u << 20;
constexpr const char* kDefaultHost = "127.0.0.1";

// The link's clock is the real one: the engine's may be virtual (headless),
// and the other console is not.
uint32_t NowMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

// NowMs wraps after about 49.7 days, and unsigned subtraction survives that: from 0xFFFFFFF0 to
// 0x10 is 32 ms.
bool Since(uint32_t now, uint32_t then, uint32_t ms) { return static_cast<uint32_t>(now - then) >= ms; }

std::string Describe(const struct sockaddr* sa) {
    char host[INET6_ADDRSTRLEN] = "?";
    uint16_t port = 0;
    if (sa->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const struct sockaddr_in*>(sa);
        inet_ntop(AF_INET, &in->sin_addr, host, sizeof host);
        port = ntohs(in->sin_port);
        return std::string(host) + ":" + std::to_string(port);
    }
    if (sa->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const struct sockaddr_in6*>(sa);
        inet_ntop(AF_INET6, &in6->sin6_addr, host, sizeof host);
        port = ntohs(in6->sin6_port);
    }
    return "[" + std::string(host) + "]:" + std::to_string(port);
}

// Each byte's cycle is sent as it is; small frames keep small packets.
void Tune(int fd) {
    const int one = 1;
    // Without this, TCP may hold a small message back until earlier data is acknowledged, while
    // the other console waits for it to run its next frame.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

const char* ModelName(uint8_t model) { return model ? "a WonderSwan Color" : "a WonderSwan"; }

// Five digits at most keep strtol far from overflow, and the digit test shuts out the signs and
// spaces it would take. Port 0 lets the system choose when listening.
bool ParsePort(const std::string& text, bool anyPort, uint16_t* port) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (v > 65535 || (v == 0 && !anyPort)) return false;
    *port = static_cast<uint16_t>(v);
    return true;
}

// delay is written only on success, so a refused value leaves the earlier one standing.
bool ParseDelay(const std::string& text, int* delay, std::string* error) {
    const int d = std::atoi(text.c_str());
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos || d < 1 ||
        d > kLinkMaxDelay) {
        *error = "a number from 1 to " + std::to_string(kLinkMaxDelay) + ", not '" + text + "'";
        return false;
    }
    *delay = d;
    return true;
}

struct Settings {
    std::string listen, connect, delay;
    bool sawListen = false, sawConnect = false, sawDelay = false;
};

}  // namespace

// Splits at the last colon, or after the closing bracket for IPv6. With hostOptional a bare 7000
// means that port on kDefaultHost. host and port are written only when the whole text is accepted.
bool ParseLinkAddress(const std::string& text, bool hostOptional, bool anyPort, std::string* host, uint16_t* port,
                      std::string* error) {
    std::string h, p;
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
            *error = "expected [IPv6]:PORT, got '" + text + "'";
            return false;
        }
        // For [::1]:7000 close is 4, so the host is ::1 and the port starts at index 6.
        h = text.substr(1, close - 1);
        p = text.substr(close + 2);
    } else {
        const size_t colon = text.rfind(':');
        if (colon == std::string::npos) {
            if (!hostOptional) {
                *error = "expected HOST:PORT, got '" + text + "'";
                return false;
            }
            h = kDefaultHost;
            p = text;
        } else if (text.find(':') != colon) {
            *error = "write an IPv6 address in brackets, [ADDRESS]:PORT, not '" + text + "'";
            return false;
        } else {
            h = text.substr(0, colon);
            p = text.substr(colon + 1);
        }
    }
    if (h.empty()) {
        *error = "no host in '" + text + "'";
        return false;
    }
    if (!ParsePort(p, anyPort, port)) {
        *error = std::string("the port must be a number from ") + (anyPort ? "0" : "1") + " to 65535, not '" + p + "'";
        return false;
    }
    *host = h;
    return true;
}

// The handlers keep pointers to this object and its strings, so it must not move until the command
// line is parsed. The flags they set tell LoadSettings what the ini file may not replace.
void LinkOptions::Register(CommandLine* commandLine) {
    auto address = [this](std::string* out, bool hostOptional, bool anyPort) {
        return [this, out, hostOptional, anyPort](const char* value, std::string* error) {
            std::string host;
            uint16_t port = 0;
            if (!ParseLinkAddress(value, hostOptional, anyPort, &host, &port, error)) return false;
            *out = value;
            addressGiven_ = true;
            return true;
        };
    };
    commandLine->Add("link-listen", "[HOST:]PORT",
                     "wait for another zebwin to plug into this console's serial port\n"
                     "                        (HOST 127.0.0.1 unless named; 0.0.0.0 takes any network)",
                     address(&listen, true, true));
    commandLine->Add("link", "HOST:PORT", "plug into the serial port of a zebwin that listens there",
                     address(&connect, false, false));
    commandLine->Add("link-delay", "N",
                     "frames a byte takes to reach the other console, 1 to 30 (default 1);\n"
                     "                        both sides need the same",
                     [this](const char* value, std::string* error) {
                         if (!ParseDelay(value, &delay, error)) return false;
                         delayGiven_ = true;
                         return true;
                     });
}

bool LinkOptions::Check(std::string* error) const {
    if (!listen.empty() && !connect.empty()) {
        *error = "--link-listen and --link exclude each other (one side listens, the other connects)";
        return false;
    }
    return true;
}

// Call this after the command line is parsed. An address given there shuts out both ini addresses,
// so --link-listen does not clash with link in the file. Bad values go to problems and leave the
// options as they were.
void LinkOptions::LoadSettings(const std::string& iniPath, std::vector<std::string>* problems) {
    Settings s;
    std::vector<std::pair<std::string, std::string>> values;
    if (iniPath.empty() || !ReadIniSettings(iniPath, &values)) return;
    for (const auto& [key, value] : values) {
        if (key == "link_listen") s.listen = value, s.sawListen = true;
        else if (key == "link") s.connect = value, s.sawConnect = true;
        else if (key == "link_delay") s.delay = value, s.sawDelay = true;
    }
    std::string host, error;
    uint16_t port = 0;
    if (!addressGiven_) {
        if (s.sawListen && s.sawConnect) {
            problems->push_back("link_listen and link exclude each other; neither is used");
        } else if (s.sawListen) {
            if (ParseLinkAddress(s.listen, true, true, &host, &port, &error)) listen = s.listen;
            else problems->push_back("link_listen: " + error);
        } else if (s.sawConnect) {
            if (ParseLinkAddress(s.connect, false, false, &host, &port, &error)) connect = s.connect;
            else problems->push_back("link: " + error);
        }
    }
    if (!delayGiven_ && s.sawDelay && !ParseDelay(s.delay, &delay, &error)) problems->push_back("link_delay: " + error);
}

LinkSession::~LinkSession() { Close(); }

// True also means that no link is wanted or that the other side has not answered yet; Poll carries
// on from there. The name lookup may block, so this belongs before play.
bool LinkSession::Start(const LinkOptions& options, std::string* error) {
    if (!options.Wanted()) return true;
    delay_ = static_cast<uint8_t>(options.delay);
    // The hello carries self_, so this and SetIdentity must both be done before the first Greet.
    self_.delay = delay_;
    listener_ = !options.listen.empty();
    std::string host;
    uint16_t port = 0;
    if (!ParseLinkAddress(listener_ ? options.listen : options.connect, listener_, listener_, &host, &port, error))
        return false;
    struct addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = listener_ ? AI_PASSIVE : 0;
    struct addrinfo* found = nullptr;
    const int gai = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (gai != 0 || !found) {
        *error = "cannot find " + host + ": " + gai_strerror(gai);
        return false;
    }
    if (!listener_) {
        // Every address the name has, in turn, until one answers.
        for (struct addrinfo* a = found; a; a = a->ai_next) {
            const auto* sa = reinterpret_cast<const uint8_t*>(a->ai_addr);
            // Copied because freeaddrinfo releases the list while TryConnect still needs the
            // addresses at each retry.
            targets_.emplace_back(sa, sa + a->ai_addrlen);
        }
        address_ = options.connect;
        freeaddrinfo(found);
        state_ = State::Connecting;
        retryAt_ = NowMs();
        Say("link: connecting to " + address_ + ", waiting for the other console");
        return true;
    }
    int err = 0;
    for (struct addrinfo* a = found; a && listenFd_ < 0; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            err = errno;
            continue;
        }
        const int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // One peer at a time: one more may wait while a greeting goes on.
        if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, 1) != 0) {
            err = errno;
            ::close(fd);
            continue;
        }
        listenFd_ = fd;
    }
    freeaddrinfo(found);
    if (listenFd_ < 0) {
        *error = "cannot listen on " + options.listen + ": " + std::strerror(err);
        return false;
    }
    struct sockaddr_storage bound;
    socklen_t length = sizeof bound;
    // Asked back from the socket because a requested port 0 has been replaced by the one the
    // system chose, and the other side needs that number.
    getsockname(listenFd_, reinterpret_cast<struct sockaddr*>(&bound), &length);
    address_ = Describe(reinterpret_cast<struct sockaddr*>(&bound));
    state_ = State::Listening;
    Say("link: listening on " + address_ + ", waiting for the other console");
    return true;
}

void LinkSession::SetIdentity(uint8_t model, uint32_t cartCrc, uint32_t cartSize) {
    self_.model = model;
    self_.cartCrc = cartCrc;
    self_.cartSize = cartSize;
}

bool LinkSession::Holding() const {
    return state_ == State::Listening || state_ == State::Connecting || state_ == State::Greeting;
}

void LinkSession::Say(const std::string& line) { news_.push_back(line); }

std::vector<std::string> LinkSession::TakeNews() {
    std::vector<std::string> news;
    news.swap(news_);
    return news;
}

void LinkSession::ClosePeer() {
    if (peerFd_ >= 0) ::close(peerFd_);
    peerFd_ = -1;
    out_.clear();
    outPos_ = 0;
}

// Does not block. With no socket open it starts an attempt at the next address, going round
// targets_; with one open it asks how the attempt ended. Tries have no limit, so either console
// may be started first.
void LinkSession::TryConnect(uint32_t now) {
    if (peerFd_ < 0) {
        // The signed difference works across the clock's wrap, where a plain now < retryAt_ would
        // not.
        if (static_cast<int32_t>(now - retryAt_) < 0) return;
        const std::vector<uint8_t>& target = targets_[nextTarget_++ % targets_.size()];
        const auto* sa = reinterpret_cast<const struct sockaddr*>(target.data());
        peerFd_ = socket(sa->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (peerFd_ < 0) {
            retryAt_ = now + kRetryMs;
            return;
        }
        if (connect(peerFd_, sa, static_cast<socklen_t>(target.size())) == 0) {
            Greet(peerFd_, now);
            return;
        }
        if (errno != EINPROGRESS) {
            ClosePeer();
            retryAt_ = now + kRetryMs;
        }
        return;
    }
    struct pollfd p = {peerFd_, POLLOUT, 0};
    // Writable means the attempt has ended, well or badly; SO_ERROR tells which.
    if (poll(&p, 1, 0) <= 0) return;
    int err = 0;
    socklen_t length = sizeof err;
    getsockopt(peerFd_, SOL_SOCKET, SO_ERROR, &err, &length);
    if (err == 0) {
        Greet(peerFd_, now);
        return;
    }
    // Nobody listens yet: try again a little later.
    ClosePeer();
    retryAt_ = now + kRetryMs;
}

void LinkSession::Greet(int fd, uint32_t now) {
    peerFd_ = fd;
    Tune(fd);
    // Each connection needs a fresh decoder: the old one may have seen its hello, have failed or
    // hold half a message.
    decoder_ = LinkDecoder();
    out_.clear();
    outPos_ = 0;
    lastHeard_ = now;
    // Set before Queue, which may find the socket dead: End then sees Greeting and turns the
    // connection away instead of reporting a lost link.
    state_ = State::Greeting;
    std::vector<uint8_t> hello;
    EncodeHello(self_, &hello);
    Queue(hello, now);
}

// lastSent_ counts from queuing, not from delivery. Flush may close the connection, so callers
// must look at the state again before going on.
void LinkSession::Queue(const std::vector<uint8_t>& bytes, uint32_t now) {
    if (outPos_ == out_.size()) {
        out_.clear();
        outPos_ = 0;
    }
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    lastSent_ = now;
    Flush();
}

// Sends until the queue is empty or the kernel takes no more; the rest waits in out_ for the next
// Poll. MSG_NOSIGNAL turns the SIGPIPE of a closed connection into an error End can report.
void LinkSession::Flush() {
    while (peerFd_ >= 0 && outPos_ < out_.size()) {
        const ssize_t n = send(peerFd_, out_.data() + outPos_, out_.size() - outPos_, MSG_NOSIGNAL);
        if (n > 0) {
            outPos_ += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (out_.size() - outPos_ > kMaxUnsent) End("the other console stopped reading");
            return;
        } else {
            End(std::string("the connection broke (") + std::strerror(errno) + ")");
            return;
        }
    }
}

void LinkSession::Read(uint32_t now) {
    uint8_t buffer[4096];
    while (peerFd_ >= 0) {
        const ssize_t n = recv(peerFd_, buffer, sizeof buffer, 0);
        if (n == 0) {
            End(state_ == State::Greeting ? "the other side closed the connection"
                                          : "the other console closed the connection");
            return;
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            End(std::string("the connection broke (") + std::strerror(errno) + ")");
            return;
        }
        // Bytes of a still incomplete message count as a sign of life too.
        lastHeard_ = now;
        decoder_.Feed(buffer, static_cast<size_t>(n));
        LinkMessage message;
        std::string error;
        for (;;) {
            const LinkDecoder::Status status = decoder_.Next(&message, &error);
            if (status == LinkDecoder::Status::NeedMore) break;
            if (status == LinkDecoder::Status::Error) {
                End(error);
                return;
            }
            Handle(message);
            // Handle may have closed the connection, and what the decoder still holds must not be
            // acted on.
            if (peerFd_ < 0) return;
        }
    }
}

void LinkSession::Handle(const LinkMessage& message) {
    switch (message.kind) {
        case LinkMessage::Kind::Hello: {
            // The delay decides which frame a byte arrives in and how far each side may run, so a
            // difference would break the lockstep. Model and cartridge may differ; the player is
            // only told.
            if (message.hello.delay != delay_) {
                TurnAway("the other console uses --link-delay " + std::to_string(message.hello.delay) +
                         ", this one " + std::to_string(delay_) + "; both need the same");
                return;
            }
            state_ = State::Linked;
            everLinked_ = true;
            // Both sides count frames from zero at this point, whatever each has run before.
            frame_ = 0;
            peerFrames_ = 0;
            pending_.clear();
            if (listenFd_ >= 0) ::close(listenFd_);
            listenFd_ = -1;
            Say("link connected");
            if (message.hello.model != self_.model)
                Say(std::string("link: the other console is ") + ModelName(message.hello.model) + ", this one " +
                    ModelName(self_.model));
            if (message.hello.cartCrc != self_.cartCrc || message.hello.cartSize != self_.cartSize)
                Say("link: the other console plays another cartridge");
            return;
        }
        case LinkMessage::Kind::Frame:
            if (message.frame != peerFrames_) {
                End("the other console's frame " + std::to_string(message.frame) + " came out of order");
                return;
            }
            // It runs frame N only once it has this one's frame N - delay.
            if (message.frame >= frame_ + delay_) {
                // With a delay of 1 and this console at frame 5, the other's frame 5 may arrive
                // but not its frame 6.
                End("the other console ran ahead of the lockstep");
                return;
            }
            pending_.push_back(PeerFrame{message.frame, message.bytes});
            ++peerFrames_;
            return;
        case LinkMessage::Kind::Keepalive: return;
        case LinkMessage::Kind::Bye: End("the other console quit"); return;
    }
}

// Drops a connection that had not become a link. The listener waits again on its open socket; the
// connecting side gives up, so a mismatch is not retried.
void LinkSession::TurnAway(const std::string& why) {
    ClosePeer();
    if (listener_) {
        state_ = State::Listening;
        Say("link: turned a connection away: " + why);
    } else {
        state_ = State::Unplugged;
        Say("link refused: " + why + "; playing unplugged");
    }
}

// pending_ is left alone, so bytes received before the loss still arrive in their frames. A
// failure during the greeting is no lost link and goes to TurnAway.
void LinkSession::End(const std::string& why) {
    if (state_ == State::Greeting) {
        TurnAway(why);
        return;
    }
    ClosePeer();
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    state_ = State::Unplugged;
    Say("link lost: " + why);
}

// Does one round without blocking. Keepalives go out only from here, so long gaps between calls
// make the other side give up after kLinkSilenceMs.
void LinkSession::Poll() {
    const uint32_t now = NowMs();
    switch (state_) {
        case State::Listening: {
            const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd >= 0) Greet(fd, now);
            break;
        }
        case State::Connecting: TryConnect(now); break;
        default: break;
    }
    if (state_ != State::Greeting && state_ != State::Linked) return;
    Flush();
    Read(now);
    // Flush and Read can end the connection, so the state is checked anew before the timers, which
    // would otherwise judge a closed one.
    if (state_ != State::Greeting && state_ != State::Linked) return;
    if (Since(now, lastHeard_, kLinkSilenceMs)) {
        End("no word from the other console for " + std::to_string(kLinkSilenceMs / 1000) + " seconds");
        return;
    }
    if (Since(now, lastSent_, kLinkKeepaliveMs)) {
        std::vector<uint8_t> keepalive;
        EncodeEmpty(LinkType::Keepalive, &keepalive);
        Queue(keepalive, now);
    }
}

// Sleeps until there is something to do or the time is up, then polls. False means that a signal
// broke the wait, on which LinkFrameReady stops waiting.
bool LinkSession::Wait(int ms) {
    struct pollfd p = {-1, 0, 0};
    int timeout = ms;
    if (state_ == State::Listening) {
        p = {listenFd_, POLLIN, 0};
    } else if (peerFd_ >= 0) {
        const bool connecting = state_ == State::Connecting;
        // POLLOUT is asked for only with bytes waiting, since an idle link is nearly always
        // writable and the wait would return at once.
        p = {peerFd_, static_cast<short>(connecting ? POLLOUT : POLLIN | (outPos_ < out_.size() ? POLLOUT : 0)), 0};
    } else if (state_ == State::Connecting) {
        // Between attempts there is no socket to watch, so the sleep is cut to the time left
        // before the next try.
        const int32_t left = static_cast<int32_t>(retryAt_ - NowMs());
        if (left < timeout) timeout = left < 0 ? 0 : left;
    }
    // A greeting or a link also wakes for its keepalive.
    if ((state_ == State::Greeting || state_ == State::Linked) && timeout > static_cast<int>(kLinkKeepaliveMs))
        timeout = static_cast<int>(kLinkKeepaliveMs);
    const int n = poll(p.fd >= 0 ? &p : nullptr, p.fd >= 0 ? 1 : 0, timeout);
    if (n < 0 && errno == EINTR) return false;
    Poll();
    return true;
}

// Answers 0 for wait, -1 for no pacing, or how many frames can run now. With 5 frames received, a
// delay of 1 and this console at frame 5, it is 5 + 1 - 5 = 1. At the start the delay lets the
// first frames run before anything has arrived; without it both sides would wait forever.
int LinkSession::FramesReady() const {
    if (Holding()) return 0;
    if (state_ != State::Linked) return -1;
    const uint64_t limit = peerFrames_ + delay_;
    const uint64_t ready = limit > frame_ ? limit - frame_ : 0;
    return ready > 1000 ? 1000 : static_cast<int>(ready);
}

// inFrame_ records whether the link was up when the frame began, so AfterFrame sends only frames
// collected from their start. With a delay of 2, frame 2 gets the bytes of the other side's frame
// 0.
void LinkSession::BeforeFrame() {
    sent_.clear();
    overflow_ = false;
    inFrame_ = state_ == State::Linked;
    if (!everLinked_ || frame_ < delay_ || pending_.empty() || pending_.front().number != frame_ - delay_) return;
    for (const LinkByte& b : pending_.front().bytes) ws_serial_arrive(b.value, b.cycle);
    pending_.pop_front();
}

// frame_ advances even when the link is gone, so pending frames still fall due. An overflow ends
// the link, because a shortened frame would leave the consoles out of step.
void LinkSession::AfterFrame() {
    if (!everLinked_) return;
    const bool linked = inFrame_ && state_ == State::Linked;
    inFrame_ = false;
    if (linked) {
        if (overflow_) {
            End("this console sent more than " + std::to_string(kLinkMaxBytesPerFrame) +
                " bytes in one frame (the cycle keys 3 and 4 sped it up)");
        } else {
            std::vector<uint8_t> message;
            EncodeFrame(static_cast<uint32_t>(frame_), sent_, &message);
            Queue(message, NowMs());
        }
    }
    ++frame_;
}

// user must be the LinkSession. Bytes sent outside a linked frame are dropped, as on an unplugged
// cable.
void LinkSession::ByteSent(void* user, uint8_t byte, uint32_t cycle) {
    LinkSession* s = static_cast<LinkSession*>(user);
    if (!s->inFrame_ || s->state_ != State::Linked) return;
    if (s->sent_.size() >= kLinkMaxBytesPerFrame) {
        s->overflow_ = true;
        return;
    }
    // Capped because the other decoder refuses kLinkMaxCycle and above; the order survives, as
    // equal cycles are allowed.
    s->sent_.push_back(LinkByte{cycle < kLinkMaxCycle ? cycle : kLinkMaxCycle - 1, byte});
}

// May be called again, as the destructor does after StopLink. The bye gets one try without
// blocking, and ClosePeer drops what did not go out.
void LinkSession::Close() {
    if (peerFd_ >= 0 && (state_ == State::Linked || state_ == State::Greeting)) {
        std::vector<uint8_t> bye;
        EncodeEmpty(LinkType::Bye, &bye);
        Queue(bye, NowMs());
    }
    ClosePeer();
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    if (state_ != State::Off) state_ = State::Unplugged;
}
