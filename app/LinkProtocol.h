// The cable between two zebwin programs, as bytes on a TCP stream. No
// sockets here: what the other side sends is untrusted, so the decoder is a
// pure unit that the fuzzer can drive.
//
// Each side first sends a hello (integers little-endian):
//   "ZWLK"  u16 protocol version  u8 link delay  u8 model (0 mono, 1 Color)
//   u32 cartridge CRC-32  u32 cartridge size                     (16 bytes)
// then messages, each u8 type, u16 payload length, payload:
//   1 frame      u32 frame number, u16 count, count x (u32 cycle, u8 byte):
//                the bytes that left during that console frame, in order,
//                each with the cycle of the frame its last bit went out at
//   2 keepalive  empty: sent after a second of nothing else
//   3 bye        empty: the program is ending
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint16_t kLinkVersion = 1;
constexpr size_t kLinkHelloBytes = 16;
// One frame at 38400 baud carries at most 51 bytes; 256 leaves room for
// frames a game lengthened (port 0x16) or the cycle keys sped up.
constexpr size_t kLinkMaxBytesPerFrame = 256;
// Longer than any frame lasts, even with the cycle keys at their top.
constexpr uint32_t kLinkMaxCycle = 1u << 26;

enum class LinkType : uint8_t { Frame = 1, Keepalive = 2, Bye = 3 };

struct LinkHello {
    uint16_t version = kLinkVersion;
    uint8_t delay = 1;
    uint8_t model = 0;
    uint32_t cartCrc = 0;
    uint32_t cartSize = 0;
};

struct LinkByte {
    uint32_t cycle;
    uint8_t value;
    bool operator==(const LinkByte& o) const { return cycle == o.cycle && value == o.value; }
};

struct LinkMessage {
    enum class Kind { Hello, Frame, Keepalive, Bye };
    Kind kind = Kind::Keepalive;
    LinkHello hello;
    uint32_t frame = 0;
    std::vector<LinkByte> bytes;
};

// Takes the stream in pieces of any size and hands out whole messages; fed
// a piece, then drained with Next, it holds less than one message. After
// the first error every call reports it again.
class LinkDecoder {
public:
    enum class Status { Message, NeedMore, Error };

    void Feed(const uint8_t* data, size_t size);
    Status Next(LinkMessage* out, std::string* error);
    size_t Buffered() const { return buffer_.size() - pos_; }

private:
    Status Fail(const std::string& why, std::string* error);
    Status Hello(LinkMessage* out, std::string* error);

    std::vector<uint8_t> buffer_;
    size_t pos_ = 0;
    bool helloSeen_ = false;
    bool failed_ = false;
    std::string why_;
};

void EncodeHello(const LinkHello& hello, std::vector<uint8_t>* out);
// At most kLinkMaxBytesPerFrame bytes, cycles rising and below kLinkMaxCycle.
void EncodeFrame(uint32_t frame, const std::vector<LinkByte>& bytes, std::vector<uint8_t>* out);
void EncodeEmpty(LinkType type, std::vector<uint8_t>* out);
