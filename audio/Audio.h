#pragma once
#include <cstdint>

class AudioPlayer;

// The engine's audio holder: owns the AudioPlayer once Open made one.
class Audio {
public:
    Audio() = default;
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Creates the AudioPlayer; a second call keeps the first one.
    bool Open();
    void SetLevel(int32_t level);
    void Pause() {}
    void Resume() {}

    bool HasDevice() const;
    // Plays through the player; false without a device.
    bool Play(const int16_t* stereo, uint32_t frames, uint32_t sourceRate);
    uint32_t QueuedUs() const;

    AudioPlayer* player = nullptr;
};
