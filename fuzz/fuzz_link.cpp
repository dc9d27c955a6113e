// The link's message decoder on anything the other side may send, the
// stream cut into pieces where the input says.
//
// Input: pieces, each a length byte n and then n bytes (the last one
// whatever is left). Besides what the sanitizers see: the decoder never
// holds more than the largest message and a piece; every frame it hands out
// is within bounds and encodes back into the same message; after an error
// nothing more comes out and nothing is kept.
#include <string>
#include <vector>

#include "LinkProtocol.h"
#include "fuzz_support.h"

namespace {

constexpr size_t kLargestMessage = 3 + 6 + 5 * kLinkMaxBytesPerFrame;

// The message encoded again and read back by a fresh decoder.
void CheckRoundTrip(const LinkMessage& m) {
    std::vector<uint8_t> bytes;
    EncodeHello(m.hello, &bytes);
    if (m.kind == LinkMessage::Kind::Frame) EncodeFrame(m.frame, m.bytes, &bytes);
    LinkDecoder again;
    again.Feed(bytes.data(), bytes.size());
    LinkMessage hello, frame;
    std::string error;
    FUZZ_CHECK(again.Next(&hello, &error) == LinkDecoder::Status::Message);
    FUZZ_CHECK(hello.kind == LinkMessage::Kind::Hello && hello.hello.delay == m.hello.delay &&
               hello.hello.model == m.hello.model && hello.hello.cartCrc == m.hello.cartCrc &&
               hello.hello.cartSize == m.hello.cartSize);
    if (m.kind != LinkMessage::Kind::Frame) return;
    FUZZ_CHECK(again.Next(&frame, &error) == LinkDecoder::Status::Message);
    FUZZ_CHECK(frame.kind == LinkMessage::Kind::Frame && frame.frame == m.frame && frame.bytes == m.bytes);
    FUZZ_CHECK(again.Buffered() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    LinkDecoder decoder;
    LinkHello hello;
    bool failed = false;
    while (in.Left() > 0) {
        size_t got = 0;
        const size_t want = in.Byte();
        const uint8_t* piece = in.Take(want, &got);
        decoder.Feed(piece, got);
        FUZZ_CHECK(decoder.Buffered() <= kLargestMessage + 255);
        for (;;) {
            LinkMessage m;
            std::string error;
            const LinkDecoder::Status s = decoder.Next(&m, &error);
            if (s == LinkDecoder::Status::NeedMore) {
                FUZZ_CHECK(!failed);
                break;
            }
            if (s == LinkDecoder::Status::Error) {
                FUZZ_CHECK(!error.empty());
                FUZZ_CHECK(decoder.Buffered() == 0);
                failed = true;
                break;
            }
            FUZZ_CHECK(!failed);
            if (m.kind == LinkMessage::Kind::Hello) {
                FUZZ_CHECK(m.hello.version == kLinkVersion);
                hello = m.hello;
            }
            if (m.kind == LinkMessage::Kind::Frame) {
                FUZZ_CHECK(m.bytes.size() <= kLinkMaxBytesPerFrame);
                for (size_t i = 0; i < m.bytes.size(); ++i) {
                    FUZZ_CHECK(m.bytes[i].cycle < kLinkMaxCycle);
                    FUZZ_CHECK(i == 0 || m.bytes[i - 1].cycle <= m.bytes[i].cycle);
                }
            }
            m.hello = hello;
            CheckRoundTrip(m);
        }
    }
    return 0;
}
