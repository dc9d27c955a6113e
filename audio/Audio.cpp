/*
 * Forwards calls to the one AudioPlayer that Open creates; without it, levels are dropped, Play
 * returns false and the queue reads 0.
 */
#include "Audio.h"

#include <new>

#include "AudioPlayer.h"

Audio::~Audio() {
    delete player;
    player = nullptr;
}

bool Audio::Open() {
    if (!player) player = new (std::nothrow) AudioPlayer();
    // True means the player exists, even if it found no device.
    return player != nullptr;
}

void Audio::SetLevel(int32_t level) {
    if (player) player->level = level;
}

bool Audio::HasDevice() const { return player && player->HasDevice(); }

bool Audio::Play(const int16_t* stereo, uint32_t frames, uint32_t sourceRate) {
    return player && player->Play(stereo, frames, sourceRate);
}

uint32_t Audio::QueuedUs() const { return player ? player->QueuedUs() : 0; }
