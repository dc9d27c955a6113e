#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// Writes 16-bit stereo PCM to a WAV file. The data goes to PATH.part and
// becomes PATH only when Close has written everything, so a failed or
// interrupted run never leaves a file that looks complete. Every failure
// is kept as a message in Error().
class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool Open(const std::string& path, uint32_t rate);
    bool Write(const int16_t* stereo, uint32_t frames);
    // Fills in the sizes and renames the file into place.
    bool Close();

    bool IsOpen() const { return file != nullptr; }
    const std::string& Error() const { return error; }
    uint64_t Frames() const { return frames; }

private:
    bool Fail(const std::string& what);

    std::FILE* file = nullptr;
    std::string path;
    std::string partPath;
    std::string error;
    uint32_t rate = 0;
    uint64_t frames = 0;
};
