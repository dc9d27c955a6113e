/*
 * Turns link messages into bytes and an incoming byte stream back into messages. Feed appends
 * whatever arrived, and Next takes at most one message off the front, so a caller repeats Next
 * until it answers NeedMore. The first message must be a hello; typed messages are read only after
 * it. The read position moves only past a complete, accepted message, and a refused one leaves the
 * decoder failed for good. The Encode functions append to the caller's vector and check nothing.
 */
#include "LinkProtocol.h"

#include <cstring>

namespace {

constexpr uint8_t kMagic[4] = {'Z', 'W', 'L', 'K'};
constexpr size_t kHeaderBytes = 3;
constexpr size_t kFrameFixedBytes = 6;
constexpr size_t kBytesPerEntry = 5;
constexpr size_t kMaxFramePayload = kFrameFixedBytes + kBytesPerEntry * kLinkMaxBytesPerFrame;
// Consumed bytes are dropped from the front once this many pile up.
constexpr size_t kCompactAt = 4096;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The casts come before the shifts because p[3] << 24 could overflow a signed int. Bytes 04 03 02
// 01 give 0x01020304.
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void Put16(std::vector<uint8_t>* out, uint16_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>* out, uint32_t v) {
    Put16(out, static_cast<uint16_t>(v));
    Put16(out, static_cast<uint16_t>(v >> 16));
}

}  // namespace

void LinkDecoder::Feed(const uint8_t* data, size_t size) {
    if (failed_ || size == 0) return;
    // With everything consumed, clearing needs no copying. Otherwise the front is cut only after
    // kCompactAt bytes, which keeps Feed from moving the remainder on each call.
    if (pos_ == buffer_.size()) {
        buffer_.clear();
        pos_ = 0;
    } else if (pos_ >= kCompactAt) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos_));
        pos_ = 0;
    }
    buffer_.insert(buffer_.end(), data, data + size);
}

// The text is kept so that Next can repeat it. Clearing the buffer invalidates pointers into it,
// so callers must return at once.
LinkDecoder::Status LinkDecoder::Fail(const std::string& why, std::string* error) {
    failed_ = true;
    why_ = why;
    buffer_.clear();
    buffer_.shrink_to_fit();
    pos_ = 0;
    *error = why_;
    return Status::Error;
}

// Checked a piece at a time, so a stranger is turned away at its first
// wrong byte rather than after sixteen.
LinkDecoder::Status LinkDecoder::Hello(LinkMessage* out, std::string* error) {
    const size_t have = Buffered();
    const uint8_t* p = buffer_.data() + pos_;
    // Only the bytes present are compared: a lone 'Z' passes and waits, a lone 'G' fails.
    if (std::memcmp(p, kMagic, have < sizeof kMagic ? have : sizeof kMagic) != 0)
        return Fail("the other side is not a zebwin link", error);
    if (have < sizeof kMagic + 2) return Status::NeedMore;
    // The version is judged at six bytes, since the layout after it is only known for
    // kLinkVersion.
    const uint16_t version = U16(p + 4);
    if (version != kLinkVersion)
        return Fail("the other side speaks link protocol " + std::to_string(version) + ", this program " +
                        std::to_string(kLinkVersion),
                    error);
    if (have < kLinkHelloBytes) return Status::NeedMore;
    out->kind = LinkMessage::Kind::Hello;
    out->hello.version = version;
    out->hello.delay = p[6];
    out->hello.model = p[7];
    out->hello.cartCrc = U32(p + 8);
    out->hello.cartSize = U32(p + 12);
    out->bytes.clear();
    pos_ += kLinkHelloBytes;
    helloSeen_ = true;
    return Status::Message;
}

LinkDecoder::Status LinkDecoder::Next(LinkMessage* out, std::string* error) {
    if (failed_) {
        *error = why_;
        return Status::Error;
    }
    if (Buffered() == 0) return Status::NeedMore;
    if (!helloSeen_) return Hello(out, error);
    if (Buffered() < kHeaderBytes) return Status::NeedMore;
    const uint8_t* p = buffer_.data() + pos_;
    const uint8_t type = p[0];
    const size_t length = U16(p + 1);
    // Sizes are judged from the header, before any of the payload is kept.
    switch (static_cast<LinkType>(type)) {
        case LinkType::Keepalive:
        case LinkType::Bye:
            if (length != 0) return Fail("an empty message of " + std::to_string(length) + " bytes", error);
            break;
        case LinkType::Frame:
            // The ceiling is 6 + 5 * 256 = 1286 bytes, which bounds how much a header can make the
            // decoder wait for.
            if (length > kMaxFramePayload)
                return Fail("a message of " + std::to_string(length) + " bytes, more than a frame can carry", error);
            if (length < kFrameFixedBytes)
                return Fail("a frame message of " + std::to_string(length) + " bytes", error);
            break;
        default: return Fail("a message of unknown type " + std::to_string(type), error);
    }
    // Nothing is consumed here, so the header is read again when more bytes have come.
    if (Buffered() < kHeaderBytes + length) return Status::NeedMore;
    const uint8_t* q = p + kHeaderBytes;
    out->bytes.clear();
    if (type == static_cast<uint8_t>(LinkType::Keepalive)) {
        out->kind = LinkMessage::Kind::Keepalive;
    } else if (type == static_cast<uint8_t>(LinkType::Bye)) {
        out->kind = LinkMessage::Kind::Bye;
    } else {
        const size_t count = U16(q + 4);
        if (count > kLinkMaxBytesPerFrame)
            return Fail(std::to_string(count) + " bytes in one frame, more than " +
                            std::to_string(kLinkMaxBytesPerFrame),
                        error);
        // Two entries need a length of exactly 16. This check keeps the loop below inside the
        // payload.
        if (length != kFrameFixedBytes + kBytesPerEntry * count)
            return Fail("a frame message whose length does not match its byte count", error);
        out->kind = LinkMessage::Kind::Frame;
        out->frame = U32(q);
        uint32_t last = 0;
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* e = q + kFrameFixedBytes + kBytesPerEntry * i;
            const uint32_t cycle = U32(e);
            // Equal cycles pass; only a step back is refused. After a refusal out may hold part of
            // the list, so it counts only with Status::Message.
            if (cycle < last) return Fail("bytes out of order in a frame", error);
            if (cycle >= kLinkMaxCycle)
                return Fail("a byte at cycle " + std::to_string(cycle) + ", later than any frame lasts", error);
            out->bytes.push_back(LinkByte{cycle, e[4]});
            last = cycle;
        }
    }
    pos_ += kHeaderBytes + length;
    return Status::Message;
}

void EncodeHello(const LinkHello& hello, std::vector<uint8_t>* out) {
    out->insert(out->end(), kMagic, kMagic + sizeof kMagic);
    Put16(out, hello.version);
    out->push_back(hello.delay);
    out->push_back(hello.model);
    Put32(out, hello.cartCrc);
    Put32(out, hello.cartSize);
}

// The count goes out as 16 bits, so the list must keep to the limit Next enforces. One byte gives
// a payload length of 11 and 14 bytes in all.
void EncodeFrame(uint32_t frame, const std::vector<LinkByte>& bytes, std::vector<uint8_t>* out) {
    out->push_back(static_cast<uint8_t>(LinkType::Frame));
    Put16(out, static_cast<uint16_t>(kFrameFixedBytes + kBytesPerEntry * bytes.size()));
    Put32(out, frame);
    Put16(out, static_cast<uint16_t>(bytes.size()));
    for (const LinkByte& b : bytes) {
        Put32(out, b.cycle);
        out->push_back(b.value);
    }
}

void EncodeEmpty(LinkType type, std::vector<uint8_t>* out) {
    out->push_back(static_cast<uint8_t>(type));
    Put16(out, 0);
}
