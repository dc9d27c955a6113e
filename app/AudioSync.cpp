/*
 * Paces the console by the sound device's queue and delivers its samples. FramesDue turns the
 * queue level into a number of console frames to run; their samples come back through FromCore to
 * Take, which plays them at the pacer's current rate and also writes them to the WAV file. Start
 * must come first, because the device slot and the pacer are null until then. A failed WAV write
 * is kept in error and a flag until SoundCheck collects it, while a failed close is reported by
 * StopSound.
 */
#include "AudioSync.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Audio.h"
#include "CommandLine.h"
#include "EmulatorApp.h"
#include "HostEntry.h"
#include "Input.h"
#include "os_log.h"
#include "os_sys.h"
#include "ws.h"

void AudioOptions::Register(CommandLine* commandLine) {
    commandLine->Add("no-sound", nullptr, "play no sound; the console is paced by the clock",
                     [this](const char*, std::string*) {
                         noSound = true;
                         return true;
                     });
    commandLine->Add("volume", "N", "sound volume in percent, 0 to 100 (default 100)",
                     [this](const char* value, std::string* error) {
                         char* end = nullptr;
                         const long v = std::strtol(value, &end, 10);
                         // An empty text also leaves *end at the terminator, so it needs its own
                         // test. Overflow needs none: strtol then returns a limit value far
                         // outside 0 to 100.
                         if (!*value || *end || v < 0 || v > 100) {
                             *error = std::string("expected a volume from 0 to 100, got '") + value + "'";
                             return false;
                         }
                         volume = int(v);
                         return true;
                     });
    commandLine->Add("speaker", nullptr, "play the console's mono speaker instead of its stereo headphones",
                     [this](const char*, std::string*) {
                         speaker = true;
                         return true;
                     });
    commandLine->Add("wav", "FILE", "write the console's sound to FILE (WAV, 16-bit stereo, 24,000 Hz)",
                     [this](const char* value, std::string* error) {
                         // An empty wavPath means no capture, so an empty name cannot be stored as
                         // a request for one.
                         if (!*value) {
                             *error = "a file name is needed";
                             return false;
                         }
                         wavPath = value;
                         return true;
                     });
}

// The average starts at the target, in its 1/16 us unit, so the first updates ask for no
// correction.
AudioPacer::AudioPacer(uint32_t sourceRate, uint32_t frameLength, int most)
    : nominal(sourceRate), frameUs(frameLength), maxFrames(most), averageUs(int64_t(kTargetUs) * 16), rate(sourceRate) {}

int AudioPacer::FramesDue(uint32_t queuedUs) {
    // The average follows the level over about a second of updates.
    averageUs += (int64_t(queuedUs) * 16 - averageUs) / 128;
    // Beyond the dead band, each 10 ms too full declares the samples 0.2 %
    // faster, so they play shorter. Inside it the rate stays the console's:
    // the device then takes the samples unconverted.
    int64_t errorUs = averageUs / 16 - int64_t(kTargetUs);
    // The dead band is subtracted, so the correction grows from zero at its edge instead of
    // jumping. An average of 56,000 us is 10,000 over, 5,000 of it counts, and a fifth of that is
    // 1,000 ppm: 24,000 Hz is declared as 24,024.
    errorUs = errorUs > kDeadBandUs ? errorUs - kDeadBandUs : errorUs < -kDeadBandUs ? errorUs + kDeadBandUs : 0;
    correctionPpm = int32_t(std::max<int64_t>(-kMaxCorrectionPpm, std::min<int64_t>(kMaxCorrectionPpm, errorUs / 5)));
    const int64_t wanted = int64_t(nominal) + int64_t(nominal) * correctionPpm / 1000000;
    // Changes below kRateStepHz are held back, but a correction of zero takes effect at once, so
    // the rate returns exactly to nominal.
    if (correctionPpm == 0 || std::llabs(wanted - int64_t(rate)) >= int64_t(kRateStepHz)) rate = uint32_t(wanted);
    // Must precede the unsigned subtraction below, which would wrap for a queue above the target.
    if (queuedUs >= kTargetUs) return 0;
    // Rounds up to whole frames. With 30,000 us queued and frames of 13,250 us, the missing 16,000
    // us take 2 frames, subject to the cap.
    const int n = int((kTargetUs - queuedUs + frameUs - 1) / frameUs);
    return std::min(n, maxFrames);
}

AudioSync::~AudioSync() { delete pacer; }

bool AudioSync::Start(const AudioOptions& options, Audio* const* audioSlot) {
    ws_set_audio_output(options.speaker ? 1 : 0);
    volume = options.volume;
    // With a null slot Device() returns null, which turns off every device path below while the
    // WAV capture still works.
    slot = options.noSound ? nullptr : audioSlot;
    playing = Device() && Device()->HasDevice();
    if (playing) {
        // A repeated Start replaces the pacer, so its average and rate begin afresh.
        delete pacer;
        pacer = new AudioPacer(WS_AUDIO_RATE, kConsoleFrameUs, kMaxFramesPerUpdate);
        ApplyLevel();
    }
    if (!options.wavPath.empty()) {
        if (!wav.Open(options.wavPath, WS_AUDIO_RATE)) {
            error = wav.Error();
            return false;
        }
        capturing = true;
    }
    return true;
}

// Returns 0 for a full queue and also when there is no pacer or device; Paced() tells whether a
// pacer exists.
int AudioSync::FramesDue() {
    Audio* audio = Device();
    return pacer && audio ? pacer->FramesDue(audio->QueuedUs()) : 0;
}

// user must be the AudioSync itself, since the cast is unchecked.
void AudioSync::FromCore(void* user, const int16_t* stereo, uint32_t frames) {
    static_cast<AudioSync*>(user)->Take(stereo, frames);
}

void AudioSync::Take(const int16_t* stereo, uint32_t frames) {
    if (silent) return;
    Audio* audio = Device();
    if (playing && audio && !fastForward) {
        // The listener hears a gap when the queue ran dry before these
        // samples came: it is empty and more time has passed since the last
        // ones than they had queued (an empty queue alone may only mean the
        // device holds its last block).
        const uint32_t now = os_time_us();
        // The first samples have no predecessor and do not count. The unsigned difference stays
        // right when the clock wraps. With 40,000 us queued last time, an empty queue counts as a
        // gap after more than 41,000 us.
        if (sent > 0 && audio->QueuedUs() == 0 && now - lastPlayUs > lastQueuedUs + 1000) ++underruns;
        // pacer is set here, because Start creates it whenever it sets playing.
        audio->Play(stereo, frames, pacer->SourceRate());
        sent += frames;
        lastPlayUs = now;
        // Read after Play, so the level includes the block just handed over.
        lastQueuedUs = audio->QueuedUs();
    }
    if (capturing && !wav.Write(stereo, frames)) {
        error = wav.Error();
        // Stops further writes after the first failure; failed then waits for NewFailure.
        capturing = false;
        failed = true;
    }
}

bool AudioSync::Finish() {
    if (!capturing) return true;  // a failure was reported when it happened
    // Cleared before closing, so a second Finish does not close the file again.
    capturing = false;
    if (!wav.Close()) {
        error = wav.Error();
        return false;
    }
    return true;
}

// Only the device level changes. Samples are still queued, so a muted device keeps pacing the
// console and the WAV file keeps its sound.
void AudioSync::ToggleMute() {
    muted = !muted;
    ApplyLevel();
}

void AudioSync::ApplyLevel() {
    // Scales percent to a level where 100 gives 256 and 50 gives 128; multiplying first keeps the
    // small steps.
    if (Audio* audio = Device()) audio->SetLevel(muted ? 0 : volume * 256 / 100);
}

// The application's hooks.

bool EmulatorApp::StartSound() {
    static AudioOptions defaults;
    AudioOptions& options = audioOptions ? *audioOptions : defaults;
    if (!audioSync.Start(options, &audio)) {
        std::fprintf(stderr, "zebwin: --wav: %s\n", audioSync.Error().c_str());
        options.failed = true;
        return false;
    }
    // The device's queue is checked every 5 ms, well inside its 20 ms band.
    if (audioSync.Paced() && flatOutFrames == 0) SetFrameRate(std::max(engineRate, 200));
    // A window without a sound device says so; headless runs are silent
    // by design.
    if (!options.noSound && !audioSync.Paced() && HostUi::Backend() == HostBackend::Sdl) {
        std::fprintf(stderr, "zebwin: no sound device: playing silently\n");
        LogPrint("audio: no sound device: playing silently\n");
        Message("no sound device: playing silently");
    }
    return true;
}

void EmulatorApp::SoundKeys() {
    if (!(input->keyState[KEY_M] & KEY_STATE_PRESSED)) return;
    audioSync.ToggleMute();
    Message(audioSync.Muted() ? "muted" : "sound on");
}

void EmulatorApp::SoundCheck() {
    // NewFailure clears its flag when read, so one failure is printed and acted on once.
    if (!audioSync.NewFailure()) return;
    std::fprintf(stderr, "zebwin: --wav: %s\n", audioSync.Error().c_str());
    if (audioOptions) audioOptions->failed = true;
    Quit();
    os_quit(1);
}

void EmulatorApp::StopSound() {
    if (!started) return;
    // Finish returns true if an earlier write failed, so that error is not printed a second time.
    if (!audioSync.Finish()) {
        std::fprintf(stderr, "zebwin: --wav: %s\n", audioSync.Error().c_str());
        if (audioOptions) audioOptions->failed = true;
    }
    if (audioSync.Paced() && HostEntry::instance && HostEntry::instance->trace)
        std::printf("zebwin: sound: %llu frames sent, %llu underruns\n",
                    static_cast<unsigned long long>(audioSync.FramesSent()),
                    static_cast<unsigned long long>(audioSync.Underruns()));
}
