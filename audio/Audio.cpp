#include "Audio.h"

#include <new>

#include "AudioPlayer.h"

Audio::~Audio() {
    delete player;
    player = nullptr;
}

bool Audio::Open() {
    if (!player) player = new (std::nothrow) AudioPlayer();
    return player != nullptr;
}

void Audio::SetLevel(int32_t level) {
    if (player) player->level = level;
}
