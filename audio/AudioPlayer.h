#pragma once
#include <cstdint>

// Holds the program's sound device open; nothing is ever played through it.
class AudioPlayer {
public:
    AudioPlayer();
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    bool HasDevice() const { return device != 0; }

    int32_t level = 256;
    uint32_t device = 0;  // 0: the host had no device to give
};
