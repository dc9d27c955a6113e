#include "AudioPlayer.h"

#include "host_ui.h"

// Without a device the player stays silent and says nothing: the program
// plays no sound either way.
AudioPlayer::AudioPlayer() { device = HostUi::OpenAudioDevice(); }

AudioPlayer::~AudioPlayer() {
    if (device) HostUi::CloseAudioDevice(device);
}
