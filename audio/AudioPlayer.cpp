#include "AudioPlayer.h"

#include "host_ui.h"

// Without a device the player stays silent and says nothing: the program
// runs the same, paced by the clock.
AudioPlayer::AudioPlayer() { device = HostUi::OpenAudioDevice(); }

AudioPlayer::~AudioPlayer() {
    if (device) HostUi::CloseAudioDevice(device);
}

bool AudioPlayer::Play(const int16_t* stereo, uint32_t frames, uint32_t sourceRate) {
    if (!device) return false;
    if (frames == 0) return true;
    const int32_t l = level < 0 ? 0 : level > 256 ? 256 : level;
    if (l != 256) {
        scaled.resize(size_t(frames) * 2);
        for (size_t i = 0; i < scaled.size(); ++i) scaled[i] = int16_t(stereo[i] * l / 256);
        stereo = scaled.data();
    }
    return HostUi::QueueAudio(device, stereo, frames, sourceRate);
}

uint32_t AudioPlayer::QueuedUs() const { return device ? HostUi::QueuedAudioUs(device) : 0; }
