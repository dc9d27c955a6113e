#pragma once
#include <cstdint>
#include <vector>

// The program's sound device: takes 16-bit stereo frames at any source
// rate, scales them by the level and queues them for playing.
class AudioPlayer {
public:
    AudioPlayer();
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    bool HasDevice() const { return device != 0; }
    // False when there is no device or the device refused the frames.
    bool Play(const int16_t* stereo, uint32_t frames, uint32_t sourceRate);
    // Queued and not yet heard, in microseconds; 0 without a device.
    uint32_t QueuedUs() const;

    int32_t level = 256;  // 256 = as given, 0 = silent
    uint32_t device = 0;  // 0: the host had no device to give

private:
    std::vector<int16_t> scaled;
};
