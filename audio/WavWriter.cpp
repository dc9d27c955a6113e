/*
 * Open writes a header with a data size of zero, Write appends samples and counts frames, and
 * Close goes back to write the real sizes before renaming. Failures go through Fail, which drops
 * the partial file, so later writes return false until a new Open. Destroying a writer that is
 * still open discards its recording.
 */
#include "WavWriter.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr uint32_t kHeaderBytes = 44;
// The RIFF sizes are 32 bits: stop before the data would outgrow them.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - kHeaderBytes;

// WAV fields are little-endian: 0x1234 is stored as 34 12 on a host of either byte order.
void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

void Header(uint8_t* h, uint32_t rate, uint32_t dataBytes) {
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, so 10 frames (40 data bytes)
    // give 76.
    Put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);          // PCM
    Put16(h + 22, 2);          // stereo
    Put32(h + 24, rate);
    Put32(h + 28, rate * 4);   // bytes per second
    Put16(h + 32, 4);          // bytes per frame
    Put16(h + 34, 16);         // bits per sample
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, dataBytes);
}

}  // namespace

WavWriter::~WavWriter() {
    if (!file) return;
    std::fclose(file);
    std::remove(partPath.c_str());
}

bool WavWriter::Fail(const std::string& what) {
    // The first message is kept, since later failures usually follow from it. Callers clear errno
    // beforehand so that no stale reason is added.
    if (error.empty()) error = path + ": " + what + (errno ? std::string(": ") + std::strerror(errno) : "");
    if (file) {
        std::fclose(file);
        file = nullptr;
        std::remove(partPath.c_str());
    }
    return false;
}

bool WavWriter::Open(const std::string& target, uint32_t sampleRate) {
    if (file) return Fail("already open");
    path = target;
    partPath = target + ".part";
    rate = sampleRate;
    frames = 0;
    error.clear();
    errno = 0;
    file = std::fopen(partPath.c_str(), "wb");
    if (!file) return Fail("cannot create " + partPath);
    uint8_t h[kHeaderBytes];
    Header(h, rate, 0);
    if (std::fwrite(h, 1, sizeof h, file) != sizeof h) return Fail("cannot write");
    return true;
}

bool WavWriter::Write(const int16_t* stereo, uint32_t count) {
    if (!file) return error.empty() ? Fail("not open") : false;
    // The sum is 64 bits wide and cannot wrap here; this limit also lets Close narrow the byte
    // count to 32 bits.
    if ((frames + count) * 4 > kMaxDataBytes) return Fail("too long for a WAV file");
    uint8_t bytes[4096];
    uint32_t done = 0;
    errno = 0;
    while (done < count) {
        // Blocks hold 1024 frames: 2500 frames go out as 1024, 1024 and 452.
        const uint32_t n = count - done < sizeof bytes / 4 ? count - done : uint32_t(sizeof bytes / 4);
        for (uint32_t i = 0; i < n * 2; ++i) Put16(bytes + 2 * i, uint16_t(stereo[2 * done + i]));
        if (std::fwrite(bytes, 4, n, file) != n) return Fail("cannot write");
        done += n;
    }
    frames += count;
    return true;
}

bool WavWriter::Close() {
    // Closing again after a success returns true, after a failure false.
    if (!file) return error.empty();
    uint8_t h[kHeaderBytes];
    Header(h, rate, uint32_t(frames * 4));
    errno = 0;
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, file) != sizeof h)
        return Fail("cannot write");
    if (std::fflush(file) != 0) return Fail("cannot write");
    const int closed = std::fclose(file);
    // Cleared before Fail can run, which would otherwise close the same file twice; the part file
    // is therefore removed here.
    file = nullptr;
    if (closed != 0) {
        std::remove(partPath.c_str());
        return Fail("cannot write");
    }
    if (std::rename(partPath.c_str(), path.c_str()) != 0) {
        std::remove(partPath.c_str());
        return Fail("cannot rename " + partPath);
    }
    return true;
}
